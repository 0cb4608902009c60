#pragma once

#include "graphics/UnitVector3f.hpp"
#include "graphics/Vector2.hpp"
#include "graphics/Vector3f.hpp"
#include "modelling/ObjectRenderableId.hpp"

namespace lumicorder2::modelling {

/// Where a ray met a surface: the position, the flat geometric normal of the hit triangle
/// ((B − A) × (C − B), unit), the barycentric coordinates (u = weight of corner 1, v = weight
/// of corner 2) and the identity of the hit part. A plain value, copied freely.
class Intersection {
public:
    Intersection() noexcept = default;

    Intersection(const korvane::graphics::Vector3f& position,
                 const korvane::graphics::UnitVector3f& normal,
                 const korvane::graphics::Vector2<float>& barycentrics,
                 const ObjectRenderableId& id) noexcept
        : position_(position), normal_(normal), barycentrics_(barycentrics), id_(id) {}

    const korvane::graphics::Vector3f& getPosition() const noexcept { return position_; }

    const korvane::graphics::UnitVector3f& getNormal() const noexcept { return normal_; }

    const korvane::graphics::Vector2<float>& getBarycentrics() const noexcept {
        return barycentrics_;
    }

    const ObjectRenderableId& getId() const noexcept { return id_; }

    void setPosition(const korvane::graphics::Vector3f& position) noexcept { position_ = position; }

    void setNormal(const korvane::graphics::UnitVector3f& normal) noexcept { normal_ = normal; }

    void setBarycentrics(const korvane::graphics::Vector2<float>& barycentrics) noexcept {
        barycentrics_ = barycentrics;
    }

    void setId(const ObjectRenderableId& id) noexcept { id_ = id; }

    /// Back to the default: everything zero, empty identity.
    void clear() noexcept { *this = Intersection(); }

private:
    korvane::graphics::Vector3f position_;
    korvane::graphics::UnitVector3f normal_;
    korvane::graphics::Vector2<float> barycentrics_;
    ObjectRenderableId id_;
};

}  // namespace lumicorder2::modelling
