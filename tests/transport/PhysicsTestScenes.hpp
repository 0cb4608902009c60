#pragma once

#include "graphics/Vector3f.hpp"
#include "transport/LightingTestScenes.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace lumicorder2::transport::test {

/// Scenes whose light is known in closed form, for the physics tests of the reference path
/// tracer and of the renderer: a closed furnace, a square emitter over a diffuse plane, a mirror
/// under an emitter, and a thin dielectric slab under an emitter. All emitters are black (no
/// reflectivity), so that no light comes back from them, and thin (1e-4), so that their sides
/// give no light worth counting.
class PhysicsTestScenes {
public:
    using Vector3f = korvane::graphics::Vector3f;
    using Scenes = LightingTestScenes;

    static constexpr double pi = 3.14159265358979323846;
    static constexpr float emitterThickness = 1e-4f;

    using Surface = Scenes::Surface;

    static Vector3f grey(float value) { return Vector3f(value, value, value); }

    static std::string material(const std::string& name, const Surface& surface) {
        return Scenes::surfaceMaterial(name, surface);
    }

    static Surface emitter(float exitance) {
        Surface surface;
        surface.emitted = grey(exitance);
        return surface;
    }

    static Surface diffuse(float reflectivity, float exitance = 0.0f) {
        Surface surface;
        surface.diffuse = grey(reflectivity);
        surface.emitted = grey(exitance);
        return surface;
    }

    /// An ideal mirror (roughness 0, so 0.001) of specular reflectivity `reflectivity`.
    static Surface mirror(float reflectivity) {
        Surface surface;
        surface.specular = grey(reflectivity);
        surface.roughness = 0.0f;
        return surface;
    }

    /// Smooth glass of index 1.5 that reflects nothing diffusely: transparency t, or the
    /// Fresnel reflectance.
    static Surface glass(float transparency, bool isFresnel) {
        Surface surface;
        surface.specular = grey(1.0f);
        surface.roughness = 0.0f;
        surface.transparency = transparency;
        surface.refractiveIndex = 1.5f;
        surface.isFresnel = isFresnel;
        return surface;
    }

    /// A closed box, inside from (−2, 0, −2) to (2, 4, 2), whose six walls all reflect
    /// diffusely with `reflectivity` and emit `exitance`; the walls overlap at the edges, so
    /// that no ray leaves. Inside, every point sees M ÷ π ÷ (1 − ρ).
    static std::string furnace(float reflectivity, float exitance) {
        const std::vector<std::string> materials = {
            material("wall", diffuse(reflectivity, exitance))};
        std::vector<std::string> objects = {
            Scenes::block("slabY", Vector3f(4.4f, 0.2f, 4.4f), "wall"),
            Scenes::block("slabX", Vector3f(0.2f, 4.4f, 4.4f), "wall"),
            Scenes::block("slabZ", Vector3f(4.4f, 4.4f, 0.2f), "wall")};
        objects.push_back(Scenes::instance("root", {{"slabY", Vector3f(-2.2f, -0.2f, -2.2f)},
                                                    {"slabY", Vector3f(-2.2f, 4.0f, -2.2f)},
                                                    {"slabX", Vector3f(-2.2f, -0.2f, -2.2f)},
                                                    {"slabX", Vector3f(2.0f, -0.2f, -2.2f)},
                                                    {"slabZ", Vector3f(-2.2f, -0.2f, -2.2f)},
                                                    {"slabZ", Vector3f(-2.2f, -0.2f, 2.0f)}}));
        return Scenes::document(materials, objects);
    }

    /// A 1 × 1 emitter of exitance M, centred over the origin with its emitting face down at
    /// height `height`, over a 6 × 6 diffuse plane of reflectivity ρ with its top at y = 0.
    static std::string emitterOverPlane(float exitance, float reflectivity, float height) {
        const std::vector<std::string> materials = {material("lamp", emitter(exitance)),
                                                    material("plane", diffuse(reflectivity))};
        std::vector<std::string> objects = {
            Scenes::block("plane", Vector3f(6.0f, 0.1f, 6.0f), "plane"),
            Scenes::block("lamp", Vector3f(1.0f, emitterThickness, 1.0f), "lamp")};
        objects.push_back(Scenes::instance("root", {{"plane", Vector3f(-3.0f, -0.1f, -3.0f)},
                                                    {"lamp", Vector3f(-0.5f, height, -0.5f)}}));
        return Scenes::document(materials, objects);
    }

    /// As emitterOverPlane, with the plane an open 6 × 6 square of two triangles at y = 0 (a
    /// thin surface, of the large mesh kind, in the companion file `companionFile`, written
    /// from openSquare), wound so that its normal points down, away from the emitter.
    static std::string emitterOverOpenPlane(float exitance, float reflectivity, float height,
                                            const std::string& companionFile) {
        const std::vector<std::string> materials = {material("lamp", emitter(exitance)),
                                                    material("plane", diffuse(reflectivity))};
        std::vector<std::string> objects = {
            Scenes::object("ObjectMeshLarge", "plane",
                           Scenes::stringItem("companionFile", companionFile) +
                               Scenes::stringItem("materialRef", "plane")),
            Scenes::block("lamp", Vector3f(1.0f, emitterThickness, 1.0f), "lamp")};
        objects.push_back(Scenes::instance(
            "root", {{"plane", Vector3f()}, {"lamp", Vector3f(-0.5f, height, -0.5f)}}));
        return Scenes::document(materials, objects);
    }

