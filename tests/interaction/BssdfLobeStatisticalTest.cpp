#include "interaction/BssdfWard.hpp"
#include "interaction/ChiSquare.hpp"
#include "interaction/UniformFloats.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

// The scattering of a surface alone, against the properties every estimator relies on: light
// arriving from one direction is scattered into all directions with at most the surface's
// reflectivity (all of it for a lossless diffuse surface); radiance gathered toward one
// direction from all directions weighs at most the reflectivity too, except where it leaves a
// denser medium, whose radiance it gains (the adjoint's bound); and the directions the surface
// samples follow the lobe it samples by.

namespace lumicorder2::interaction {
namespace {

using korvane::graphics::UnitVector3f;
using korvane::graphics::Vector3f;
using test::ChiSquare;
using test::UniformFloats;

constexpr double pi = 3.14159265358979323846;

struct Surface {
    const char* name;
    float diffuse;
    float specular;
    float roughnessU;
    float roughnessV;
    float transparency;
    float insideIndex;
    bool isFresnel;
    float degrees;  // of the incoming light from the normal
    bool isInside;  // the light arrives from behind the surface
};

BssdfWard makeSurface(const Surface& s) {
    BssdfWard ward;
    ward.setOrientation(UnitVector3f(1.0f, 2.0f, 3.0f), UnitVector3f::yAxis);
    ward.setRefraction(1.0f, s.insideIndex, s.transparency);
    ward.setFresnel(s.isFresnel);
    ward.setReflectivity(Light(s.diffuse, s.diffuse, s.diffuse),
                         Light(s.specular, s.specular, s.specular), s.roughnessU, s.roughnessV);
    return ward;
}

UnitVector3f incomingOf(const BssdfWard& ward, const Surface& s) {
    const float radians = s.degrees * 0.017453292f;
    const float z = s.isInside ? std::cos(radians) : -std::cos(radians);
    return ward.localToWorld(std::sin(radians) * 0.6f, std::sin(radians) * 0.8f, z);
}

/// The mean over the three colour components of Σ_i ρ w_i × lobe(i) × k_i(`cosineAt`): the
/// components' values (sampled or scattered) times their cosine factors.
template <typename Lobe>
double scattered(const BssdfWard& ward, const UnitVector3f& cosineAt, const Lobe& lobe) {
    const Brdf::Components components = ward.getComponents();
    double sum = 0.0;
    for (int i = 0; i < components.count; ++i) {
        sum += lobe(i).mean() * components.weights[static_cast<std::size_t>(i)] *
               ward.getCosineFactor(i, cosineAt);
    }
    return sum * ward.getReflectivity();
}

/// ∫ value(ω) dω over the sphere by Monte Carlo, stratified in z and azimuth, with the
/// standard error of the stratified mean estimated from pairs of neighbouring cells.
template <typename Value>
std::pair<double, double> overTheSphere(const BssdfWard& ward, UniformFloats& random,
                                        const Value& value) {
    constexpr int zCells = 200;
    constexpr int phiCells = 400;
    double sum = 0.0;
    double pairVariance = 0.0;
    double previous = 0.0;
    for (int i = 0; i < zCells; ++i) {
        for (int j = 0; j < phiCells; ++j) {
            const double z = -1.0 + 2.0 * (i + random.next()) / zCells;
            const double phi = 2.0 * pi * (j + random.next()) / phiCells;
            const double planar = std::sqrt(std::fmax(0.0, 1.0 - z * z));
            const UnitVector3f direction = ward.localToWorld(
                static_cast<float>(planar * std::cos(phi)),
                static_cast<float>(planar * std::sin(phi)), static_cast<float>(z));
            const double v = value(direction);
            sum += v;
            if (j % 2 == 1) {
                pairVariance += 0.5 * (v - previous) * (v - previous);
            }
            previous = v;
        }
    }
    const double cellArea = 4.0 * pi / (static_cast<double>(zCells) * phiCells);
    return {sum * cellArea, std::sqrt(pairVariance) * cellArea};
}

TEST(BssdfLobeStatistical, ScatteredLightIsAtMostTheReflectivityAndAllOfItWhenDiffuse) {
    // Power arriving along one direction goes on as the sampler draws it (photon paths): its
    // sampled lobes, ∫ ρ Σ w_i ŝ_i k_i dω_o, send on at most the reflectivity (within four
    // standard errors), all of it for a lossless diffuse surface. Radiance gathered toward the
    // direction the light came from, ∫ f(ω_l → ω_e) |cos θ_l| dω_l (the scattering times its
    // cosine factor at ω_l), is the mean weight of the eye path that follows it, the adjoint:
    // at most the reflectivity where light stays in its medium, but (n_e ÷ n_l)² of the
    // transmitted share where it crosses from a medium of index n_l into the eye's, n_e (2.25
    // leaving glass, 1 ÷ 2.25 entering it), as radiance changes under refraction and power
    // does not. A white surface keeps its reflectivity just below 1.
    const Surface cases[] = {
        {"white diffuse", 1.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, false, 30.0f, false},
        {"grey diffuse, grazing", 0.5f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, false, 85.0f, false},
        {"diffuse, transmitting at equal indices", 0.8f, 0.0f, 1.0f, 1.0f, 0.4f, 1.0f, false, 50.0f,
         false},
        {"glossy, normal incidence", 0.2f, 0.7f, 0.3f, 0.3f, 0.0f, 1.0f, false, 0.0f, false},
        {"glossy, 60 degrees", 0.2f, 0.7f, 0.3f, 0.3f, 0.0f, 1.0f, false, 60.0f, false},
        {"anisotropic, 45 degrees", 0.0f, 0.9f, 0.15f, 0.45f, 0.0f, 1.0f, false, 45.0f, false},
        {"rough glass into it", 0.0f, 1.0f, 0.3f, 0.3f, 0.9f, 1.5f, false, 30.0f, false},
        {"rough glass out of it", 0.0f, 1.0f, 0.3f, 0.3f, 0.9f, 1.5f, false, 20.0f, true},
        {"rough Fresnel glass into it", 0.0f, 1.0f, 0.3f, 0.3f, 0.9f, 1.5f, true, 45.0f, false},
        {"rough Fresnel glass out of it", 0.0f, 1.0f, 0.3f, 0.3f, 0.9f, 1.5f, true, 30.0f, true}};
    std::uint32_t seed = 7;
    for (const Surface& s : cases) {
        SCOPED_TRACE(s.name);
        const BssdfWard ward = makeSurface(s);
        const UnitVector3f incoming = incomingOf(ward, s);
        const double reflectivity = ward.getReflectivity();
        UniformFloats random(seed++);
        const auto [power, powerError] = overTheSphere(ward, random, [&](const UnitVector3f& o) {
            return scattered(ward, o,
                             [&](int i) { return ward.getSampledScattering(i, incoming, o); });
        });
        const UnitVector3f eye = -incoming;
        const auto [gathered, gatheredError] =
            overTheSphere(ward, random, [&](const UnitVector3f& l) {
                return scattered(ward, l, [&](int i) { return ward.getScattering(i, -l, eye); });
            });
        // The eye lies where the light came from: outside, or inside the glass.
        const double ratio = s.isInside ? s.insideIndex : 1.0 / s.insideIndex;
        const double crossing = s.isFresnel ? std::fmax(1.0, ratio * ratio)
                                            : 1.0 - s.transparency * (1.0 - ratio * ratio);
        if (s.specular == 0.0f) {
            EXPECT_NEAR(reflectivity, power, 4.0 * powerError + 1e-5) << "error " << powerError;
            EXPECT_NEAR(reflectivity, gathered, 4.0 * gatheredError + 1e-5)
                << "error " << gatheredError;
        } else {
            EXPECT_LE(power, reflectivity + 4.0 * powerError) << "error " << powerError;
            EXPECT_LE(gathered, reflectivity * crossing + 4.0 * gatheredError)
                << "error " << gatheredError;
        }
        // Lobe directions carried into glass crowd toward the critical angle, where the sampled
        // density has an integrable peak that the cells resolve less well.
        EXPECT_LT(powerError, 5e-3);
        EXPECT_LT(gatheredError, 2e-3);
    }
}

// Cells over the sphere: equal steps of the local z (equal solid angle) times equal steps of
// the azimuth, and one more cell for the sampled directions that no cell can hold (laid into
// the tangent plane).
struct SphereGrid {
    int zCells;
    int phiCells;

