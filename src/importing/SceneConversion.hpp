#pragma once

#include "importing/ModelDescription.hpp"
#include "modelling/MeshLarge.hpp"
#include "modelling/Qualities.hpp"
#include "modelling/TriangleImplicit.hpp"

#include <optional>
#include <string>
#include <vector>

namespace lumicorder2::importing {

/// A material ready for the scene file: its unique name, its qualities (CIE XYZ colours) and
/// its colour image's file name relative to the scene's folder (empty: none).
struct SceneMaterial {
    std::string name;
    modelling::Qualities qualities;
    std::string colorImageName;
};

/// One mesh object of the scene. Either a closed mesh that the scene's mesh object takes as it
/// is (at most 32767 vertices, every edge shared by exactly two triangles), in `triangles`; or
/// a large mesh (`isLarge`), for pieces too large for that object or not closed, whose
/// triangles are in `largeTriangles` and go, with the positions, into the companion file
/// `companionFile` (a name in the scene's folder, given when the files are written).
struct SceneMesh {
    std::string name;
    std::vector<korvane::graphics::Vector3f> positions;
    std::vector<modelling::TriangleImplicit> triangles;
    std::string materialName;
    bool isLarge = false;
    std::vector<modelling::MeshLarge::Corners> largeTriangles;
    std::string companionFile;

    std::size_t getTriangleCount() const noexcept {
        return isLarge ? largeTriangles.size() : triangles.size();
    }
};

/// An emitting sphere placed where it lights the model, for models that bring no light.
struct SceneLight {
    korvane::graphics::Vector3f position;
    float diameter = 1.0f;
    std::string materialName;
};

/// A model turned into what the scene file holds. A plain value.
struct ConvertedScene {
    std::vector<SceneMaterial> materials;
    std::vector<SceneMesh> meshes;
    std::optional<SceneLight> light;
    /// The bounding box of every mesh's positions.
    korvane::graphics::Vector3f lower;
    korvane::graphics::Vector3f upper;
    /// What was repaired, split or left out, one sentence each.
    std::vector<std::string> notes;
};

/// Turns a model's description into scene-file parts:
///
/// - colours from linear Rec. 709 RGB into CIE XYZ (D65 white); emission 1 is
///   `emissionLuminance` cd/m²; names made unique and non-empty;
/// - each mesh's vertices welded where their positions are equal (models split vertices at
///   texture and normal seams), triangles whose corners coincide or whose area is zero dropped
///   (reported), then split into its connected pieces, each its own mesh object;
/// - each piece checked as the mesh object checks it (`modelling::Mesh`), so that the scene
///   file never holds a mesh the renderer refuses; a piece with more than 32767 vertices, an
///   open one (an edge with one triangle), a non-manifold one (an edge with three or more) or
///   one the mesh object refuses otherwise becomes a large mesh (`modelling::MeshLarge`,
///   checked as that object checks it), with a note: closed it bounds a solid, open it is a
///   thin surface;
/// - texture coordinates scaled into the pixels of the material's colour image, which must be
///   a PNG the image readers take (otherwise the texture is left out, with a note);
/// - an emitting sphere above the model when no material emits.
///
/// Faults that cannot be repaired throw `Exception` (class
/// "lumicorder2::importing::SceneConversion", method "convert") naming the mesh: a coordinate
/// that is not a finite number, or a piece with more triangles than even a large mesh holds.
class SceneConversion {
public:
    static constexpr const char* className = "lumicorder2::importing::SceneConversion";
    /// cd/m² of an emission of 1 in the model.
    static constexpr float emissionLuminance = 100.0f;
    /// The most vertices one mesh object holds.
    static constexpr int vertexLimit = 32767;

    /// modelFolder: where the model's texture names are relative to; sceneFolder: the folder
    /// the scene file goes into, which the colour image names are made relative to.
    static ConvertedScene convert(const ModelDescription& model, const std::string& modelFolder,
                                  const std::string& sceneFolder);

    SceneConversion() = delete;
};

}  // namespace lumicorder2::importing