    /// The open square of emitterOverOpenPlane: corners, and two triangles wound downward.
    static std::pair<std::vector<Vector3f>, std::vector<std::array<std::uint32_t, 3>>>
    openSquare() {
        return {
            {{-3.0f, 0.0f, -3.0f}, {3.0f, 0.0f, -3.0f}, {3.0f, 0.0f, 3.0f}, {-3.0f, 0.0f, 3.0f}},
            {{0, 1, 2}, {0, 2, 3}}};
    }

    /// The irradiance ÷ M that a 1 × 1 emitter facing down at `height`, centred over the
    /// origin, gives the point (x, 0, z) of a plane facing up: the form factor from a
    /// differential area to a parallel rectangle, summed over the four rectangles that have a
    /// corner above the point (signed where the point lies outside the square).
    static double squareFormFactor(double x, double z, double height) {
        const auto corner = [height](double a, double b) {
            // Rectangle a × b with one corner straight above the point.
            const double sa = a < 0.0 ? -1.0 : 1.0;
            const double sb = b < 0.0 ? -1.0 : 1.0;
            const double X = std::fabs(a) / height;
            const double Y = std::fabs(b) / height;
            const double rootX = std::sqrt(1.0 + X * X);
            const double rootY = std::sqrt(1.0 + Y * Y);
            return sa * sb * (X / rootX * std::atan(Y / rootX) + Y / rootY * std::atan(X / rootY)) /
                   (2.0 * pi);
        };
        return corner(0.5 - x, 0.5 - z) - corner(-0.5 - x, 0.5 - z) - corner(0.5 - x, -0.5 - z) +
               corner(-0.5 - x, -0.5 - z);
    }

    /// A 6 × 6 emitter of exitance M facing down at y = 1 over a 6 × 6 surface of the given
    /// kind (a mirror, or a thin slab of glass), whose top lies at y = 0.5 (the slab is
    /// `thickness` thick, the mirror a solid block). An eye below the surface or above it, at
    /// the origin, looks through or at it.
    static std::string emitterOverSurface(float exitance, const Surface& surface, float thickness) {
        const std::vector<std::string> materials = {material("lamp", emitter(exitance)),
                                                    material("surface", surface)};
        std::vector<std::string> objects = {
            Scenes::block("surface", Vector3f(6.0f, thickness, 6.0f), "surface"),
            Scenes::block("lamp", Vector3f(6.0f, emitterThickness, 6.0f), "lamp")};
        objects.push_back(
            Scenes::instance("root", {{"surface", Vector3f(-3.0f, 0.5f - thickness, -3.0f)},
                                      {"lamp", Vector3f(-3.0f, 1.0f, -3.0f)}}));
        return Scenes::document(materials, objects);
    }

    /// A 4 × 4 emitter of exitance M inside a 6 × 6 block of the given surface (glass) whose
    /// top lies at y = 0.5, `depth` below that top, emitting up and down. An eye above the
    /// block looks into it at the emitter: the light it sees was refracted into the block on
    /// the way (in the eye path's direction of travel).
    static std::string emitterInsideSurface(float exitance, const Surface& surface, float thickness,
                                            float depth) {
        const std::vector<std::string> materials = {material("lamp", emitter(exitance)),
                                                    material("surface", surface)};
        std::vector<std::string> objects = {
            Scenes::block("surface", Vector3f(6.0f, thickness, 6.0f), "surface"),
            Scenes::block("lamp", Vector3f(4.0f, emitterThickness, 4.0f), "lamp")};
        objects.push_back(Scenes::instance(
            "root", {{"surface", Vector3f(-3.0f, 0.5f - thickness, -3.0f)},
                     {"lamp", Vector3f(-2.0f, 0.5f - depth - emitterThickness, -2.0f)}}));
        return Scenes::document(materials, objects);
    }

    /// The unpolarised Fresnel reflectance of a smooth boundary from a medium of index 1 into
    /// one of index n, at `degrees` from the normal, in double.
    static double fresnelReflectance(double degrees, double n) {
        const double cosine = std::cos(degrees * pi / 180.0);
        const double sine = std::sin(degrees * pi / 180.0) / n;
        const double transmitted = std::sqrt(1.0 - sine * sine);
        const double s = (cosine - n * transmitted) / (cosine + n * transmitted);
        const double p = (n * cosine - transmitted) / (n * cosine + transmitted);
        return 0.5 * (s * s + p * p);
    }
};

}  // namespace lumicorder2::transport::test
