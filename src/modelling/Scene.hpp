#pragma once

#include "modelling/Material.hpp"
#include "modelling/ObjectDefault.hpp"
#include "modelling/ObjectInstantiator.hpp"
#include "modelling/ObjectRenderableId.hpp"

#include <deque>
#include <istream>
#include <map>
#include <string>

namespace korvane::utility {
class SerializerIn;
}  // namespace korvane::utility

namespace lumicorder2::modelling {

class ObjectRenderable;

/// The geometrical and material description of a renderable subject: the time span of the
/// shot, the medium that fills empty space (the default object), the named materials and the
/// named objects, the last of which is the root of the scene. Objects and materials refer to
/// each other by name in the file and by index at run time; the scene keeps the two name
/// tables between them, indices following file order, so a name must be defined before it is
/// used. The scene owns its objects and deletes them.
///
/// Read once (render control sets the emittance threshold and the image directory first), then
/// only queried, except for set-time, which moves instances between frames on the render
/// thread. The queries are const and may run on many render workers at once; materials load
/// their images on first use, safely (see `Material`). Not copyable: objects point to it.
class Scene {
public:
    static constexpr const char* className = "lumicorder2::modelling::Scene";
    static constexpr const char* classDescription =
        "the geometrical and material description of a renderable subject";

    /// Empty: threshold 0, times 0, no names, no objects, no materials.
    Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    /// Deletes every object.
    virtual ~Scene();
    /// Emission whose component mean is below the threshold is dropped by the objects as they
    /// are read; set it before reading.
    virtual void setEmittanceThreshold(float threshold);
    /// The next material index for the name. Throws `Exception` "null material name" or
    /// "duplicate material name '<name>'" (method "addName").
    virtual bool addMaterialName(const std::string& name);
    /// The same with "object".
    virtual bool addObjectName(const std::string& name);
    virtual float getEmittanceThreshold() const;
    /// Seven lines, each ended by a line feed: empty, "start time: ", "end time: ", empty,
    /// "number of objects: ", empty, "number of materials: ".
    virtual void getSummary(std::string& summary) const;
    virtual float getTimeBegin() const;
    virtual float getTimeEnd() const;
    /// Moves the root object to time t; whether any geometry changed (false with no root).
    virtual bool setTime(float time);
    /// The identity of the last object with an empty path (no object when there is none).
    virtual ObjectRenderableId getRootId() const;
    virtual ObjectRenderableId getDefaultId() const;
    /// Null for an index below 0 or not below the object count (and for an entry whose type
    /// was unknown).
    virtual ObjectRenderable* getObject(int index);
    virtual const ObjectRenderable* getObject(int index) const;
    /// The default material for an index below 0 or not below the number of materials.
    virtual const Material& getMaterial(int index) const;
    /// Throws `Exception` "unfound material name '<name>'" (method "getIndex").
    virtual int getMaterialIndex(const std::string& name) const;
    /// The name with that index; empty when there is none.
    virtual std::string getMaterialName(int index) const;
    /// Throws `Exception` "unfound object name '<name>'" (method "getIndex").
    virtual int getObjectIndex(const std::string& name) const;
    virtual std::string getObjectName(int index) const;

    /// The prefix of the materials' image file names, given to every material as it is read
    /// (normally the scene file's folder, see getFolderOf). Set it before reading.
    void setImageDirectory(const std::string& directory) { imageDirectory_ = directory; }

    const std::string& getImageDirectory() const noexcept { return imageDirectory_; }

    /// The absolute folder of a file, ending in the folder separator, for setImageDirectory:
    /// "/r/room.scene.lx.xml" gives "/r/". Made absolute now, so that images found relative
    /// to the scene keep being found if the current folder changes later.
    static std::string getFolderOf(const std::string& fileName);

    /// The scene's items, inside the item that holds the scene: "timeBegin", "timeEnd",
    /// "mediumTransparency" (clamped to [0, 1]), "mediumRefractiveIndex", the list
    /// "materials", the list "objects". Empties both name tables first and replaces the
    /// materials and objects; an exception ends the reading with the scene partly filled.
    void read(korvane::utility::SerializerIn& in);
    /// A whole scene document in the XML form: prolog, then the scene as the one item named
    /// after this class. Stream failures become `Exception` "serialization stream failure - "
    /// and the stream's state.
    void readDocument(std::istream& stream, const std::string& fileName);

    int getObjectCount() const noexcept { return static_cast<int>(objects_.size()); }

    int getMaterialCount() const noexcept { return static_cast<int>(materials_.size()); }

    const ObjectDefault& getDefaultObject() const noexcept { return defaultObject_; }

    const char* getClassName() const noexcept { return className; }

    const char* getClassDescription() const noexcept { return classDescription; }

private:
    using NameTable = std::map<std::string, int>;

    static void addName(const std::string& name, const char* kind, NameTable& table);
    static int getIndex(const std::string& name, const char* kind, const NameTable& table);
    static std::string getName(int index, const NameTable& table);
    void deleteObjects() noexcept;

    float emittanceThreshold_ = 0.0f;
    NameTable materialNames_;
    NameTable objectNames_;
    std::deque<ObjectInstantiator> objects_;
    ObjectDefault defaultObject_;
    std::deque<Material> materials_;
    Material defaultMaterial_;
    float timeBegin_ = 0.0f;
    float timeEnd_ = 0.0f;
    std::string imageDirectory_;
};

}  // namespace lumicorder2::modelling
