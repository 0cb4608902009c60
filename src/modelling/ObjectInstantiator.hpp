#pragma once

#include <memory>
#include <string>

namespace korvane::utility {
class SerializerIn;
}  // namespace korvane::utility

namespace lumicorder2::modelling {

class ObjectRenderable;
class Scene;

/// An envelope-letter class to polymorphically deserialize an ObjectRenderable instance: one
/// entry of the scene's object list, holding the object's name and the object created for its
/// type name (null when the type was unknown). The entry owns its object; the scene deletes
/// objects through it. Movable, not copyable; one thread.
class ObjectInstantiator {
public:
    static constexpr const char* className = "lumicorder2::modelling::ObjectInstantiator";
    static constexpr const char* classDescription =
        "an envelope-letter class to polymorphically deserialize an ObjectRenderable instance";

    ObjectInstantiator() noexcept;
    ObjectInstantiator(ObjectInstantiator&&) noexcept;
    ObjectInstantiator& operator=(ObjectInstantiator&&) noexcept;
    ObjectInstantiator(const ObjectInstantiator&) = delete;
    ObjectInstantiator& operator=(const ObjectInstantiator&) = delete;

    virtual ~ObjectInstantiator();

    /// Items "objectType" and "name" (text), then the object of that type reads its own items
    /// from the same element. A created object is logged ("readin ..."); an unknown type is
    /// logged as ignored and leaves the entry without an object. Either way the entry keeps
    /// the object and the name is added to the scene's object names (which throws for an empty
    /// or duplicate name). Exceptions from the object's reading pass on; the entry is then left
    /// without an object.
    void read(korvane::utility::SerializerIn& in, Scene& scene);

    const std::string& getName() const noexcept { return name_; }

    ObjectRenderable* getObject() const noexcept { return object_.get(); }

    void deleteObject() noexcept;

    const char* getClassName() const noexcept { return className; }

    const char* getClassDescription() const noexcept { return classDescription; }

private:
    std::string name_;
    std::unique_ptr<ObjectRenderable> object_;
};

}  // namespace lumicorder2::modelling
