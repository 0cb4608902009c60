#pragma once

#include "importing/ModelDescription.hpp"

#include <string>

namespace lumicorder2::importing {

/// The one place where Assimp (the Open Asset Import Library) is called. Reads a model file —
/// OBJ, PLY, glTF 2 and whatever else the library knows — into a `ModelDescription`: its
/// triangles (polygons are triangulated; points and lines are left out), each mesh once per
/// node that places it, with the node's transforms applied; its materials; and its first
/// camera. Assimp's exceptions and errors become `korvane::utility::Exception` here. Safe on
/// several threads at once (each call has its own importer).
class AssimpLibrary {
public:
    static constexpr const char* className = "lumicorder2::importing::AssimpLibrary";
    /// More triangles than this in the whole model is refused before anything is converted.
    static constexpr long long triangleLimit = 20'000'000;

    /// Throws `Exception` (method "read") with Assimp's reason when the file cannot be read or
    /// is not a model (a PLY file whose header does not end is refused before Assimp reads it),
    /// "the model has no triangles" or "the model has N triangles, more than 20000000".
    static ModelDescription read(const std::string& path);

    AssimpLibrary() = delete;
};

}  // namespace lumicorder2::importing
