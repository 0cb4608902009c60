// Rays per second through a closed mesh of 65 280 triangles, single thread: the mesh's own
// hierarchy, the linear scan it must agree with, and Embree 3 (its default BVH, single-ray
// rtcIntersect1) on the same triangles and rays, for incoherent rays and for camera rays. After
// the runs it prints one table with the rays per second of ours and of Embree and their ratio
// against the targets (0.5 on incoherent rays, 0.6 on camera rays), and the bytes per triangle
// the hierarchy adds to the mesh.

#include "graphics/UnitVector3f.hpp"
#include "graphics/Vector3f.hpp"
#include "modelling/Intersection.hpp"
#include "modelling/Mesh.hpp"
#include "modelling/ObjectMesh.hpp"
#include "modelling/ObjectRenderableId.hpp"
#include "modelling/Ray.hpp"
#include "modelling/Scene.hpp"
#include "modelling/TriangleImplicit.hpp"

#include <benchmark/benchmark.h>
#include <embree3/rtcore.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using korvane::graphics::UnitVector3f;
using korvane::graphics::Vector3f;
using lumicorder2::modelling::Intersection;
using lumicorder2::modelling::Mesh;
using lumicorder2::modelling::ObjectMesh;
using lumicorder2::modelling::ObjectRenderableId;
using lumicorder2::modelling::Ray;
using lumicorder2::modelling::Scene;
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

/// Incoherent rays: from a sphere of radius 3 toward random points within radius 1.2 of the
/// centre; most hit, some pass the silhouette.
const std::vector<Ray>& incoherentRays() {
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

/// Camera rays: a pinhole 3 units from the centre, 40° field of view, 256 × 256 pixels in
/// scanline order, so that neighbouring rays take nearly the same path through the hierarchy.
const std::vector<Ray>& cameraRays() {
    static const std::vector<Ray> rays = [] {
        constexpr int resolution = 256;
        const Vector3f eye(0.4f, -3.0f, 0.5f);
        UnitVector3f forward(Vector3f::zero - eye);
        UnitVector3f right;
        right.setCross(forward, Vector3f(0.0f, 0.0f, 1.0f));
        UnitVector3f up;
        up.setCross(right, forward);
        const float halfWidth = std::tan(20.0f * 3.14159265f / 180.0f);
        std::vector<Ray> made;
        made.reserve(resolution * resolution);
        for (int y = 0; y < resolution; ++y) {
            for (int x = 0; x < resolution; ++x) {
                const float sx = ((x + 0.5f) / resolution * 2.0f - 1.0f) * halfWidth;
                const float sy = (1.0f - (y + 0.5f) / resolution * 2.0f) * halfWidth;
                made.emplace_back(eye, UnitVector3f(Vector3f(forward) + Vector3f(right) * sx +
                                                    Vector3f(up) * sy));
            }
        }
        return made;
    }();
    return rays;
}

const std::vector<Ray>& raysOf(int kind) {
    return kind == 0 ? incoherentRays() : cameraRays();
}

const char* kindName(int kind) {
    return kind == 0 ? "incoherent" : "camera";
}

/// The identity of a real placed object, so that the rays (whose origin identity is empty, as a
/// camera ray's) take the path of ordinary hits rather than of hits on the surface they leave.
const ObjectRenderableId& objectId() {
    static Scene scene;
    static const ObjectMesh object(&scene);
    static const ObjectRenderableId id(&object);
    return id;
}

/// The same unpacked triangles in an Embree scene with its default build settings.
class EmbreeScene {
public:
    EmbreeScene() {
        device_ = rtcNewDevice(nullptr);
        if (device_ == nullptr) {
            std::cerr << "Embree: no device\n";
            std::exit(EXIT_FAILURE);
        }
        scene_ = rtcNewScene(device_);
        RTCGeometry geometry = rtcNewGeometry(device_, RTC_GEOMETRY_TYPE_TRIANGLE);
        const Mesh& mesh = benchMesh();
        std::vector<Vector3f> positions;
        mesh.getPositions(positions);
        auto* vertices = static_cast<float*>(
            rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3,
                                    3 * sizeof(float), positions.size()));
        for (std::size_t i = 0; i < positions.size(); ++i) {
            vertices[3 * i] = positions[i].getX();
            vertices[3 * i + 1] = positions[i].getY();
            vertices[3 * i + 2] = positions[i].getZ();
        }
        auto* indices = static_cast<unsigned*>(rtcSetNewGeometryBuffer(
            geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 3 * sizeof(unsigned),
            static_cast<std::size_t>(mesh.getTriangleCount())));
        for (int t = 0; t < mesh.getTriangleCount(); ++t) {
            for (int corner = 0; corner < 3; ++corner) {
                indices[3 * t + corner] =
                    static_cast<unsigned>(mesh.getTriangle(t).getVertexIndex(corner));
            }
        }
        rtcCommitGeometry(geometry);
        rtcAttachGeometry(scene_, geometry);
        rtcReleaseGeometry(geometry);
        rtcCommitScene(scene_);
    }

    EmbreeScene(const EmbreeScene&) = delete;
    EmbreeScene& operator=(const EmbreeScene&) = delete;

    ~EmbreeScene() {
        rtcReleaseScene(scene_);
        rtcReleaseDevice(device_);
    }

    bool intersect(const Ray& ray, float& distance) const {
        RTCIntersectContext context;
        rtcInitIntersectContext(&context);
        RTCRayHit hit{};
        hit.ray.org_x = ray.getOrigin().getX();
        hit.ray.org_y = ray.getOrigin().getY();
        hit.ray.org_z = ray.getOrigin().getZ();
        hit.ray.dir_x = ray.getDirection().getX();
        hit.ray.dir_y = ray.getDirection().getY();
        hit.ray.dir_z = ray.getDirection().getZ();
        hit.ray.tnear = 0.0f;
        hit.ray.tfar = std::numeric_limits<float>::infinity();
        hit.ray.mask = 0xFFFFFFFFu;
        hit.hit.geomID = RTC_INVALID_GEOMETRY_ID;
        rtcIntersect1(scene_, &context, &hit);
        distance = hit.ray.tfar;
        return hit.hit.geomID != RTC_INVALID_GEOMETRY_ID;
    }

private:
    RTCDevice device_ = nullptr;
    RTCScene scene_ = nullptr;
};

