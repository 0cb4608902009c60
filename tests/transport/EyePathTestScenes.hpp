#pragma once

#include "graphics/Vector3f.hpp"
#include "transport/LightingTestScenes.hpp"

#include <string>
#include <utility>
#include <vector>

namespace lumicorder2::transport::test {

/// Scenes for the eye path, tracer and render kernel tests, built as inline scene documents
/// from the lighting test builders: a mirror or matte floor under a matte ceiling, and a small
/// room between two facing mirrors, whose eye paths bounce many times.
class EyePathTestScenes {
public:
    using Vector3f = korvane::graphics::Vector3f;
    using Scenes = LightingTestScenes;

    /// A material without images: reflectivities, one roughness for both axes, emission,
    /// transparency and refractive index.
    static std::string material(const std::string& name, const Vector3f& diffuse,
                                const Vector3f& specular, double roughness,
                                const Vector3f& emitted = Vector3f(), double transparency = 0.0,
                                double refractiveIndex = 1.0) {
        Scenes::Surface surface;
        surface.diffuse = diffuse;
        surface.specular = specular;
        surface.roughness = static_cast<float>(roughness);
        surface.emitted = emitted;
        surface.transparency = static_cast<float>(transparency);
        surface.refractiveIndex = static_cast<float>(refractiveIndex);
        return Scenes::surfaceMaterial(name, surface);
    }

    /// An ideal mirror: no diffuse part, specular reflectivity `reflectivity` in every
    /// component, roughness 0 (so specularity 0.999), and the given emission.
    static std::string mirror(const std::string& name, float reflectivity,
                              const Vector3f& emitted = Vector3f()) {
        return material(name, Vector3f(), Vector3f(reflectivity, reflectivity, reflectivity), 0.0,
                        emitted);
    }

    /// A matte material of the given colour and emission.
    static std::string matte(const std::string& name, const Vector3f& colour,
                             const Vector3f& emitted = Vector3f()) {
        return material(name, colour, Vector3f(), 1.0, emitted);
    }

    /// A 4 × 4 floor slab whose top face is at y = 0 under a matte ceiling slab whose bottom
    /// face is at y = 2; x and z run from −2 to 2. The floor is an ideal mirror of
    /// reflectivity 0.5 or a matte grey of 0.5, emitting `floorEmission`.
    static std::string floorUnderCeiling(bool isMirror, const Vector3f& floorEmission) {
        const std::vector<std::string> materials = {
            isMirror ? mirror("floor", 0.5f, floorEmission)
                     : matte("floor", Vector3f(0.5f, 0.5f, 0.5f), floorEmission),
            matte("ceiling", Vector3f(0.5f, 0.5f, 0.5f))};
        std::vector<std::string> objects = {
            Scenes::block("floor", Vector3f(4.0f, 0.5f, 4.0f), "floor"),
            Scenes::block("ceiling", Vector3f(4.0f, 0.5f, 4.0f), "ceiling")};
        objects.push_back(Scenes::instance("root", {{"floor", Vector3f(-2.0f, -0.5f, -2.0f)},
                                                    {"ceiling", Vector3f(-2.0f, 2.0f, -2.0f)}}));
        return Scenes::document(materials, objects);
    }

    /// A room seen from (0, 1, 0) looking along +z: a matte floor at y = 0, a mirror wall at
    /// z = 2 facing another at z = −2 (behind the eye), a glossy red wall at x = −2, a matte
    /// green one at x = 2, and a light panel under the open sky at y = 2.5.
    static std::string mirrorRoom() {
        const std::vector<std::string> materials = {
            matte("white", Vector3f(0.7f, 0.7f, 0.7f)), mirror("mirror", 0.9f),
            material("glossy", Vector3f(0.3f, 0.1f, 0.1f), Vector3f(0.4f, 0.4f, 0.4f), 0.3),
            matte("green", Vector3f(0.2f, 0.5f, 0.2f)),
            matte("lamp", Vector3f(0.5f, 0.5f, 0.5f), Vector3f(40.0f, 40.0f, 40.0f))};
        std::vector<std::string> objects = {
            Scenes::block("floor", Vector3f(4.2f, 0.1f, 4.2f), "white"),
            Scenes::block("wall", Vector3f(4.2f, 3.0f, 0.1f), "mirror"),
            Scenes::block("side", Vector3f(0.1f, 3.0f, 4.2f), "glossy"),
            Scenes::block("otherSide", Vector3f(0.1f, 3.0f, 4.2f), "green"),
            Scenes::block("light", Vector3f(1.0f, 0.02f, 1.0f), "lamp")};
        objects.push_back(Scenes::instance("root", {{"floor", Vector3f(-2.1f, -0.1f, -2.1f)},
                                                    {"wall", Vector3f(-2.1f, 0.0f, 2.0f)},
                                                    {"wall", Vector3f(-2.1f, 0.0f, -2.1f)},
                                                    {"side", Vector3f(-2.1f, 0.0f, -2.1f)},
                                                    {"otherSide", Vector3f(2.0f, 0.0f, -2.1f)},
                                                    {"light", Vector3f(-0.5f, 2.5f, -0.5f)}}));
        return Scenes::document(materials, objects);
    }
};

}  // namespace lumicorder2::transport::test
