// Fuzzes what a render builds from its two documents: the options, then the scene read with the
// options' emittance threshold (materials, meshes and their hierarchies, primitives, instances
// and motion), moved to the start and end of the shot, hit by a small fan of rays whose hits are
// asked for their surface qualities, and sampled for emitting points. The input is the options
// document, a zero byte, and the scene document; options that do not read leave the defaults.

#include "FuzzInput.hpp"
#include "control/RenderingOptions.hpp"
#include "graphics/UnitVector3f.hpp"
#include "graphics/Vector3f.hpp"
#include "modelling/Intersection.hpp"
#include "modelling/ObjectRenderable.hpp"
#include "modelling/Qualities.hpp"
#include "modelling/Ray.hpp"
#include "modelling/Scene.hpp"
#include "utility/SerializerItems.hpp"
#include "utility/XmlSerializerIn.hpp"

#include <cfloat>
#include <sstream>
#include <vector>

namespace {

using korvane::graphics::UnitVector3f;
using korvane::graphics::Vector3f;
using lumicorder2::modelling::Scene;

// Rays from a point before the usual scenes and from the origin, over a coarse fan.
void probeScene(const Scene& scene) {
    const lumicorder2::modelling::ObjectRenderableId rootId = scene.getRootId();
    const lumicorder2::modelling::ObjectRenderable* root = rootId.getObject();
    if (root == nullptr) {
        return;
    }
    for (const Vector3f& origin : {Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.3f, 0.4f, -5.0f)}) {
        for (int i = 0; i < 9; ++i) {
            const Vector3f toward(static_cast<float>(i % 3) - 1.0f,
                                  static_cast<float>(i / 3) - 1.0f, 1.0f);
            const lumicorder2::modelling::Ray ray(origin, UnitVector3f(toward));
            lumicorder2::modelling::Intersection intersection;
            float distance = FLT_MAX;
            if (root->intersect(rootId, ray, intersection, distance) && distance < FLT_MAX) {
                lumicorder2::modelling::Qualities qualities;
                root->getQualities(intersection, qualities);
            }
        }
    }
    std::vector<float> distributionScratch;
    for (const float coordinate : {0.0f, 0.25f, 0.5f, 0.99f}) {
        lumicorder2::modelling::Intersection point;
        lumicorder2::modelling::Qualities qualities;
        root->sampleEmittingPoint({coordinate, 1.0f - coordinate, coordinate}, distributionScratch,
                                  rootId, point, qualities);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input = lumicorder2::fuzz::toText(data, size);
    const std::size_t split = input.find('\0');
    if (split == std::string::npos) {
        return 0;
    }
    lumicorder2::control::RenderingOptions options;
    lumicorder2::fuzz::runReading([&] {
        std::istringstream optionsStream(input.substr(0, split));
        korvane::utility::readObject<korvane::utility::XmlSerializerIn>(
            optionsStream, "fuzz.options.lx.xml", options);
    });
    lumicorder2::fuzz::runReading([&] {
        Scene scene;
        scene.setEmittanceThreshold(options.getLightsourceEmittanceThreshold());
        // No texture images: a material that names one logs the failed load and goes on.
        scene.setImageDirectory("/nonexistent-fuzz-folder/");
        std::istringstream sceneStream(input.substr(split + 1));
        scene.readDocument(sceneStream, "fuzz.scene.lx.xml");
        scene.setTime(scene.getTimeBegin());
        probeScene(scene);
        scene.setTime(scene.getTimeEnd());
        probeScene(scene);
    });
    return 0;
}
