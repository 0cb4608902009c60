/*
 * Assembles scene documents as plain strings, from single typed items up to a whole scene that can
 * be handed to the reader. Larger builders concatenate the results of smaller ones: numbers and
 * strings become items, items become materials, meshes, sub-parts or motions, and these are passed
 * as lists to the scene builder. Nothing is validated on the way, which lets tests write faulty
 * input on purpose. The functions keep no state, but the order in which they join items is part of
 * the format, so it must change together with the reading code.
 */
#pragma once

#include "graphics/Vector3f.hpp"
#include "modelling/Material.hpp"
#include "modelling/Scene.hpp"
#include "utility/XmlSerializerOut.hpp"

#include <array>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

namespace lumicorder2::modelling::test {

/// Builders of inline scene documents for the tests of the mesh objects and instances. The
/// items follow the order the classes read them; a whole document goes through Scene.
class PrimitiveTestDocument {
public:
    // Uses the serializer's own constants for both instructions, so the head follows the writer
    // when its text or version changes.
    static std::string prolog() {
        return std::string("<?") + korvane::utility::XmlSerializerOut::prologText + "?>\n<?" +
               korvane::utility::XmlSerializerOut::versionText +
               " 'object serialized to xml' 'exact class match required'?>\n";
    }

    /// A number as the classic "C" locale writes it, with enough digits to read back exactly.
    static std::string number(double value) {
        std::ostringstream stream;
        // A stream starts with the global locale, which may write a decimal comma or group digits;
        // neither could be read back as the same number.
        stream.imbue(std::locale::classic());
        // Nine significant digits are enough to tell any two floats apart. More precise doubles
        // are rounded, which does no harm where the value is read as a float.
        stream.precision(9);
        stream << value;
        return stream.str();
    }

    // The value goes in as it is, so a caller passes either finished child items or text that
    // needs no escaping. Nesting works by giving the joined text of several items as the value.
    static std::string item(const char* name, const char* type, const std::string& value) {
        return std::string("<") + name + " type='" + type + "'>" + value + "</" + name + ">";
    }

    static std::string floatItem(const char* name, double value) {
        return item(name, "floatingpointsingle", number(value));
    }

    static std::string intItem(const char* name, long long value) {
        return item(name, "dwordsigned", std::to_string(value));
    }

    static std::string shortItem(const char* name, int value) {
        return item(name, "wordsigned", std::to_string(value));
    }

    // Written as a digit, not as a word.
    static std::string boolItem(const char* name, bool value) {
        return item(name, "boolean", value ? "1" : "0");
    }

    // The CDATA section lets names contain characters such as & without escaping. The value must
    // not contain the sequence that closes the section, or the item would end early.
    static std::string stringItem(const char* name, const std::string& value) {
        return item(name, "std::string", "<![CDATA[" + value + "]]>");
    }

    static std::string vectorItem(const char* name, const korvane::graphics::Vector3f& v) {
        return item(name, "korvane::graphics::Vector3f",
                    floatItem("x", v.getX()) + floatItem("y", v.getY()) + floatItem("z", v.getZ()));
    }

    // Differs from vectorItem in the type and in the upper-case component names; the two cannot
    // stand in for each other, though both take a Vector3f.
    static std::string xyzItem(const char* name, const korvane::graphics::Vector3f& v) {
        return item(name, "korvane::graphics::CieXyz",
                    floatItem("X", v.getX()) + floatItem("Y", v.getY()) + floatItem("Z", v.getZ()));
    }

    // Carries neither type nor content. The material builder uses it to keep an item's place in
    // the order while leaving the value at its default.
    static std::string empty(const char* name) { return std::string("<") + name + "/>"; }

    /// A material without images: the given specular reflectivity and roughness (both axes),
    /// emitted value, transparency, refractive index and base tangent (left out when zero);
    /// the other qualities keep their defaults.
    static std::string material(const std::string& name,
                                const korvane::graphics::Vector3f& emitted = {},
                                const korvane::graphics::Vector3f& specular = {0.5f, 0.5f, 0.5f},
                                double roughness = 1.0, double transparency = 0.0,
                                double refractiveIndex = 1.0,
                                const korvane::graphics::Vector3f& tangent = {}) {
        // A zero tangent is written as an empty item and so means that none is given. The single
        // roughness fills both axis items, so an anisotropic material cannot be built here.
        std::string qualities =
            (tangent.isZero() ? empty("tangent") : vectorItem("tangent", tangent)) +
            empty("reflectivityDiffuse") + xyzItem("reflectivitySpecular", specular) +
            floatItem("roughnessX", roughness) + floatItem("roughnessY", roughness) +
            floatItem("transparency", transparency) +
            floatItem("refractiveIndex", refractiveIndex) + xyzItem("emitted", emitted) +
            empty("emittedRoughness") + empty("brdfClassName");
        std::string text = "<element type='lumicorder2::modelling::Material'>" +
                           stringItem("name", name) +
                           item("baseQualities", "lumicorder2::modelling::Qualities", qualities);
        // Takes the names from Material itself, so a new image item appears here without a change.
        // The empty strings also give a test a fixed text to replace when it wants a real image.
        for (const char* imageItem : Material::imageItemNames) {
            text += stringItem(imageItem, "");
        }
        return text + "</element>";
    }

