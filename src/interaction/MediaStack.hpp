#pragma once

#include "graphics/Vector3f.hpp"
#include "modelling/ObjectRenderableId.hpp"

#include <array>
#include <vector>

namespace lumicorder2::modelling {
class Ray;
}  // namespace lumicorder2::modelling

namespace lumicorder2::interaction {

/// The objects whose interiors one path is travelling through, innermost on top. Never empty:
/// the bottom element is the scene's outermost object (its default object), which a path can
/// never leave. Entering an object (a ray crossing a surface inward) pushes it, leaving one pops
/// it. The first 8 levels live inside the object, so building one per path allocates nothing
/// unless objects are nested deeper than that. A plain value for one path on one thread.
class MediaStack {
public:
    /// Levels held without allocating.
    static constexpr int reservedDepth = 8;

    /// A stack holding only the outermost object.
    explicit MediaStack(const modelling::ObjectRenderableId& outermostId) noexcept;

    /// After a ray has left a surface: only a ray that crosses the surface changes the stack;
    /// an inward one pushes the surface's identity, an outward one pops the top unless it is
    /// the only element.
    void update(const modelling::Ray& ray);

    /// The object whose interior the path is in now.
    const modelling::ObjectRenderableId& getCurrent() const noexcept { return at(count_ - 1); }

    /// The object on the side of a hit that its geometric normal points to, for a ray with the
    /// given direction that hit `hitId` with that normal. A ray arriving against the normal
    /// (direction · normal < 0) comes from outside the hit object: the outside is the medium
    /// the ray travels in, the top. A ray arriving along the normal leaves the hit object from
    /// inside: the outside is the element below the top (the bottom one when there is only
    /// one), unless that is the hit object itself, when the top stands.
    const modelling::ObjectRenderableId& getOutsideFor(
        const korvane::graphics::Vector3f& direction, const korvane::graphics::Vector3f& normal,
        const modelling::ObjectRenderableId& hitId) const noexcept;

    /// Number of elements, at least 1.
    int getDepth() const noexcept { return count_; }

    /// Element by level, 0 being the bottom; levels outside 0..depth − 1 are clamped into it.
    const modelling::ObjectRenderableId& getLevel(int level) const noexcept;

private:
    const modelling::ObjectRenderableId& at(int level) const noexcept {
        return level < reservedDepth ? reserved_[static_cast<std::size_t>(level)]
                                     : deeper_[static_cast<std::size_t>(level - reservedDepth)];
    }

    void push(const modelling::ObjectRenderableId& id);
    void pop() noexcept;

    std::array<modelling::ObjectRenderableId, reservedDepth> reserved_{};
    /// Levels from reservedDepth on; its storage is kept when the stack shrinks again.
    std::vector<modelling::ObjectRenderableId> deeper_;
    int count_ = 1;
};

}  // namespace lumicorder2::interaction