    int count() const { return zCells * phiCells + 1; }

    int rest() const { return zCells * phiCells; }

    int cellOf(const Vector3f& local) const {
        double phi = std::atan2(local.getY(), local.getX());
        if (phi < 0.0) {
            phi += 2.0 * pi;
        }
        int i = static_cast<int>((local.getZ() + 1.0) * 0.5 * zCells);
        int j = static_cast<int>(phi / (2.0 * pi) * phiCells);
        i = i < 0 ? 0 : (i >= zCells ? zCells - 1 : i);
        j = j < 0 ? 0 : (j >= phiCells ? phiCells - 1 : j);
        return i * phiCells + j;
    }
};

TEST(BssdfLobeStatistical, SampledDirectionsFollowTheEvaluatedLobe) {
    // The sampler weights a direction of component i by the lobe's colour alone, so the
    // directions it draws (those of the diffuse lobe kept with the probability of its cosine
    // factor, as a path does) must be distributed as ŝ_i k_i ÷ colour_i, the sampled lobe the
    // surface evaluates. (Into glass the sampled density peaks at the critical angle, where
    // cells cannot resolve it; Bssdf tests the packing there about the transmitted peak.) Expected
    // counts integrate that lobe over each cell; what it leaves of 1 is expected in the rest cell.
    struct Case {
        Surface surface;
        int component;
    };

    const Case cases[] = {
        {{"diffuse", 0.6f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, false, 40.0f, false}, 0},
        {{"diffuse, transmitting at equal indices", 0.6f, 0.0f, 1.0f, 1.0f, 0.3f, 1.0f, false,
          60.0f, false},
         0},
        {{"diffuse from behind, transmitting", 0.6f, 0.0f, 1.0f, 1.0f, 0.3f, 1.0f, false, 20.0f,
          true},
         0},
        {{"Ward, normal incidence", 0.0f, 0.6f, 0.3f, 0.3f, 0.0f, 1.0f, false, 0.0f, false}, 1},
        {{"Ward, 60 degrees", 0.0f, 0.6f, 0.3f, 0.3f, 0.0f, 1.0f, false, 60.0f, false}, 1},
        {{"Ward anisotropic, 45 degrees", 0.0f, 0.6f, 0.15f, 0.45f, 0.0f, 1.0f, false, 45.0f,
          false},
         1},
        {{"rough glass out of it", 0.0f, 0.9f, 0.3f, 0.3f, 0.8f, 1.5f, false, 20.0f, true}, 1},
        {{"rough Fresnel glass out of it", 0.0f, 0.9f, 0.2f, 0.2f, 0.8f, 1.5f, true, 25.0f, true},
         1}};
    const SphereGrid grid{20, 31};
    constexpr int samples = 200000;
    constexpr int substeps = 12;
    const double significance = ChiSquare::sidak(0.01, std::size(cases));
    std::uint32_t seed = 501;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.surface.name);
        const BssdfWard ward = makeSurface(c.surface);
        const UnitVector3f incoming = incomingOf(ward, c.surface);
        UniformFloats random(seed++);
        std::vector<double> observed(grid.count(), 0.0);
        double kept = 0.0;
        for (int n = 0; n < samples; ++n) {
            const Brdf::RandomPair pair(random.next(), random.next());
            const Brdf::Sample sample =
                ward.sampleScattering(c.component, pair, incoming, random.next());
            if (random.next() >= ward.getCosineFactor(c.component, sample.direction)) {
                continue;
            }
            const Vector3f local = ward.worldToLocal(sample.direction);
            const bool isInPlane = std::fabs(local.getZ()) < 1e-5f;
            observed[isInPlane ? grid.rest() : grid.cellOf(local)] += 1.0;
            kept += 1.0;
        }
        std::vector<double> expected(grid.count(), 0.0);
        double total = 0.0;
        for (int i = 0; i < grid.zCells; ++i) {
            for (int j = 0; j < grid.phiCells; ++j) {
                double sum = 0.0;
                for (int si = 0; si < substeps; ++si) {
                    const double z = -1.0 + 2.0 * (i + (si + 0.5) / substeps) / grid.zCells;
                    const double planar = std::sqrt(1.0 - z * z);
                    for (int sj = 0; sj < substeps; ++sj) {
                        const double phi = (j + (sj + 0.5) / substeps) * 2.0 * pi / grid.phiCells;
                        const UnitVector3f outgoing = ward.localToWorld(
                            static_cast<float>(planar * std::cos(phi)),
                            static_cast<float>(planar * std::sin(phi)), static_cast<float>(z));
                        // Grey surfaces: every lobe's colour is 1.
                        sum += ward.getSampledScattering(c.component, incoming, outgoing).mean() *
                               ward.getCosineFactor(c.component, outgoing);
                    }
                }
                const double area = (2.0 / grid.zCells) * (2.0 * pi / grid.phiCells);
                const double p = sum / (substeps * substeps) * area;
                expected[static_cast<std::size_t>(i * grid.phiCells + j)] = p * kept;
                total += p;
            }
        }
        expected[static_cast<std::size_t>(grid.rest())] = std::fmax(0.0, 1.0 - total) * kept;
        const ChiSquare::Result result = ChiSquare::test(observed, expected);
        // The diffuse lobe holds all its light in front of the surface (or, transmitting,
        // behind it); the specular one leaves what it samples behind the surface to the rest.
        if (c.component == Brdf::diffuseComponent) {
            EXPECT_NEAR(1.0, total, 2e-3);
        }
        EXPECT_GT(result.pValue, significance) << result.message;
    }
}

}  // namespace
}  // namespace lumicorder2::interaction