    /// An object element: type, name, then the class's own items.
    static std::string object(const std::string& type, const std::string& name,
                              const std::string& items = "") {
        // The element's own type is the same for each object; the class to create is named by the
        // objectType item. Callers pass that class without its namespace, for example
        // "ObjectMesh", because the prefix is added here.
        return "<element type='lumicorder2::modelling::ObjectInstantiator'>" +
               stringItem("objectType", "lumicorder2::modelling::" + type) +
               stringItem("name", name) + items + "</element>";
    }

    static std::string sphere(const std::string& name, double diameter, long long resolution,
                              const std::string& materialName) {
        return object("ObjectMeshSphere", name,
                      floatItem("diameter", diameter) + intItem("resolution", resolution) +
                          stringItem("materialRef", materialName));
    }

    // Despite its name, isCurved is a number and is written as a floating-point item, unlike the
    // true flag netOrFaces of the blocks.
    static std::string cylinder(const std::string& name, double diameter, double height,
                                double isCurved, long long resolution,
                                const std::string& materialName) {
        return object("ObjectMeshCylinder", name,
                      floatItem("diameter", diameter) + floatItem("height", height) +
                          floatItem("isCurved", isCurved) + intItem("resolution", resolution) +
                          stringItem("materialRef", materialName));
    }

    // The type name contains angle brackets, which are escaped because the text stands inside an
    // XML attribute; the parser turns them back into Vector2 of short.
    static std::string textureCoords(int x, int y) {
        return item("textureCoords", "korvane::graphics::Vector2&lt;short&gt;",
                    shortItem("x", x) + shortItem("y", y));
    }

    // Net mode: one texture origin and a scale serve the whole block, where faces mode lists a
    // coordinate for each corner and has no scale.
    static std::string blockNet(const std::string& name, const korvane::graphics::Vector3f& size,
                                int originX, int originY, double textureScale,
                                const std::string& materialName) {
        return object("ObjectMeshBlock", name,
                      vectorItem("dimensions", size) + boolItem("netOrFaces", true) +
                          textureCoords(originX, originY) +
                          floatItem("textureScale", textureScale) +
                          stringItem("materialRef", materialName));
    }

    /// Faces mode; face corner i gets the coordinate (i, 100 + i).
    static std::string blockFaces(const std::string& name, const korvane::graphics::Vector3f& size,
                                  const std::string& materialName) {
        std::string coordinates;
        // Six faces with four corners each. The items share one name and are told apart by their
        // order alone, so exactly 24 are written, from (0, 100) to (23, 123). They all lie on one
        // line, which leaves each face with a texture mapping of zero area.
        for (int corner = 0; corner < 24; ++corner) {
            coordinates += textureCoords(corner, 100 + corner);
        }
        return object("ObjectMeshBlock", name,
                      vectorItem("dimensions", size) + boolItem("netOrFaces", false) + coordinates +
                          stringItem("materialRef", materialName));
    }

    /// One sub-part element of a static instance.
    static std::string subPart(const std::string& objectName,
                               const korvane::graphics::Vector3f& rotation = {},
                               const korvane::graphics::Vector3f& position = {}) {
        // The part is referred to by its object name, which has to match the name given to that
        // object's own builder. Within the transform the rotation comes before the position.
        return "<element type='lumicorder2::modelling::ObjectInstance::SubPart'>" +
               stringItem("objectRef", objectName) +
               item("transform", "korvane::graphics::Transplace",
                    vectorItem("rotation", rotation) + vectorItem("position", position)) +
               "</element>";
    }

