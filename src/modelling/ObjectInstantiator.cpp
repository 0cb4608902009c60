/*
 * Turns one serialized element into a named scene object. The type name read from the element is
 * looked up in a fixed table, whose matching function constructs the class and lets it read its
 * own items from the same element. The entry then owns the result, and its name is registered with
 * the scene last, whether or not an object was created.
 */
#include "modelling/ObjectInstantiator.hpp"

#include "modelling/ObjectInstance.hpp"
#include "modelling/ObjectInstanceMoving.hpp"
#include "modelling/ObjectMesh.hpp"
#include "modelling/ObjectMeshBlock.hpp"
#include "modelling/ObjectMeshCylinder.hpp"
#include "modelling/ObjectMeshLarge.hpp"
#include "modelling/ObjectMeshSphere.hpp"
#include "modelling/ObjectRenderable.hpp"
#include "modelling/Scene.hpp"
#include "utility/Logger.hpp"
#include "utility/SerializerItems.hpp"

#include <array>

namespace lumicorder2::modelling {

namespace {

using Creator = std::unique_ptr<ObjectRenderable> (*)(Scene& scene,
                                                      korvane::utility::SerializerIn& in);

/// Makes an object of class T for the scene and lets it read its items from the element.
template <typename T>
std::unique_ptr<ObjectRenderable> createAndRead(Scene& scene, korvane::utility::SerializerIn& in) {
    auto object = std::make_unique<T>(&scene);
    // If reading throws, the unique pointer destroys the partly read object as the exception
    // passes on.
    object->read(in);
    return object;
}

// A plain function pointer gives the differently typed creators one signature, which lets the
// table be constexpr.
struct Creation {
    const char* objectType;
    Creator create;
};

/// The creation table: the object type names in the order they are compared, each with its
/// class.
constexpr std::array<Creation, 7> creations = {
    {{"lumicorder2::modelling::ObjectMesh", &createAndRead<ObjectMesh>},
     {"lumicorder2::modelling::ObjectMeshBlock", &createAndRead<ObjectMeshBlock>},
     {"lumicorder2::modelling::ObjectMeshSphere", &createAndRead<ObjectMeshSphere>},
     {"lumicorder2::modelling::ObjectMeshCylinder", &createAndRead<ObjectMeshCylinder>},
     {"lumicorder2::modelling::ObjectInstance", &createAndRead<ObjectInstance>},
     {"lumicorder2::modelling::ObjectInstanceMoving", &createAndRead<ObjectInstanceMoving>},
     {"lumicorder2::modelling::ObjectMeshLarge", &createAndRead<ObjectMeshLarge>}}};

/// The object of that type, having read its items; null for a type not in the table.
std::unique_ptr<ObjectRenderable> createObject(const std::string& objectType, Scene& scene,
                                               korvane::utility::SerializerIn& in) {
    for (const Creation& creation : creations) {
        // The whole name must match exactly, including namespace and letter case.
        if (objectType == creation.objectType) {
            return creation.create(scene, in);
        }
    }
    return nullptr;
}

}  // namespace

ObjectInstantiator::ObjectInstantiator() noexcept = default;

ObjectInstantiator::ObjectInstantiator(ObjectInstantiator&&) noexcept = default;

ObjectInstantiator& ObjectInstantiator::operator=(ObjectInstantiator&&) noexcept = default;

// Defaulted here, where ObjectRenderable is a complete type, because the unique pointer needs that
// to delete its object.
ObjectInstantiator::~ObjectInstantiator() = default;

void ObjectInstantiator::read(korvane::utility::SerializerIn& in, Scene& scene) {
    using korvane::utility::readItem;
    // Released first, so an exception further down cannot leave the previous object under a new
    // name.
    object_.reset();
    std::string objectType;
    readItem(in, "objectType", objectType);
    readItem(in, "name", name_);
    object_ = createObject(objectType, scene, in);
    if (object_ != nullptr) {
        korvane::utility::Logger log;
        log << "readin " << static_cast<const void*>(object_.get()) << " " << objectType << " '"
            << name_ << "'  parts " << object_->getPartCount();
    } else {
        korvane::utility::Logger log;
        log << "---  "
            << "unknown object type in deserialize stream - ignored";
    }
    // Reached only once the object has read its items, so a failed read registers no name. If this
    // call throws instead, the entry still holds its new object.
    scene.addObjectName(name_);
}

// The name stays, and getObject returns null from here on until another read creates an object.
void ObjectInstantiator::deleteObject() noexcept {
    object_.reset();
}

}  // namespace lumicorder2::modelling
