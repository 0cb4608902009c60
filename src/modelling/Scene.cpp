/*
 * Loads a scene from a serialized document and then answers lookups by index or name. Reading
 * fills materials before objects, and each name receives the next free number in its table, so
 * table numbers follow the order in which names are added. Out-of-range indexes fall back to null,
 * the default material or an empty name, while unknown, empty and duplicate names throw. The last
 * object acts as the root, through which the whole scene is moved in time. The emittance threshold
 * and image directory must be set before reading.
 */
#include "modelling/Scene.hpp"

#include "modelling/ObjectRenderable.hpp"
#include "utility/Exception.hpp"
#include "utility/Float01.hpp"
#include "utility/SerializerItems.hpp"
#include "utility/XmlSerializerIn.hpp"

#include <exception>
#include <filesystem>
#include <ios>
#include <locale>
#include <sstream>
#include <system_error>

namespace lumicorder2::modelling {

// The default object receives this pointer while materials_ and the members declared after it are
// not yet constructed, so its constructor must not use them.
Scene::Scene() : defaultObject_(this) {}

// Runs in the destructor body, while the name tables, materials and default object still exist.
Scene::~Scene() {
    deleteObjects();
}

void Scene::setEmittanceThreshold(float threshold) {
    emittanceThreshold_ = threshold;
}

bool Scene::addMaterialName(const std::string& name) {
    // Failure is reported by an exception from addName, so true is the only value ever returned.
    addName(name, "material", materialNames_);
    return true;
}

bool Scene::addObjectName(const std::string& name) {
    addName(name, "object", objectNames_);
    return true;
}

float Scene::getEmittanceThreshold() const {
    return emittanceThreshold_;
}

void Scene::getSummary(std::string& summary) const {
    std::ostringstream text;
    // The classic locale keeps the decimal point and ungrouped digits whatever the global locale
    // is.
    text.imbue(std::locale::classic());
    text << "\n"
         << "start time"
         << ": " << timeBegin_ << "\n"
         << "end time"
         << ": " << timeEnd_ << "\n"
         << "\n"
         << "number of objects"
         << ": " << getObjectCount() << "\n"
         << "\n"
         << "number of materials"
         << ": " << getMaterialCount() << "\n";
    summary = text.str();
}

float Scene::getTimeBegin() const {
    return timeBegin_;
}

float Scene::getTimeEnd() const {
    return timeEnd_;
}

bool Scene::setTime(float time) {
    // In an empty scene the index is 0 - 1 = -1, which getObject turns into null, and the result
    // is false.
    ObjectRenderable* root = getObject(getObjectCount() - 1);
    return root != nullptr && root->setTime(time);
}

ObjectRenderableId Scene::getRootId() const {
    return ObjectRenderableId(getObject(getObjectCount() - 1));
}

ObjectRenderableId Scene::getDefaultId() const {
    return ObjectRenderableId(&defaultObject_);
}

ObjectRenderable* Scene::getObject(int index) {
    if (index < 0 || index >= getObjectCount()) {
        return nullptr;
    }
    return objects_[static_cast<std::size_t>(index)].getObject();
}

const ObjectRenderable* Scene::getObject(int index) const {
    if (index < 0 || index >= getObjectCount()) {
        return nullptr;
    }
    return objects_[static_cast<std::size_t>(index)].getObject();
}

const Material& Scene::getMaterial(int index) const {
    if (index < 0 || index >= getMaterialCount()) {
        return defaultMaterial_;
    }
    return materials_[static_cast<std::size_t>(index)];
}

int Scene::getMaterialIndex(const std::string& name) const {
    return getIndex(name, "material", materialNames_);
}

std::string Scene::getMaterialName(int index) const {
    return getName(index, materialNames_);
}

int Scene::getObjectIndex(const std::string& name) const {
    return getIndex(name, "object", objectNames_);
}

std::string Scene::getObjectName(int index) const {
    return getName(index, objectNames_);
}

std::string Scene::getFolderOf(const std::string& fileName) {
    std::filesystem::path path(fileName);
    // The error_code form reports failure without throwing a filesystem error; the path is then
    // used as it was given.
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (!error) {
        path = absolute;
    }
    const std::filesystem::path folder = path.parent_path();
    // Reached when the path could not be made absolute and is a bare file name: "room.xml" has no
    // parent, and text.back() below needs a non-empty string.
    if (folder.empty()) {
        return std::string();
    }
    std::string text = folder.string();
    // A root folder already ends in its separator, so "/room.xml" gives "/" and not "//". The
    // forward slash is also accepted where the preferred separator differs.
    if (text.back() != std::filesystem::path::preferred_separator && text.back() != '/') {
        text += static_cast<char>(std::filesystem::path::preferred_separator);
    }
    return text;
}

void Scene::read(korvane::utility::SerializerIn& in) {
    using korvane::utility::readItem;
    using korvane::utility::readSequence;
    // Indexes are taken from the table size, so both tables must be empty for numbering to restart
    // at 0 alongside the refilled lists.
    materialNames_.clear();
    objectNames_.clear();
    readItem(in, "timeBegin", timeBegin_);
    readItem(in, "timeEnd", timeEnd_);
    // These locals start at 0, not at the current medium, so an item that leaves its variable
    // untouched gives 0, whereas the two times above keep their old values.
    float mediumTransparency = 0.0f;
    float mediumRefractiveIndex = 0.0f;
    readItem(in, "mediumTransparency", mediumTransparency);
    readItem(in, "mediumRefractiveIndex", mediumRefractiveIndex);
    defaultObject_.setMedium(korvane::utility::Float01c::clamp(mediumTransparency),
                             mediumRefractiveIndex);

    // Materials come before objects, so that an object's material names can already be looked up
    // while it reads.
    materials_.clear();
    readSequence(in, "materials", [this](korvane::utility::SerializerIn& elementIn, bool) {
        // Materials stay in place (they hold a lock), so each is made in the list and then
        // reads itself there.
        Material& material = materials_.emplace_back();
        material.setImageDirectory(imageDirectory_);
        material.read(elementIn, *this);
    });

    // Must precede the clear, which drops the very entries that deleteObjects walks.
    deleteObjects();
    objects_.clear();
    readSequence(in, "objects", [this](korvane::utility::SerializerIn& elementIn, bool) {
        // The entry is in the list while its object reads, so the object's index is known, but
        // its name is added only afterwards: an object cannot refer to itself.
        objects_.emplace_back().read(elementIn, *this);
    });
}

void Scene::readDocument(std::istream& stream, const std::string& fileName) {
    korvane::utility::XmlSerializerIn in(stream, fileName);
    try {
        in.readHeader(className);
        // When the opening tag is not accepted the scene keeps its present contents, but the
        // footer is still read.
        if (in.readTagOpen(className)) {
            read(in);
            in.readTagClose(className);
        }
        in.readFooter(className);
    } catch (const korvane::utility::Exception&) {
        // Caught first so that an error already in the library's own form passes through
        // unchanged, even if the stream has also failed.
        throw;
    } catch (const std::ios_base::failure&) {
        korvane::utility::throwStreamFailure(stream, "korvane::utility::SerializerIn", fileName);
    } catch (const std::exception&) {
        // Another exception may be only a symptom of a broken stream; if the bad bit is set the
        // stream failure is reported instead, otherwise the original goes on.
        if (stream.bad()) {
            korvane::utility::throwStreamFailure(stream, "korvane::utility::SerializerIn",
                                                 fileName);
        }
        throw;
    }
}

void Scene::addName(const std::string& name, const char* kind, NameTable& table) {
    if (name.empty()) {
        throw korvane::utility::Exception(std::string("null ") + kind + " name", className,
                                          "addName");
    }
    // The size before insertion is the new index: the first name gets 0, the third gets 2. A
    // duplicate leaves the table unchanged and so uses up no number.
    const int index = static_cast<int>(table.size());
    if (!table.emplace(name, index).second) {
        throw korvane::utility::Exception(
            std::string("duplicate") + " " + kind + " name '" + name + "'", className, "addName");
    }
}

int Scene::getIndex(const std::string& name, const char* kind, const NameTable& table) {
    const auto entry = table.find(name);
    if (entry == table.end()) {
        throw korvane::utility::Exception(
            std::string("unfound") + " " + kind + " name '" + name + "'", className, "getIndex");
    }
    return entry->second;
}

std::string Scene::getName(int index, const NameTable& table) {
    // The map is ordered by name, so finding an index needs a linear scan; indexes are unique
    // within a table, so the first match is the only one.
    for (const auto& [name, entryIndex] : table) {
        if (entryIndex == index) {
            return name;
        }
    }
    return std::string();
}

// Leaves the entries themselves in the list, so the object count does not change until the caller
// clears it.
void Scene::deleteObjects() noexcept {
    for (ObjectInstantiator& entry : objects_) {
        entry.deleteObject();
    }
}

}  // namespace lumicorder2::modelling