    /// One motion element of a moving instance.
    static std::string motion(const std::string& objectName, double startTime, double endTime,
                              const korvane::graphics::Vector3f& startRotation,
                              const korvane::graphics::Vector3f& startPosition,
                              const korvane::graphics::Vector3f& endRotation,
                              const korvane::graphics::Vector3f& endPosition) {
        // Unlike a sub-part, a motion has no transform item: rotation and position stand directly
        // in the element, first for the start and then for the end.
        return "<element type='lumicorder2::modelling::ObjectInstanceMoving::Motion'>" +
               stringItem("objectRef", objectName) + floatItem("startTime", startTime) +
               floatItem("endTime", endTime) + vectorItem("startRotation", startRotation) +
               vectorItem("startPosition", startPosition) + vectorItem("endRotation", endRotation) +
               vectorItem("endPosition", endPosition) + "</element>";
    }

    /// A literal mesh: positions, then triangles as vertex index triples with the given
    /// interpolation flag and zero texture coordinates.
    static std::string mesh(const std::string& name,
                            const std::vector<korvane::graphics::Vector3f>& positions,
                            const std::vector<std::array<int, 3>>& triangles,
                            const std::string& materialName, bool isInterpolated = false) {
        return object("ObjectMesh", name,
                      meshItems(positions, triangles, isInterpolated) +
                          stringItem("materialRef", materialName));
    }

    /// The mesh items alone.
    static std::string meshItems(const std::vector<korvane::graphics::Vector3f>& positions,
                                 const std::vector<std::array<int, 3>>& triangles,
                                 bool isInterpolated = false) {
        // Each count comes before the items it announces. It is taken from the vector, so the two
        // agree; a test that wants a wrong count writes the item itself.
        std::string items = intItem("vertexCount", static_cast<long long>(positions.size()));
        for (const korvane::graphics::Vector3f& position : positions) {
            items += vectorItem("vertex", position);
        }
        items += intItem("triangleCount", static_cast<long long>(triangles.size()));
        for (const std::array<int, 3>& corners : triangles) {
            // Indices are written as 16-bit items and are not compared with the number of
            // positions.
            std::string triangle = shortItem("vertexIndex0", corners[0]) +
                                   shortItem("vertexIndex1", corners[1]) +
                                   shortItem("vertexIndex2", corners[2]) +
                                   boolItem("interpolateNormal", isInterpolated);
            // One x and y pair for each corner, in corner order. With all six at zero the texture
            // mapping has no area.
            for (const char* coordinate : {"tx0", "ty0", "tx1", "ty1", "tx2", "ty2"}) {
                triangle += shortItem(coordinate, 0);
            }
            items += item("triangle", "lumicorder2::modelling::TriangleImplicit", triangle);
        }
        return items;
    }

    // The parts must suit the flag: subPart elements for a static instance, motion elements for a
    // moving one. Both kinds go under the same list name, so a mix-up shows only when the document
    // is read.
    static std::string instance(const std::string& name, const std::vector<std::string>& parts,
                                bool isMoving = false) {
        return object(isMoving ? "ObjectInstanceMoving" : "ObjectInstance", name,
                      list("subParts", parts));
    }

    // No count is written; the closing tag ends the list. An empty vector gives an opening and a
    // closing tag with nothing between.
    static std::string list(const char* name, const std::vector<std::string>& elements) {
        std::string text = std::string("<") + name + " type='std::deque'>";
        for (const std::string& element : elements) {
            text += element;
        }
        return text + "</" + name + ">";
    }

    // Materials come before objects, so the names in materialRef items can be looked up while the
    // objects are read. The position in the list is the material's index. Time runs from 0 to 1
    // unless the caller says otherwise, and the medium gets 1 for both transparency and refractive
    // index.
    static std::string scene(const std::vector<std::string>& materials,
                             const std::vector<std::string>& objects, double timeBegin = 0.0,
                             double timeEnd = 1.0) {
        return prolog() + "<lumicorder2__modelling__Scene type='lumicorder2::modelling::Scene'>" +
               floatItem("timeBegin", timeBegin) + floatItem("timeEnd", timeEnd) +
               floatItem("mediumTransparency", 1.0) + floatItem("mediumRefractiveIndex", 1.0) +
               list("materials", materials) + list("objects", objects) +
               "</lumicorder2__modelling__Scene>\n";
    }

    // Parses from memory; "scene.xml" is just the name handed over with the stream, and no such
    // file is opened here. An exception from reading passes on to the calling test. Settings that
    // must apply during reading, such as the emittance threshold, have to be made on the scene
    // beforehand.
    static void read(Scene& scene, const std::string& document) {
        std::istringstream stream(document);
        scene.readDocument(stream, "scene.xml");
    }
};

}  // namespace lumicorder2::modelling::test
