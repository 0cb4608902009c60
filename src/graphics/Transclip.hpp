#pragma once

#include "graphics/ClipFlags.hpp"
#include "graphics/Matrix4f.hpp"
#include "graphics/Transform.hpp"
#include "graphics/Transplace.hpp"
#include "graphics/UnitVector3f.hpp"
#include "graphics/Vector3f.hpp"

#include <span>

namespace korvane::graphics {

/// A projective transform into clip space, held as a `Matrix4f` (default the identity), that
/// also tells which sides of the view volume a box may cross, so that objects wholly outside
/// are culled and objects wholly inside skip further tests. Const calls may be made from any
/// number of threads at once.
class Transclip final : public Transform {
public:
    Transclip() noexcept = default;

    explicit Transclip(const Matrix4f& matrix) noexcept : matrix_(matrix) {}

    Transclip(const Transclip& other) noexcept = default;

    Transclip& operator=(const Transclip& other) noexcept = default;

    ~Transclip() override;

    /// Rows 0..2 applied to (x, y, z, 1), without division by w.
    void transformPoint(Vector3f& point) const override { point = matrix_.transformPoint(point); }

    /// The upper 3x3 part applied, then normalised.
    void transformDirection(UnitVector3f& direction) const override {
        direction = matrix_.rotateDirection(direction);
    }

    /// This := this × other: the other is applied first.
    Transclip& follow(const Transclip& other) noexcept {
        matrix_.postMultiply(other.matrix_);
        return *this;
    }

    /// This := this × the other's matrix in 4x4 form: the other is applied first.
    Transclip& follow(const Transplace& other) noexcept {
        matrix_.postMultiply(Matrix4f(other.getMatrix()));
        return *this;
    }

    /// Returns false, leaving the matrix unchanged, when it is too close to singular.
    bool invert() noexcept { return matrix_.invert(); }

    /// Tests a box, given by its eight corners, against the clip volume. With parent flags 0
    /// (the parent lies wholly inside) the box is visible and sideFlags is not touched;
    /// callers set it to 0 first. Otherwise sideFlags receives the sides any corner lies
    /// outside (which children inherit), and the box is visible unless all eight corners lie
    /// outside one same side.
    bool isBoxVisible(const ClipFlags& parentFlags, std::span<const Vector3f, 8> corners,
                      ClipFlags& sideFlags) const noexcept;

    const Matrix4f& getMatrix() const noexcept { return matrix_; }

    Matrix4f& getMatrix() noexcept { return matrix_; }

private:
    Matrix4f matrix_;
};

}  // namespace korvane::graphics
