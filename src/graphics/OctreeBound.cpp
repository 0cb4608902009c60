#include "graphics/OctreeBound.hpp"

namespace korvane::graphics {

OctreeBound::OctreeBound(const Vector3f& position, float size)
    // Written as a comparison so that a not-a-number size also becomes 0.
    : position_(position), size_(size > 0.0f ? size : 0.0f) {
    const Vector3f halfDiagonal = Vector3f::half * size_;
    centre_ = position_ + halfDiagonal;
    circumRadius_ = halfDiagonal.length();
}

OctreeBound::OctreeBound(const OctreeBound& parent, int subcell) : size_(parent.size_ * 0.5f) {
    // The upper half starts at the parent's corner plus half its edge; the lower half keeps the
    // corner as it is, which equals adding a zero offset but cannot make 0 x infinity.
    const Vector3f& corner = parent.position_;
    position_ = Vector3f((subcell & 1) != 0 ? corner.getX() + size_ : corner.getX(),
                         (subcell & 2) != 0 ? corner.getY() + size_ : corner.getY(),
                         (subcell & 4) != 0 ? corner.getZ() + size_ : corner.getZ());
    const float halfSize = size_ * 0.5f;
    centre_ = position_ + Vector3f(halfSize, halfSize, halfSize);
    circumRadius_ = parent.circumRadius_ * 0.5f;
}

}  // namespace korvane::graphics
