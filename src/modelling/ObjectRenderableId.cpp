/*
 * Edits the path of an identity as a queue: push appends at the deep end and pop removes from the
 * start.
 */
#include "modelling/ObjectRenderableId.hpp"

namespace lumicorder2::modelling {

bool ObjectRenderableId::push(int subPartIndex) noexcept {
    if (pathLength_ >= pathCapacity) {
        return true;
    }
    path_[static_cast<std::size_t>(pathLength_)] = static_cast<std::uint8_t>(subPartIndex & 0xFF);
    ++pathLength_;
    return false;
}

bool ObjectRenderableId::pop(const ObjectRenderable* object) noexcept {
    object_ = object;
    if (pathLength_ <= 0) {
        return true;
    }
    // Path 3, 7 becomes 7, 0. The zeroed tail matters because comparison covers all eight bytes,
    // not just the used length.
    for (std::size_t i = 0; i + 1 < path_.size(); ++i) {
        path_[i] = path_[i + 1];
    }
    path_.back() = 0;
    --pathLength_;
    return false;
}

}  // namespace lumicorder2::modelling
