#pragma once

#include "graphics/Vector2.hpp"
#include "graphics/Vector3f.hpp"
#include "utility/Float01.hpp"

namespace lumicorder2::interaction {

/// The concentric square-to-disk mapping of P. Shirley and K. Chiu, "A Low Distortion Map
/// Between Disk and Square", Journal of Graphics Tools 2(3), 1997, pp. 45-52, its inverse, and
/// the uniform (equal solid angle) hemisphere mapping built on it. The forward mapping keeps area
/// ratios, so uniform points of the unit square become uniform points of the disk; lens samples,
/// cosine emission and diffuse directions all come through it. Stateless; callable from any
/// thread; allocates nothing. Single precision, evaluated in the order written, so the same
/// sample always gives the same bits.
class ConcentricMapping {
public:
    /// π/4 as the float used by the mapping.
    static constexpr float quarterPi = 0.7853982f;

    /// The point (a, b) of the unit square, each first clamped to [0, 1] (not a number counts
    /// as 0), to a point of the unit disk. The centre (0.5, 0.5) goes to (0, 0); the square's
    /// edges go to the circle.
    static korvane::graphics::Vector2<float> squareToDisk(float a, float b) noexcept;

    /// The inverse of squareToDisk: a point of the unit disk to its point of the unit square,
    /// each coordinate clamped as a `Float01`. Points outside the disk land on the square's
    /// edges.
    static korvane::graphics::Vector2<korvane::utility::Float01> diskToSquare(float x,
                                                                              float y) noexcept;

    /// A point of the unit square to a direction of the upper hemisphere (z ≥ 0) in a local
    /// frame, uniformly in solid angle: the disk point (x, y) of the square point gives
    /// r² = min(x² + y², 1) and z = 1 − r², and (x, y) is scaled by sqrt((1 − z²) / r²) (by 0
    /// where r² is 0).
    static korvane::graphics::Vector3f squareToHemisphere(
        const korvane::graphics::Vector2<korvane::utility::Float01>& point) noexcept;

    /// The inverse of squareToHemisphere for a unit direction in the local frame. The sign of z
    /// is ignored: a direction of the lower hemisphere gives the point of its mirror image.
    static korvane::graphics::Vector2<korvane::utility::Float01> hemisphereToSquare(
        const korvane::graphics::Vector3f& direction) noexcept;
};

}  // namespace lumicorder2::interaction
