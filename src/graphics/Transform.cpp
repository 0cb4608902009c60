/*
 * Defines the virtual destructor of the abstract point and direction transform.
 */
#include "graphics/Transform.hpp"

namespace korvane::graphics {

Transform::~Transform() = default;

}  // namespace korvane::graphics
