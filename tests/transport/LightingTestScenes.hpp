#pragma once

#include "graphics/UnitVector3f.hpp"
#include "graphics/Vector3f.hpp"
#include "interaction/EyePathNode.hpp"
#include "modelling/Intersection.hpp"
#include "modelling/Material.hpp"
#include "modelling/ObjectRenderable.hpp"
#include "modelling/Ray.hpp"
#include "modelling/Scene.hpp"
#include "transport/SpacetimeIndex.hpp"
#include "utility/XmlSerializerOut.hpp"

#include <gtest/gtest.h>

#include <array>
#include <locale>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace lumicorder2::transport::test {

/// Small scenes for the light transport tests, built as inline scene documents (meshes are
/// closed, so every surface is a thin block): a floor under a light, the same with a blocker
/// between them or without the light, and a closed room with a light under its ceiling.
class LightingTestScenes {
public:
    using Vector3f = korvane::graphics::Vector3f;

    /// Emitted radiance of the test lights.
    static constexpr float lightEmission = 4.0f;
    /// Height of the bottom of the light slab (1 × 1, centred over the origin).
    static constexpr float lightHeight = 2.0f;
    static constexpr float lightThickness = 0.05f;

    static std::string number(double value) {
        std::ostringstream stream;
        stream.imbue(std::locale::classic());
        stream.precision(9);
        stream << value;
        return stream.str();
    }

    static std::string item(const char* name, const char* type, const std::string& value) {
        return std::string("<") + name + " type='" + type + "'>" + value + "</" + name + ">";
    }

    static std::string floatItem(const char* name, double value) {
        return item(name, "floatingpointsingle", number(value));
    }

    static std::string stringItem(const char* name, const std::string& value) {
        return item(name, "std::string", "<![CDATA[" + value + "]]>");
    }

    static std::string vectorItem(const char* name, const Vector3f& v) {
        return item(name, "korvane::graphics::Vector3f",
                    floatItem("x", v.getX()) + floatItem("y", v.getY()) + floatItem("z", v.getZ()));
    }

    static std::string xyzItem(const char* name, const Vector3f& v) {
        return item(name, "korvane::graphics::CieXyz",
                    floatItem("X", v.getX()) + floatItem("Y", v.getY()) + floatItem("Z", v.getZ()));
    }

    static std::string list(const char* name, const std::vector<std::string>& elements) {
        std::string text = std::string("<") + name + " type='std::deque'>";
        for (const std::string& element : elements) {
            text += element;
        }
        return text + "</" + name + ">";
    }

    /// Every persistent quality of a material without images (the fresnel item is written
    /// only when set, as files without it have it).
    struct Surface {
        Vector3f diffuse;
        Vector3f specular;
        float roughness = 1.0f;
        float transparency = 0.0f;
        float refractiveIndex = 1.0f;
        Vector3f emitted;
        bool isFresnel = false;
    };

    static std::string surfaceMaterial(const std::string& name, const Surface& surface) {
        std::string qualities = "<tangent/>" + xyzItem("reflectivityDiffuse", surface.diffuse) +
                                xyzItem("reflectivitySpecular", surface.specular) +
                                floatItem("roughnessX", surface.roughness) +
                                floatItem("roughnessY", surface.roughness) +
                                floatItem("transparency", surface.transparency) +
                                floatItem("refractiveIndex", surface.refractiveIndex) +
                                xyzItem("emitted", surface.emitted) +
                                "<emittedRoughness/><brdfClassName/>";
        if (surface.isFresnel) {
            qualities += item("fresnel", "boolean", "1");
        }
        std::string text = "<element type='lumicorder2::modelling::Material'>" +
                           stringItem("name", name) +
                           item("baseQualities", "lumicorder2::modelling::Qualities", qualities);
        for (const char* imageItem : modelling::Material::imageItemNames) {
            text += stringItem(imageItem, "");
        }
        return text + "</element>";
    }

    /// A material without images: diffuse and specular reflectivity, roughness 1, emission.
    static std::string material(const std::string& name, const Vector3f& emitted,
                                const Vector3f& diffuse, const Vector3f& specular) {
        Surface surface;
        surface.diffuse = diffuse;
        surface.specular = specular;
        surface.emitted = emitted;
        return surfaceMaterial(name, surface);
    }

    static std::string object(const std::string& type, const std::string& name,
                              const std::string& items) {
        return "<element type='lumicorder2::modelling::ObjectInstantiator'>" +
               stringItem("objectType", "lumicorder2::modelling::" + type) +
               stringItem("name", name) + items + "</element>";
    }

    /// A box from the origin to the dimensions.
    static std::string block(const std::string& name, const Vector3f& dimensions,
                             const std::string& materialName) {
        return object("ObjectMeshBlock", name,
                      vectorItem("dimensions", dimensions) + item("netOrFaces", "boolean", "1") +
                          item("textureCoords", "korvane::graphics::Vector2<short>",
                               item("x", "wordsigned", "0") + item("y", "wordsigned", "0")) +
                          floatItem("textureScale", 1.0) + stringItem("materialRef", materialName));
    }

    /// A static instance placing the named objects at the given positions.
    static std::string instance(const std::string& name,
                                const std::vector<std::pair<std::string, Vector3f>>& parts) {
        std::vector<std::string> elements;
        for (const auto& [objectName, position] : parts) {
            elements.push_back(
                "<element type='lumicorder2::modelling::ObjectInstance::SubPart'>" +
                stringItem("objectRef", objectName) +
                item("transform", "korvane::graphics::Transplace",
                     vectorItem("rotation", Vector3f()) + vectorItem("position", position)) +
                "</element>");
        }
        return object("ObjectInstance", name, list("subParts", elements));
    }

