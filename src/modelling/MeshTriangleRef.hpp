#pragma once

#include <cstdint>

namespace lumicorder2::modelling {

/// One triangle as the ray hierarchies keep it: its index in the mesh and its three vertex
/// indices.
struct MeshTriangleRef {
    std::uint16_t index;
    std::uint16_t vertices[3];
};

}  // namespace lumicorder2::modelling
