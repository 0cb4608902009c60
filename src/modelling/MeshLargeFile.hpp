#pragma once

#include "graphics/Vector3f.hpp"
#include "modelling/MeshLarge.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace lumicorder2::modelling {

/// The companion file of a large mesh: its vertices and triangles in bytes, beside the scene
/// file that names it. Layout, all little-endian:
///
///     0   8 bytes  magic "L2MESHB\n"
///     8   uint32   version (1)
///     12  uint32   vertex count V
///     16  uint32   triangle count T
///     20  uint32   0 (reserved)
///     24  V × 3 float32   positions x, y, z
///         T × 3 uint32    vertex indices of each triangle
///
/// Reading checks everything before the mesh sees it: magic, version, counts within the
/// limits, the file's size exactly as the counts give, finite coordinates, indices in range.
/// Its failures throw `Exception` (class "lumicorder2::modelling::MeshLargeFile") whose text
/// names the file.
class MeshLargeFile {
public:
    static constexpr const char* className = "lumicorder2::modelling::MeshLargeFile";
    static constexpr std::uint32_t version = 1;
    static constexpr std::size_t headerSize = 24;
    /// The usual name ending of the file.
    static constexpr const char* extension = ".l2mesh";

    struct Contents {
        std::vector<korvane::graphics::Vector3f> positions;
        std::vector<MeshLarge::Corners> triangles;
    };

    /// The bytes of the file.
    static std::string encode(const std::vector<korvane::graphics::Vector3f>& positions,
                              const std::vector<MeshLarge::Corners>& triangles);

    /// The contents of the bytes; `fileName` only names the file in errors.
    static Contents decode(const std::string& bytes, const std::string& fileName);

    /// Reads and decodes the file.
    static Contents read(const std::string& fileName);

    MeshLargeFile() = delete;
};

}  // namespace lumicorder2::modelling
