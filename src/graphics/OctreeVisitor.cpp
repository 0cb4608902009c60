/*
 * Gives the octree callback interface its one out-of-line virtual destructor.
 */
#include "graphics/OctreeVisitor.hpp"

namespace korvane::graphics {

OctreeVisitor::~OctreeVisitor() = default;

}  // namespace korvane::graphics
