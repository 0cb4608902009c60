#pragma once

#include "interaction/SurfacePoint.hpp"
#include "interaction/SurfaceTestObject.hpp"
#include "modelling/Ray.hpp"

#include <gtest/gtest.h>

#include <cstdint>

namespace lumicorder2::interaction::test {

inline constexpr std::uint32_t diffuseBit = SurfacePoint::diffuseBounceBit;
inline constexpr std::uint32_t notIdealBit = SurfacePoint::notIdealSpecularBit;
inline constexpr int noFlags = 0;
inline constexpr int roulette = SurfacePoint::flagRussianRoulette;
inline constexpr int alwaysSample = SurfacePoint::flagAlwaysSample;

inline const korvane::graphics::Vector3f hitPosition(1.0f, 2.0f, 3.0f);

// Unit vectors and products of a few of them: a few roundings of 6e-8 each.
inline constexpr float tolerance = 1e-6f;

inline void expectNear(const korvane::graphics::Vector3f& expected,
                       const korvane::graphics::Vector3f& actual, float within) {
    EXPECT_NEAR(expected.getX(), actual.getX(), within);
    EXPECT_NEAR(expected.getY(), actual.getY(), within);
    EXPECT_NEAR(expected.getZ(), actual.getZ(), within);
}

inline void expectLightNear(const Light& expected, const Light& actual, float within) {
    EXPECT_NEAR(expected.getX(), actual.getX(), within);
    EXPECT_NEAR(expected.getY(), actual.getY(), within);
    EXPECT_NEAR(expected.getZ(), actual.getZ(), within);
}

/// The seven numbers of a bounce, in their order, and an unused eighth.
inline SurfacePoint::Randoms randomsOf(float u, float v, float reflectivity, float component,
                                       float specularity, float transmission, float cosine) {
    return {u, v, reflectivity, component, specularity, transmission, cosine, 0.0f};
}

/// The ray that reached the hit, arriving along `direction`.
inline modelling::Ray arriving(const korvane::graphics::UnitVector3f& direction) {
    return modelling::Ray(hitPosition - direction * 4.0f, direction);
}

/// The test scene, with a way to make surface points on its object at hitPosition.
struct Surroundings : SurfaceTestScene {
    SurfacePoint hit(const modelling::Qualities& qualities,
                     const korvane::graphics::UnitVector3f& geometricNormal =
                         korvane::graphics::UnitVector3f::yAxis) {
        SurfacePoint point;
        point.setHit(SurfaceTestScene::hit(qualities, hitPosition, geometricNormal),
                     getOutsideId());
        return point;
    }
};

inline const korvane::graphics::UnitVector3f downAt45(1.0f, -1.0f, 0.0f);

}  // namespace lumicorder2::interaction::test
