#include "interaction/BssdfWard.hpp"
#include "interaction/ChiSquare.hpp"
#include "interaction/UniformFloats.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace lumicorder2::interaction {
namespace {

using korvane::graphics::UnitVector3f;
using korvane::graphics::Vector3f;
using test::ChiSquare;
using test::UniformFloats;

constexpr double overallSignificance = 0.01;
constexpr double pi = 3.14159265358979323846;

// Cells over the hemisphere: equal steps of the local z (equal solid angle) times equal steps
// of the azimuth; both counts odd, so that no cell boundary lies on a symmetry of the lobes.
struct HemisphereGrid {
    int zCells;
    int phiCells;

    int count() const { return zCells * phiCells; }

    int cellOf(const Vector3f& local) const {
        const double z = local.getZ();
        double phi = std::atan2(local.getY(), local.getX());
        if (phi < 0.0) {
            phi += 2.0 * pi;
        }
        int i = static_cast<int>(z * zCells);
        int j = static_cast<int>(phi / (2.0 * pi) * phiCells);
        i = i < 0 ? 0 : (i >= zCells ? zCells - 1 : i);
        j = j < 0 ? 0 : (j >= phiCells ? phiCells - 1 : j);
        return i * phiCells + j;
    }
};

struct Frame {
    const char* name;
    UnitVector3f normal;
    UnitVector3f tangent;
};

const Frame frames[] = {{"z up", UnitVector3f::zAxis, UnitVector3f::xAxis},
                        {"tilted", UnitVector3f(1.0f, 2.0f, 3.0f), UnitVector3f::yAxis},
                        {"y down", UnitVector3f::yAxisNegative, UnitVector3f::zAxis}};

TEST(ChiSquare, PValuesMatchTabulatedQuantiles) {
    // Upper 1% points of the chi-square distribution for 1, 10 and 100 degrees of freedom.
    EXPECT_NEAR(0.01, ChiSquare::upperGamma(0.5, 0.5 * 6.6349), 1e-5);
    EXPECT_NEAR(0.01, ChiSquare::upperGamma(5.0, 0.5 * 23.2093), 1e-5);
    EXPECT_NEAR(0.01, ChiSquare::upperGamma(50.0, 0.5 * 135.807), 1e-5);
    EXPECT_NEAR(1.0 - std::pow(0.99, 1.0 / 3.0), ChiSquare::sidak(0.01, 3), 1e-15);
}

TEST(BssdfWardStatistical, DiffuseDirectionsAreUniformInSolidAngle) {
    const HemisphereGrid grid{11, 21};
    constexpr int samples = 200000;
    const double significance = ChiSquare::sidak(overallSignificance, std::size(frames));
    std::uint32_t seed = 1;
    for (const Frame& frame : frames) {
        SCOPED_TRACE(frame.name);
        BssdfWard ward;
        ward.setOrientation(frame.normal, frame.tangent);
        ward.setReflectivity(Light(0.5f, 0.4f, 0.3f), Light(0.1f, 0.1f, 0.1f), 0.2f, 0.2f);
        const UnitVector3f incoming = -ward.localToWorld(0.3f, -0.2f, 0.7f);
        UniformFloats random(seed++);
        std::vector<double> observed(grid.count(), 0.0);
        for (int n = 0; n < samples; ++n) {
            const float u1 = random.next();
            const float u2 = random.next();
            const Brdf::Sample sample =
                ward.sampleScattering(0, Brdf::RandomPair(u1, u2), incoming, 0.5f);
            ASSERT_GE(sample.direction.dot(ward.getNormal()), 0.0f);
            observed[grid.cellOf(ward.worldToLocal(sample.direction))] += 1.0;
        }
        const std::vector<double> expected(grid.count(),
                                           static_cast<double>(samples) / grid.count());
        const ChiSquare::Result result = ChiSquare::test(observed, expected);
        EXPECT_GT(result.pValue, significance) << result.message;
    }
}

TEST(BssdfWardStatistical, DiffuseDirectionsKeptByTheCosineFactorFollowTheCosineDistribution) {
    // A path continues from a diffuse bounce with the probability of the component's cosine
    // factor; the directions that continue are then distributed as cos θ / π.
    const HemisphereGrid grid{11, 21};
    constexpr int samples = 300000;
    const double significance = ChiSquare::sidak(overallSignificance, std::size(frames));
    std::uint32_t seed = 101;
    for (const Frame& frame : frames) {
        SCOPED_TRACE(frame.name);
        BssdfWard ward;
        ward.setOrientation(frame.normal, frame.tangent);
        ward.setReflectivity(Light(0.5f, 0.5f, 0.5f), Light::zero, 0.2f, 0.2f);
        const UnitVector3f incoming = -ward.localToWorld(-0.1f, 0.4f, 0.5f);
        UniformFloats random(seed++);
        std::vector<double> observed(grid.count(), 0.0);
        double kept = 0.0;
        for (int n = 0; n < samples; ++n) {
            const float u1 = random.next();
            const float u2 = random.next();
            const float test = random.next();
            const Brdf::Sample sample =
                ward.sampleScattering(0, Brdf::RandomPair(u1, u2), incoming, 0.5f);
            if (test < ward.getCosineFactor(0, sample.direction)) {
                observed[grid.cellOf(ward.worldToLocal(sample.direction))] += 1.0;
                kept += 1.0;
            }
        }
        std::vector<double> expected(grid.count());
        for (int i = 0; i < grid.zCells; ++i) {
            const double z0 = static_cast<double>(i) / grid.zCells;
            const double z1 = static_cast<double>(i + 1) / grid.zCells;
            for (int j = 0; j < grid.phiCells; ++j) {
                expected[i * grid.phiCells + j] = kept * (z1 * z1 - z0 * z0) / grid.phiCells;
            }
        }
        const ChiSquare::Result result = ChiSquare::test(observed, expected);
        EXPECT_GT(result.pValue, significance) << result.message;
    }
}

// The density of the half vectors that the Ward sampling draws, per solid angle, in the local
// frame (x along U, y along V, z along N): exp(−tan²θ (cos²φ / αu² + sin²φ / αv²)) /
// (π αu αv cos³θ) (Ward 1992; B. Walter, "Notes on the Ward BRDF", Cornell PCG-05-06, 2005).
double halfVectorDensity(double x, double y, double z, double alphaU, double alphaV) {
    if (z <= 0.0) {
        return 0.0;
    }
    const double a = x / alphaU;
    const double b = y / alphaV;
    return std::exp(-(a * a + b * b) / (z * z)) / (pi * alphaU * alphaV * z * z * z);
}

// The probability that the reflection of v about a drawn half vector lies behind the surface.
// For a fixed azimuth φ of the half vector, N·d = R cos(2θ − δ) with w = v·(cos φ, sin φ, 0),
// R = |(w, v_z)| and δ = atan2(w, v_z); so d lies behind exactly when θ > (π/2 + δ) / 2, and
// tan²θ · (cos²φ / αu² + sin²φ / αv²) is exponentially distributed given φ.
double probabilityBehind(const Vector3f& v, double alphaU, double alphaV) {
    constexpr int steps = 200000;
    double sum = 0.0;
    for (int k = 0; k < steps; ++k) {
        const double phi = (k + 0.5) * 2.0 * pi / steps;
        const double c = std::cos(phi);
        const double s = std::sin(phi);
        const double spread = c * c / (alphaU * alphaU) + s * s / (alphaV * alphaV);
        const double phiDensity = 1.0 / (2.0 * pi * alphaU * alphaV * spread);
        const double w = v.getX() * c + v.getY() * s;
        const double thetaBehind = 0.5 * (0.5 * pi + std::atan2(w, v.getZ()));
        const double t = std::tan(thetaBehind);
        const double behind = thetaBehind >= 0.5 * pi ? 0.0 : std::exp(-t * t * spread);
        sum += phiDensity * behind;
    }
    return sum * 2.0 * pi / steps;
}

TEST(BssdfWardStatistical, SpecularDirectionsFollowTheWardDensity) {
    // Outgoing directions d = 2(h·v)h − v have the density p_h(h) / (4 v·h) in front of the
    // surface; those behind it are laid into the tangent plane and counted in one extra cell.
    struct Case {
        const char* name;
        float roughnessU;
        float roughnessV;
        Vector3f v;  // local, toward where the light goes
    };

    const Case cases[] = {
        {"isotropic, normal incidence", 0.3f, 0.3f, Vector3f(0.0f, 0.0f, 1.0f)},
        {"isotropic, 60 degrees", 0.3f, 0.3f, Vector3f(0.8660254f, 0.0f, 0.5f)},
        {"anisotropic, normal incidence", 0.15f, 0.45f, Vector3f(0.0f, 0.0f, 1.0f)},
        {"anisotropic, 60 degrees", 0.15f, 0.45f, Vector3f(0.75f, 0.4330127f, 0.5f)},
        {"anisotropic across, 75 degrees", 0.5f, 0.1f, Vector3f(-0.2588190f, 0.9330127f, 0.25f)}};
    const HemisphereGrid grid{15, 31};
    const int behindCell = grid.count();
    constexpr int samples = 400000;
    constexpr int substeps = 16;
    // Directions laid into the tangent plane keep a local z of a few rounding errors.
    constexpr float planeTolerance = 1e-5f;
    const double significance = ChiSquare::sidak(overallSignificance, std::size(cases));
    std::uint32_t seed = 1001;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        BssdfWard ward;
        ward.setOrientation(UnitVector3f(1.0f, 2.0f, 3.0f), UnitVector3f::yAxis);
        ward.setReflectivity(Light::zero, Light(0.5f, 0.5f, 0.5f), k.roughnessU, k.roughnessV);
        const UnitVector3f v = ward.localToWorld(k.v.getX(), k.v.getY(), k.v.getZ());
        const Vector3f localV = ward.worldToLocal(v);

        UniformFloats random(seed++);
        std::vector<double> observed(grid.count() + 1, 0.0);
        for (int n = 0; n < samples; ++n) {
            const float u1 = random.next();
            const float u2 = random.next();
            const Brdf::Sample sample =
                ward.sampleScattering(1, Brdf::RandomPair(u1, u2), -v, 0.5f);
            const Vector3f local = ward.worldToLocal(sample.direction);
            ASSERT_GE(local.getZ(), -planeTolerance);
            observed[local.getZ() < planeTolerance ? behindCell : grid.cellOf(local)] += 1.0;
        }

        const double alphaU = k.roughnessU;
        const double alphaV = k.roughnessV;
        std::vector<double> expected(grid.count() + 1, 0.0);
        double total = 0.0;
        for (int i = 0; i < grid.zCells; ++i) {
            for (int j = 0; j < grid.phiCells; ++j) {
                double sum = 0.0;
                for (int si = 0; si < substeps; ++si) {
                    const double z = (i + (si + 0.5) / substeps) / grid.zCells;
                    const double planar = std::sqrt(1.0 - z * z);
                    for (int sj = 0; sj < substeps; ++sj) {
                        const double phi = (j + (sj + 0.5) / substeps) * 2.0 * pi / grid.phiCells;
                        const double dx = planar * std::cos(phi);
                        const double dy = planar * std::sin(phi);
                        double hx = localV.getX() + dx;
                        double hy = localV.getY() + dy;
                        double hz = localV.getZ() + z;
                        const double length = std::sqrt(hx * hx + hy * hy + hz * hz);
                        hx /= length;
                        hy /= length;
                        hz /= length;
                        const double vh =
                            localV.getX() * hx + localV.getY() * hy + localV.getZ() * hz;
                        sum += halfVectorDensity(hx, hy, hz, alphaU, alphaV) / (4.0 * vh);
                    }
                }
                // dω = dz dφ.
                const double area = (1.0 / grid.zCells) * (2.0 * pi / grid.phiCells);
                const double p = sum / (substeps * substeps) * area;
                expected[i * grid.phiCells + j] = p * samples;
                total += p;
            }
        }
        const double behind = probabilityBehind(localV, alphaU, alphaV);
        expected[behindCell] = behind * samples;
        // The numerical integration of the test itself must be far more accurate than the
        // sampling noise (1 / sqrt(samples) ≈ 1.6e-3).
        ASSERT_NEAR(1.0, total + behind, 2e-4);
        const ChiSquare::Result result = ChiSquare::test(observed, expected);
        EXPECT_GT(result.pValue, significance) << result.message;
    }
}

}  // namespace
}  // namespace lumicorder2::interaction