    static std::string document(const std::vector<std::string>& materials,
                                const std::vector<std::string>& objects,
                                double mediumTransparency = 1.0) {
        return std::string("<?") + korvane::utility::XmlSerializerOut::prologText + "?>\n<?" +
               korvane::utility::XmlSerializerOut::versionText +
               " 'object serialized to xml' 'exact class match required'?>\n" +
               "<lumicorder2__modelling__Scene type='lumicorder2::modelling::Scene'>" +
               floatItem("timeBegin", 0.0) + floatItem("timeEnd", 1.0) +
               floatItem("mediumTransparency", mediumTransparency) +
               floatItem("mediumRefractiveIndex", 1.0) + list("materials", materials) +
               list("objects", objects) + "</lumicorder2__modelling__Scene>\n";
    }

    static std::vector<std::string> standardMaterials() {
        const Vector3f grey(0.5f, 0.5f, 0.5f);
        return {material("lamp", Vector3f(lightEmission, lightEmission, lightEmission), grey,
                         Vector3f()),
                material("matte", Vector3f(), Vector3f(0.6f, 0.5f, 0.4f), Vector3f()),
                material("dark", Vector3f(), Vector3f(0.1f, 0.1f, 0.1f), Vector3f()),
                material("white", Vector3f(), Vector3f(0.95f, 0.95f, 0.95f), Vector3f())};
    }

    /// A 4 × 4 matte floor slab with its top at y = 0 under a 1 × 1 light slab with its bottom
    /// at y = 2; optionally a dark 0.6 × 0.6 blocker slab with its bottom at y = 1 between
    /// them, optionally no light at all, in a medium of the given transparency.
    static std::string litFloor(bool hasBlocker = false, bool hasLight = true,
                                double mediumTransparency = 1.0) {
        std::vector<std::string> objects = {block("floor", Vector3f(4.0f, 0.1f, 4.0f), "matte")};
        std::vector<std::pair<std::string, Vector3f>> parts = {
            {"floor", Vector3f(-2.0f, -0.1f, -2.0f)}};
        if (hasLight) {
            objects.push_back(block("light", Vector3f(1.0f, lightThickness, 1.0f), "lamp"));
            parts.emplace_back("light", Vector3f(-0.5f, lightHeight, -0.5f));
        }
        if (hasBlocker) {
            objects.push_back(block("blocker", Vector3f(0.6f, 0.05f, 0.6f), "dark"));
            parts.emplace_back("blocker", Vector3f(-0.3f, 1.0f, -0.3f));
        }
        objects.push_back(instance("root", parts));
        return document(standardMaterials(), objects, mediumTransparency);
    }

    /// A closed matte room, inside from (−2, 0, −2) to (2, 4, 2), made of six slabs whose
    /// outer faces look into the room, with a 1 × 1 light slab 0.1 under its ceiling. The walls
    /// are matte, or white (reflecting 95 %, so that light paths grow long).
    static std::string litRoom(bool isWhite = false) {
        const char* walls = isWhite ? "white" : "matte";
        std::vector<std::string> objects = {
            block("slabY", Vector3f(4.2f, 0.1f, 4.2f), walls),
            block("slabX", Vector3f(0.1f, 4.0f, 4.0f), walls),
            block("slabZ", Vector3f(4.0f, 4.0f, 0.1f), walls),
            block("light", Vector3f(1.0f, lightThickness, 1.0f), "lamp")};
        objects.push_back(instance("root", {{"slabY", Vector3f(-2.1f, -0.1f, -2.1f)},
                                            {"slabY", Vector3f(-2.1f, 4.0f, -2.1f)},
                                            {"slabX", Vector3f(-2.1f, 0.0f, -2.0f)},
                                            {"slabX", Vector3f(2.0f, 0.0f, -2.0f)},
                                            {"slabZ", Vector3f(-2.0f, 0.0f, -2.1f)},
                                            {"slabZ", Vector3f(-2.0f, 0.0f, 2.0f)},
                                            {"light", Vector3f(-0.5f, 3.85f, -0.5f)}}));
        return document(standardMaterials(), objects);
    }

    static void read(modelling::Scene& scene, const std::string& document) {
        std::istringstream stream(document);
        scene.readDocument(stream, "scene.xml");
    }
};

/// A scene read from a test document, with its spacetime index.
class LitScene {
public:
    explicit LitScene(const std::string& document) {
        LightingTestScenes::read(scene, document);
        index = std::make_unique<SpacetimeIndex>(scene);
    }

    const modelling::ObjectRenderable& root() const { return *scene.getRootId().getObject(); }

    /// A node on whatever a ray from `origin` along `direction` hits first.
    interaction::EyePathNode nodeHitFrom(const korvane::graphics::Vector3f& origin,
                                         const korvane::graphics::UnitVector3f& direction) const {
        modelling::Intersection hit;
        EXPECT_TRUE(index->getIntersection(modelling::Ray(origin, direction), hit));
        interaction::EyePathNode node;
        node.setHit(hit, scene.getDefaultId());
        return node;
    }

    modelling::Scene scene;
    std::unique_ptr<SpacetimeIndex> index;
};

}  // namespace lumicorder2::transport::test
