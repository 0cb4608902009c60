#pragma once

#include "graphics/Vector3f.hpp"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace lumicorder2::importing {

/// A material as a model file gives it, in the model's own terms: linear RGB colours with
/// Rec. 709 primaries, a roughness in [0, 1] and the diffuse texture's file name (as written in
/// the model, relative to the model's folder).
struct ModelMaterial {
    std::string name;
    std::array<float, 3> diffuse = {0.8f, 0.8f, 0.8f};
    std::array<float, 3> specular = {0.0f, 0.0f, 0.0f};
    float roughness = 1.0f;
    std::array<float, 3> emission = {0.0f, 0.0f, 0.0f};
    std::string diffuseTexture;
};

/// One mesh placed in the scene: positions already moved by its node's transforms, triangles
/// as index triples, per-vertex texture coordinates (u, v) when the model has them (else
/// empty) and the index of its material in `ModelDescription::materials`.
struct ModelMesh {
    std::string name;
    std::vector<korvane::graphics::Vector3f> positions;
    std::vector<std::array<int, 3>> triangles;
    std::vector<std::array<float, 2>> textureCoordinates;
    int materialIndex = 0;
};

/// The model's camera in scene space: the eye, the look and up directions (not necessarily
/// unit), the full horizontal field of view in radians and the width-to-height ratio (0: not
/// given).
struct ModelCamera {
    korvane::graphics::Vector3f position;
    korvane::graphics::Vector3f look;
    korvane::graphics::Vector3f up;
    float horizontalFieldOfView = 0.0f;
    float aspect = 0.0f;
};

/// Everything taken from a model file, in the renderer's axes (left-handed, y up: the model's
/// right-handed z axis is mirrored). A plain value.
struct ModelDescription {
    std::vector<ModelMaterial> materials;
    std::vector<ModelMesh> meshes;
    std::optional<ModelCamera> camera;
    /// What was left out or changed while reading, one sentence each.
    std::vector<std::string> notes;
};

}  // namespace lumicorder2::importing
