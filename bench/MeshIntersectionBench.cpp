// Rays per second through a mesh of about 65 000 triangles: the bounding volume hierarchy
// against the linear scan it must agree with, and the memory the hierarchy adds.

#include "graphics/UnitVector3f.hpp"
#include "graphics/Vector3f.hpp"
#include "modelling/Intersection.hpp"
#include "modelling/Mesh.hpp"
#include "modelling/ObjectRenderableId.hpp"
#include "modelling/Ray.hpp"
#include "modelling/TriangleImplicit.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <random>
#include <vector>

namespace {

using korvane::graphics::UnitVector3f;
using korvane::graphics::Vector3f;
using lumicorder2::modelling::Intersection;
using lumicorder2::modelling::Mesh;
using lumicorder2::modelling::ObjectRenderableId;
using lumicorder2::modelling::Ray;
using lumicorder2::modelling::TriangleImplicit;

constexpr int rings = 128;
constexpr int segments = 255;

/// A closed bumpy sphere: 128 rings of 255 vertices and two poles, 65 280 triangles, its
/// radius varied by 1 + 0.15·sin(5θ)·cos(7φ) so that it has concave parts.
const Mesh& benchMesh() {
    static const Mesh mesh = [] {
        const double pi = 3.14159265358979323846;
        std::vector<Vector3f> positions;
        std::vector<TriangleImplicit> triangles;
        const auto point = [&](double theta, double phi) {
            const double r = 1.0 + 0.15 * std::sin(5.0 * theta) * std::cos(7.0 * phi);
            return Vector3f(static_cast<float>(r * std::sin(theta) * std::cos(phi)),
                            static_cast<float>(r * std::sin(theta) * std::sin(phi)),
                            static_cast<float>(r * std::cos(theta)));
        };
        positions.push_back(point(0.0, 0.0));
        for (int i = 1; i <= rings; ++i) {
            for (int j = 0; j < segments; ++j) {
                positions.push_back(point(pi * i / (rings + 1), 2.0 * pi * j / segments));
            }
        }
        positions.push_back(point(pi, 0.0));
        const int south = 1 + rings * segments;
        const auto at = [](int ring, int segment) {
            return 1 + (ring - 1) * segments + segment % segments;
        };
        for (int j = 0; j < segments; ++j) {
            triangles.emplace_back(0, at(1, j), at(1, j + 1), true);
        }
        for (int i = 1; i < rings; ++i) {
            for (int j = 0; j < segments; ++j) {
                triangles.emplace_back(at(i, j), at(i + 1, j), at(i + 1, j + 1), true);
                triangles.emplace_back(at(i, j), at(i + 1, j + 1), at(i, j + 1), true);
            }
        }
        for (int j = 0; j < segments; ++j) {
            triangles.emplace_back(south, at(rings, j + 1), at(rings, j), true);
        }
        Mesh built;
        built.set(positions, triangles);
        return built;
    }();
    return mesh;
}

/// Rays from a sphere of radius 3 toward random points within radius 1.2 of the centre: most
/// hit, some pass the silhouette.
const std::vector<Ray>& benchRays() {
    static const std::vector<Ray> rays = [] {
        std::mt19937 random(99);
        std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
        const auto inBall = [&]() {
            while (true) {
                const Vector3f v(uniform(random), uniform(random), uniform(random));
                if (v.length() <= 1.0f && v.length() > 0.01f) {
                    return v;
                }
            }
        };
        std::vector<Ray> made;
        for (int i = 0; i < 4096; ++i) {
            Vector3f origin = inBall();
            origin.normalise();
            origin *= 3.0f;
            const Vector3f target = inBall() * 1.2f;
            made.emplace_back(origin, UnitVector3f(target - origin));
        }
        return made;
    }();
    return rays;
}

template <bool isHierarchy>
void intersectRays(benchmark::State& state) {
    const Mesh& mesh = benchMesh();
    const std::vector<Ray>& rays = benchRays();
    const ObjectRenderableId id;
    std::size_t next = 0;
    std::int64_t hits = 0;
    for (auto _ : state) {
        const Ray& ray = rays[next];
        next = (next + 1) % rays.size();
        Intersection intersection;
        float distance = 0.0f;
        const bool isHit = isHierarchy ? mesh.intersect(id, ray, intersection, distance)
                                       : mesh.intersectLinear(id, ray, intersection, distance);
        hits += isHit ? 1 : 0;
        benchmark::DoNotOptimize(intersection);
        benchmark::DoNotOptimize(distance);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["rays_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["hit_fraction"] =
        static_cast<double>(hits) /
        static_cast<double>(std::max<std::int64_t>(1, state.iterations()));
    state.counters["triangles"] = mesh.getTriangleCount();
    state.counters["bvh_bytes_per_triangle"] =
        static_cast<double>(mesh.getBvh().getByteSize()) / mesh.getTriangleCount();
}

void BM_MeshIntersectBvh(benchmark::State& state) {
    intersectRays<true>(state);
}

void BM_MeshIntersectLinear(benchmark::State& state) {
    intersectRays<false>(state);
}

BENCHMARK(BM_MeshIntersectBvh);
BENCHMARK(BM_MeshIntersectLinear);

/// Building the mesh (checks, orientation, normals, packing and the hierarchy).
void BM_MeshBuild(benchmark::State& state) {
    const Mesh& mesh = benchMesh();
    std::vector<Vector3f> positions;
    mesh.getPositions(positions);
    std::vector<TriangleImplicit> triangles;
    for (int i = 0; i < mesh.getTriangleCount(); ++i) {
        triangles.push_back(mesh.getTriangle(i));
    }
    for (auto _ : state) {
        Mesh built;
        built.set(positions, triangles);
        benchmark::DoNotOptimize(built);
    }
}

BENCHMARK(BM_MeshBuild)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (benchMesh().getTriangleCount() != 2 * rings * segments) {
        std::cerr << "the benchmark mesh was not built\n";
        return EXIT_FAILURE;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return EXIT_FAILURE;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return EXIT_SUCCESS;
}