const EmbreeScene& embreeScene() {
    static const EmbreeScene scene;
    return scene;
}

/// Rays per second by benchmark name, for the closing table: of each repetition and, with
/// repetitions, their median (on a shared machine single runs are noisy).
struct Rates {
    std::vector<double> runs;
    double median = 0.0;
    bool hasMedian = false;

    double get() const {
        if (hasMedian || runs.empty()) {
            return median;
        }
        std::vector<double> sorted = runs;
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() / 2];
    }
};

std::map<std::string, Rates>& raysPerSecond() {
    static std::map<std::string, Rates> rates;
    return rates;
}

void countRays(benchmark::State& state, std::int64_t hits) {
    state.SetItemsProcessed(state.iterations());
    state.counters["rays_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["hit_fraction"] =
        static_cast<double>(hits) /
        static_cast<double>(std::max<std::int64_t>(1, state.iterations()));
}

/// kind 0: incoherent rays, 1: camera rays; engine 0: the hierarchy, 1: the linear scan.
template <int engine>
void intersectMesh(benchmark::State& state) {
    const Mesh& mesh = benchMesh();
    const std::vector<Ray>& rays = raysOf(static_cast<int>(state.range(0)));
    const ObjectRenderableId& id = objectId();
    std::size_t next = 0;
    std::int64_t hits = 0;
    for (auto _ : state) {
        const Ray& ray = rays[next];
        next = next + 1 == rays.size() ? 0 : next + 1;
        Intersection intersection;
        float distance = 0.0f;
        const bool isHit = engine == 0 ? mesh.intersect(id, ray, intersection, distance)
                                       : mesh.intersectLinear(id, ray, intersection, distance);
        hits += isHit ? 1 : 0;
        benchmark::DoNotOptimize(intersection);
        benchmark::DoNotOptimize(distance);
    }
    countRays(state, hits);
    state.counters["bytes_per_triangle"] =
        static_cast<double>(mesh.getBvh().getByteSize()) / mesh.getTriangleCount();
}

void BM_MeshIntersectOurs(benchmark::State& state) {
    intersectMesh<0>(state);
}

void BM_MeshIntersectLinear(benchmark::State& state) {
    intersectMesh<1>(state);
}

void BM_MeshIntersectEmbree(benchmark::State& state) {
    const EmbreeScene& scene = embreeScene();
    const std::vector<Ray>& rays = raysOf(static_cast<int>(state.range(0)));
    std::size_t next = 0;
    std::int64_t hits = 0;
    for (auto _ : state) {
        const Ray& ray = rays[next];
        next = next + 1 == rays.size() ? 0 : next + 1;
        float distance = 0.0f;
        hits += scene.intersect(ray, distance) ? 1 : 0;
        benchmark::DoNotOptimize(distance);
    }
    countRays(state, hits);
}

/// Every ray of a kind once per iteration through the hierarchy: the same work in every run
/// whatever the iteration count, for instruction counts per ray under callgrind.
void BM_MeshIntersectOursAll(benchmark::State& state) {
    const Mesh& mesh = benchMesh();
    const std::vector<Ray>& rays = raysOf(static_cast<int>(state.range(0)));
    const ObjectRenderableId& id = objectId();
    for (auto _ : state) {
        for (const Ray& ray : rays) {
            Intersection intersection;
            float distance = 0.0f;
            benchmark::DoNotOptimize(mesh.intersect(id, ray, intersection, distance));
            benchmark::DoNotOptimize(distance);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(rays.size()));
}

BENCHMARK(BM_MeshIntersectOurs)->Arg(0)->Arg(1);
BENCHMARK(BM_MeshIntersectOursAll)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeshIntersectEmbree)->Arg(0)->Arg(1);
BENCHMARK(BM_MeshIntersectLinear)->Arg(0);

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

/// The console output, plus each repetition's rays per second kept for the closing table
/// (whether or not the repetitions themselves are displayed).
class RateKeepingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const auto counter = run.counters.find("rays_per_second");
            if (counter == run.counters.end()) {
                continue;
            }
            Rates& rates = raysPerSecond()[run.run_name.function_name + "/" + run.run_name.args];
            if (run.run_type == Run::RT_Iteration) {
                rates.runs.push_back(counter->second.value);
            } else if (run.aggregate_name == "median") {
                rates.median = counter->second.value;
                rates.hasMedian = true;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

/// Ours against Embree per kind of ray; false when a run is missing (filtered out).
void printComparison() {
    const double targets[2] = {0.5, 0.6};
    std::printf("\n%-12s %16s %16s %8s %8s\n", "rays", "ours Mrays/s", "Embree Mrays/s", "ratio",
                "target");
    for (int kind = 0; kind < 2; ++kind) {
        const std::string suffix = "/" + std::to_string(kind);
        const auto ours = raysPerSecond().find("BM_MeshIntersectOurs" + suffix);
        const auto embree = raysPerSecond().find("BM_MeshIntersectEmbree" + suffix);
        if (ours == raysPerSecond().end() || embree == raysPerSecond().end()) {
            continue;
        }
        const double oursRate = ours->second.get();
        const double embreeRate = embree->second.get();
        std::printf("%-12s %16.3f %16.3f %8.3f %8.2f\n", kindName(kind), oursRate * 1e-6,
                    embreeRate * 1e-6, oursRate / embreeRate, targets[kind]);
    }
    const Mesh& mesh = benchMesh();
    const auto& bvh = mesh.getBvh();
    std::printf(
        "hierarchy: %.1f bytes per triangle (%d triangles); boxes grown by %.3g per unit "
        "distance + %.3g, leaves met steeply by %.3g + %.3g\n",
        static_cast<double>(bvh.getByteSize()) / mesh.getTriangleCount(), mesh.getTriangleCount(),
        static_cast<double>(bvh.getSpread()), static_cast<double>(bvh.getWidening()),
        static_cast<double>(bvh.getFineSpread()), static_cast<double>(bvh.getFineWidening()));
}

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
    RateKeepingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printComparison();
    benchmark::Shutdown();
    return EXIT_SUCCESS;
}
