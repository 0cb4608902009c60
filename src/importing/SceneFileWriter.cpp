/*
 * Turns a converted scene into two XML streams, one for the scene and one for the rendering
 * options. The scene goes out in a fixed order: materials, mesh objects, the added light if any,
 * then the instances that place them, with the root "model" last. Parts refer to one another by
 * name only, so the names in the converted scene must already agree. The options are computed
 * separately from the scene's bounding box and the optional camera, and share no state with the
 * scene output.
 */
#include "importing/SceneFileWriter.hpp"

#include "control/RenderingOptions.hpp"
#include "modelling/ObjectInstance.hpp"
#include "transport/Projection.hpp"
#include "utility/SerializerItems.hpp"
#include "utility/XmlSerializerOut.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

namespace lumicorder2::importing {
namespace {

using korvane::graphics::Vector3f;
using korvane::utility::SerializerOut;
using korvane::utility::writeItem;

constexpr const char* sceneClass = "lumicorder2::modelling::Scene";
constexpr const char* sceneDescription =
    "the geometrical and material description of a renderable subject";
// The colour image must stay first: `writeMaterial` gives the material's file name to entry 0 and
// an empty string to the others.
constexpr const char* imageNames[] = {
    "colorImageName",      "colorSpecImageName",  "specDiffImageName",
    "roughnessXImageName", "roughnessYImageName", "transparencyImageName",
    "emittedImageName",    "tangentImageName",    "normalImageName"};

void writeMaterial(SerializerOut& out, const SceneMaterial& material) {
    writeItem(out, "name", material.name);
    writeItem(out, "baseQualities", material.qualities);
    for (const char* name : imageNames) {
        // This compares pointers, not text. It works because `name` is copied from the same array,
        // so it equals `imageNames[0]` only on the first pass.
        writeItem(out, name, name == imageNames[0] ? material.colorImageName : std::string());
    }
}

void writeObjectHead(SerializerOut& out, const char* type, const std::string& name) {
    writeItem(out, "objectType", std::string(type));
    writeItem(out, "name", name);
}

void writeMesh(SerializerOut& out, const SceneMesh& mesh) {
    // A large mesh puts only a file name here, not its positions or triangles, so `companionFile`
    // must be set before the scene is written.
    if (mesh.isLarge) {
        writeObjectHead(out, "lumicorder2::modelling::ObjectMeshLarge", mesh.name);
        writeItem(out, "companionFile", mesh.companionFile);
        writeItem(out, "materialRef", mesh.materialName);
        return;
    }
    writeObjectHead(out, "lumicorder2::modelling::ObjectMesh", mesh.name);
    // The count precedes its items and comes from the same vector as the loop below, so the two
    // agree; the triangles follow the same pattern.
    writeItem(out, "vertexCount", static_cast<int>(mesh.positions.size()));
    for (const Vector3f& position : mesh.positions) {
        writeItem(out, "vertex", position);
    }
    writeItem(out, "triangleCount", static_cast<int>(mesh.triangles.size()));
    for (const modelling::TriangleImplicit& triangle : mesh.triangles) {
        writeItem(out, "triangle", triangle);
    }
    writeItem(out, "materialRef", mesh.materialName);
}

/// A sub-part of the root instance: an object by name, not rotated, moved by position.
void writeSubPart(SerializerOut& out, const std::string& name, const Vector3f& position) {
    writeItem(out, "objectRef", name);
    out.writeItemOpen("transform", "korvane::graphics::Transplace", nullptr);
    writeItem(out, "rotation", Vector3f(0.0f, 0.0f, 0.0f));
    writeItem(out, "position", position);
    out.writeItemClose("transform", "korvane::graphics::Transplace", nullptr);
}

/// An object list element, written by body.
template <typename Body>
void writeElement(SerializerOut& out, const char* typeName, Body body) {
    // The body runs at once, between the opening and closing items, so callers' lambdas can safely
    // capture locals by reference. Both calls need the same name and type to keep the nesting
    // balanced.
    out.writeItemOpen("element", typeName, nullptr);
    body();
    out.writeItemClose("element", typeName, nullptr);
}

constexpr const char* instantiatorClass = "lumicorder2::modelling::ObjectInstantiator";
constexpr const char* lightName = "importLight";

}  // namespace

void SceneFileWriter::writeScene(const ConvertedScene& scene, std::ostream& stream) {
    korvane::utility::XmlSerializerOut out(stream);
    out.writeHeader(sceneClass, sceneDescription);
    out.writeItemOpen(sceneClass, sceneClass, sceneDescription);
    writeItem(out, "timeBegin", 0.0f);
    writeItem(out, "timeEnd", 0.0f);
    writeItem(out, "mediumTransparency", 1.0f);
    writeItem(out, "mediumRefractiveIndex", 1.0f);
    out.writeItemOpen("materials", korvane::utility::sequenceTypeName, nullptr);
    for (const SceneMaterial& material : scene.materials) {
        writeElement(out, "lumicorder2::modelling::Material",
                     [&] { writeMaterial(out, material); });
    }
    out.writeItemClose("materials", korvane::utility::sequenceTypeName, nullptr);
    out.writeItemOpen("objects", korvane::utility::sequenceTypeName, nullptr);
    for (const SceneMesh& mesh : scene.meshes) {
        writeElement(out, instantiatorClass, [&] { writeMesh(out, mesh); });
    }
    if (scene.light) {
        writeElement(out, instantiatorClass, [&] {
            writeObjectHead(out, "lumicorder2::modelling::ObjectMeshSphere", lightName);
            writeItem(out, "diameter", scene.light->diameter);
            writeItem(out, "resolution", 4);
            writeItem(out, "materialRef", scene.light->materialName);
        });
    }
    // The root holds every mesh and the light in place. An instance keeps at most
    // `subPartLimit` parts, so longer lists are first grouped into instances of their own.
    std::vector<std::pair<std::string, Vector3f>> parts;
    // Mesh vertices are already in scene coordinates, hence the zero offsets. Only the light, a
    // sphere described without a position, needs a real one.
    for (const SceneMesh& mesh : scene.meshes) {
        parts.emplace_back(mesh.name, Vector3f(0.0f, 0.0f, 0.0f));
    }
    if (scene.light) {
        parts.emplace_back(lightName, scene.light->position);
    }
    // Writes one instance holding the range from `first` up to but excluding `end`. It reads
    // `parts` by reference, so it sees whatever list is current at the call.
    const auto writeInstance = [&](const std::string& name, std::size_t first, std::size_t end) {
        writeElement(out, instantiatorClass, [&] {
            writeObjectHead(out, "lumicorder2::modelling::ObjectInstance", name);
            out.writeItemOpen("subParts", korvane::utility::sequenceTypeName, nullptr);
            for (std::size_t i = first; i < end; ++i) {
                writeElement(out, "lumicorder2::modelling::ObjectInstance::SubPart",
                             [&] { writeSubPart(out, parts[i].first, parts[i].second); });
            }
            out.writeItemClose("subParts", korvane::utility::sequenceTypeName, nullptr);
        });
    };
    constexpr std::size_t limit = modelling::ObjectInstance::subPartLimit;
    // Each pass replaces the list by a shorter list of groups until the root can hold it. If the
    // limit were 100, 250 parts would become groups of 100, 100 and 50, and the root would hold
    // three. The limit must exceed 1 for the list to shrink.
    for (int level = 1; parts.size() > limit; ++level) {
        std::vector<std::pair<std::string, Vector3f>> groups;
        for (std::size_t first = 0; first < parts.size(); first += limit) {
            // The level keeps names distinct between passes: the second group of the first pass is
            // "model.group1.2", that of the next "model.group2.2".
            const std::string name =
                "model.group" + std::to_string(level) + "." + std::to_string(groups.size() + 1);
            writeInstance(name, first, std::min(first + limit, parts.size()));
            // The offset is zero because the members keep their own positions inside the group; a
            // second offset would move them twice.
            groups.emplace_back(name, Vector3f(0.0f, 0.0f, 0.0f));
        }
        // Replace the list only after the whole pass, since `writeInstance` still reads the old
        // entries until then.
        parts = std::move(groups);
    }
    writeInstance("model", 0, parts.size());
    out.writeItemClose("objects", korvane::utility::sequenceTypeName, nullptr);
    out.writeItemClose(sceneClass, sceneClass, sceneDescription);
    out.writeFooter(sceneClass, sceneDescription);
    stream.flush();
}

void SceneFileWriter::writeOptions(const ConvertedScene& scene,
                                   const std::optional<ModelCamera>& camera, std::ostream& stream) {
    const Vector3f centre = (scene.lower + scene.upper) * 0.5f;
    // Half the box's diagonal is the radius of the sphere around it. The lower bound keeps the
    // viewing distance, and so the look vector, from becoming zero when the box is a single point.
    const float radius = std::max((scene.upper - scene.lower).length() * 0.5f, 1e-3f);
    Vector3f eye;
    Vector3f look;
    Vector3f up(0.0f, 1.0f, 0.0f);
    float fieldOfView = 40.0f * std::numbers::pi_v<float> / 180.0f;
    float aspect = 4.0f / 3.0f;
    if (camera) {
        eye = camera->position;
        look = camera->look;
        up = camera->up;
        // Angles are in radians. A value outside this range, which ends just below pi where the
        // tangent further down grows without bound, leaves the 40 degree default in place.
        if (camera->horizontalFieldOfView > 0.0f && camera->horizontalFieldOfView < 3.1f) {
            fieldOfView = camera->horizontalFieldOfView;
        }
        if (camera->aspect > 0.0f) {
            aspect = camera->aspect;
        }
    } else {
        // Far enough that the model's bounding sphere fits the narrower view, a little above.
        const float distance = 1.1f * radius / std::sin(0.5f * fieldOfView / aspect);
        eye = centre + Vector3f(0.0f, 0.25f, -1.0f).normalise() * distance;
        look = centre - eye;
    }
    const float screenDistance = transport::Projection::defaultScreenDistance;
    transport::Projection projection;
    // The screen's width follows from the horizontal angle: at 40 degrees it is about 0.73 times
    // the screen distance. The last argument is the distance from the eye to the model's centre,
    // kept above zero for a camera placed exactly there.
    projection.set(eye, look, up, 2.0f * screenDistance * std::tan(0.5f * fieldOfView),
                   screenDistance, 0.0f, std::max((centre - eye).length(), 1e-3f));
    control::RenderingOptions options;
    options.setProjection(projection);
    // Rounded to the nearest pixel: an aspect of 4:3 gives 640 by 480, 16:9 gives 640 by 360.
    options.setImageSize(imageWidth, static_cast<int>(std::lround(imageWidth / aspect)));
    // Every emitter of the model counts, however small.
    options.setLightsourceEmittanceThreshold(0.0f);
    korvane::utility::writeObject<korvane::utility::XmlSerializerOut>(stream, options);
}

}  // namespace lumicorder2::importing
