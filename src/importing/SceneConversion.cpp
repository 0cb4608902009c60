/*
 * Turns a model description into a scene whose meshes the mesh objects accept. Materials are
 * converted first, since a mesh needs its material's final name and texture size. Each mesh is
 * then welded, rid of triangles without area and split into connected pieces, and a piece that the
 * ordinary mesh object cannot take becomes a large mesh. The names taken so far and the scene's
 * bounds build up along the way, so unused materials are removed and a light is added after the
 * last mesh. Repairs are recorded as notes; what cannot be repaired throws.
 */
#include "importing/SceneConversion.hpp"

#include "imaging/ColorTransformXyzToRgbFp.hpp"
#include "imaging/ImageConverter.hpp"
#include "imaging/ImageReader.hpp"
#include "imaging/ImageRgba.hpp"
#include "modelling/Mesh.hpp"
#include "utility/Exception.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <numeric>
#include <set>
#include <utility>

namespace lumicorder2::importing {
namespace {

using korvane::graphics::CieXyz;
using korvane::graphics::Vector3f;
using modelling::TriangleImplicit;

[[noreturn]] void fail(const std::string& message) {
    throw korvane::utility::Exception(message, SceneConversion::className, "convert");
}

// The scale multiplies the XYZ result: 1 for reflectivities, emissionLuminance for a material's
// emission and ten times that for the added light.
CieXyz xyzOf(const std::array<float, 3>& rgb, float scale) {
    imaging::ColorTransformXyzToRgbFp transform;
    transform.setDefault();
    const Vector3f xyz = transform.toXyz(Vector3f(rgb[0], rgb[1], rgb[2])) * scale;
    return CieXyz(xyz.getX(), xyz.getY(), xyz.getZ());
}

bool isEmitting(const std::array<float, 3>& emission) {
    return emission[0] > 0.0f || emission[1] > 0.0f || emission[2] > 0.0f;
}

/// A name not yet taken: the wanted one (or the fallback when it is empty), else with ".2",
/// ".3" and so on after it.
std::string uniqueName(const std::string& wanted, const std::string& fallback,
                       std::set<std::string>& taken) {
    const std::string base = wanted.empty() ? fallback : wanted;
    std::string name = base;
    // The insertion is both the test and the reservation, so the returned name is already taken
    // for later calls. With "wall" and "wall.2" in the set, asking for "wall" tries both and
    // returns "wall.3".
    for (int n = 2; !taken.insert(name).second; ++n) {
        name = base + "." + std::to_string(n);
    }
    return name;
}

/// The size in pixels of a colour image, if it is one the image readers take.
std::optional<std::pair<int, int>> imageSizeOf(const std::filesystem::path& path) {
    // The whole image is decoded to learn its size, which also proves that it can be read. A
    // missing file, an unknown format and a decoding error give the same empty answer, so the
    // caller can carry on without the texture.
    std::ifstream stream(path, std::ios::binary);
    if (!stream) {
        return std::nullopt;
    }
    imaging::ImageRgba image;
    imaging::ImageConverter converter;
    try {
        if (!imaging::readRgbaAny(stream, image, converter)) {
            return std::nullopt;
        }
    } catch (const korvane::utility::Exception&) {
        return std::nullopt;
    }
    return std::make_pair(image.getWidth(), image.getHeight());
}

// What a mesh needs to know of its material's texture. A width of 0 means no texture, and
// convertMesh tests for that.
struct MaterialTexture {
    std::string name;
    int width = 0;
    int height = 0;
};

// Converts one material. The texture argument is filled in just when the image has been found and
// read; on the other ways out it keeps what the caller passed, so the caller hands in a fresh one.
// A texture that cannot be used costs a note and not the import.
SceneMaterial convertMaterial(const ModelMaterial& source, const std::string& name,
                              const std::string& modelFolder, const std::string& sceneFolder,
                              MaterialTexture& texture, std::vector<std::string>& notes) {
    SceneMaterial material;
    material.name = name;
    modelling::Qualities& qualities = material.qualities;
    qualities.setReflectivityDiffuse(xyzOf(source.diffuse, 1.0f));
    qualities.setReflectivitySpecular(xyzOf(source.specular, 1.0f));
    // The model gives a single roughness, so both directions get the same one.
    qualities.setRoughnessX(source.roughness);
    qualities.setRoughnessY(source.roughness);
    qualities.setTransparency(0.0f);
    qualities.setRefractiveIndex(1.0f);
    qualities.setEmitted(xyzOf(source.emission, SceneConversion::emissionLuminance));
    if (source.diffuseTexture.empty()) {
        return material;
    }
    if (isEmitting(source.emission)) {
        notes.push_back("material '" + name + "': an emitting material has no texture here; " +
                        source.diffuseTexture + " is left out");
        return material;
    }
    std::string textureName = source.diffuseTexture;
    // Model files written on Windows may hold backslashes, which other systems take as part of a
    // file name: "tex\wood.png" becomes "tex/wood.png".
    std::replace(textureName.begin(), textureName.end(), '\\', '/');
    // If the texture's name is an absolute path, the joining operator drops the model folder and
    // uses that path as it is.
    const std::filesystem::path file = std::filesystem::path(modelFolder) / textureName;
    const std::optional<std::pair<int, int>> size = imageSizeOf(file);
    if (!size) {
        notes.push_back("material '" + name + "': its texture " + file.string() +
                        " is missing or not a PNG; the material keeps its colour");
        return material;
    }
    std::error_code error;
    // The scene refers to the image from its own folder, so with the model in /a/models and the
    // scene in /a/scenes, wood.png becomes ../models/wood.png. An empty scene folder means the
    // current one. If no relative path can be worked out, the joined path is stored.
    const std::filesystem::path relative = std::filesystem::proximate(
        file, sceneFolder.empty() ? std::filesystem::path(".") : std::filesystem::path(sceneFolder),
        error);
    material.colorImageName = error ? file.string() : relative.generic_string();
    texture = {material.colorImageName, size->first, size->second};
    return material;
}

/// A texture coordinate in pixels: u across, v up from the bottom row, as models give them.
TriangleImplicit::TextureCoordinate pixelOf(const std::array<float, 2>& uv,
                                            const MaterialTexture& texture) {
    const auto clamp = [](float value) {
        // Written as a negation so that not a number also ends at 0, since converting it to short
        // would be undefined. The upper bound of 32767 is the largest value a 16-bit short holds.
        if (!(value > 0.0f)) {
            return short{0};
        }
        return static_cast<short>(std::min(value, 32767.0f));
    };
    // For an image of 256 by 128 pixels, (0.5, 0.25) gives x = 128 and y = 0.75 * 128 = 96,
    // counted from the top row.
    return {clamp(uv[0] * static_cast<float>(texture.width)),
            clamp((1.0f - uv[1]) * static_cast<float>(texture.height))};
}

/// The bit pattern of a position, with -0 and +0 made one.
std::array<std::uint32_t, 3> keyOf(const Vector3f& p) {
    // Adding +0 turns -0 into +0 and leaves other finite values alone. Mirroring z turns a plain 0
    // into -0, so points on that plane could otherwise fail to weld with equal ones.
    return {std::bit_cast<std::uint32_t>(p.getX() + 0.0f),
            std::bit_cast<std::uint32_t>(p.getY() + 0.0f),
            std::bit_cast<std::uint32_t>(p.getZ() + 0.0f)};
}

// A triangle's corner: an index into the welded positions and its own texture coordinate. Keeping
// the coordinate here and not with the vertex lets two triangles meet at a welded vertex with
// different coordinates, as at a texture seam.
struct Corner {
    int vertex;
    TriangleImplicit::TextureCoordinate texture;
};

/// The smallest representative of a union-find set, with path halving.
int findRoot(std::vector<int>& parents, int i) {
    while (parents[static_cast<std::size_t>(i)] != i) {
        // Hangs the entry under its grandparent on the way up, which shortens later searches. In
        // the chain 3, 2, 1, 0 a search from 3 links 3 to 1, steps to 1, and ends at 0.
        parents[static_cast<std::size_t>(i)] =
            parents[static_cast<std::size_t>(parents[static_cast<std::size_t>(i)])];
        i = parents[static_cast<std::size_t>(i)];
    }
    return i;
}

// Adds one model mesh to the scene as zero or more scene meshes. The steps build on each other:
// welding gives the shared vertices by which triangles are joined into pieces, and the edge counts
// of a piece decide between an ordinary and a large mesh. The material name must be the final one,
// as it is stored with each piece.
void convertMesh(const ModelMesh& source, const std::string& name, const std::string& materialName,
                 const MaterialTexture& texture, std::set<std::string>& objectNames,
                 ConvertedScene& scene) {
    for (std::size_t v = 0; v < source.positions.size(); ++v) {
        const Vector3f& p = source.positions[v];
        // Comes first because the zero-area test further down would let a triangle with a
        // not-a-number coordinate through: such a length does not compare equal to 0.
        if (!std::isfinite(p.getX()) || !std::isfinite(p.getY()) || !std::isfinite(p.getZ())) {
            fail("mesh '" + name + "': vertex " + std::to_string(v) +
                 " has a coordinate that is not a finite number");
        }
    }
    // Weld equal positions.
    std::map<std::array<std::uint32_t, 3>, int> welded;
    std::vector<int> weldedIndex(source.positions.size());
    std::vector<Vector3f> positions;
    for (std::size_t v = 0; v < source.positions.size(); ++v) {
        // The next free index is offered, and an existing entry keeps its own. If vertex 2 lies
        // exactly on vertex 0, weldedIndex becomes 0, 1, 0. Positions that differ in the last bit
        // stay apart.
        const auto [entry, isNew] =
            welded.emplace(keyOf(source.positions[v]), static_cast<int>(positions.size()));
        if (isNew) {
            positions.push_back(source.positions[v]);
        }
        weldedIndex[v] = entry->second;
    }
    // A model that shares a vertex between triangles means a smooth surface there; one that
    // gives every triangle its own vertices means flat faces.
    std::vector<int> uses(source.positions.size(), 0);
    // Counts the model's own indices and not the welded ones, since after welding nearly any
    // closed surface would look shared. A cube with four vertices per face has two corners in each
    // triangle pair used once, so it stays flat; one with eight vertices in all has each used at
    // least three times and becomes smooth.
    for (const std::array<int, 3>& triangle : source.triangles) {
        for (const int index : triangle) {
            // Bad indices are merely skipped here; the next loop refuses them with a message.
            if (index >= 0 && static_cast<std::size_t>(index) < uses.size()) {
                ++uses[static_cast<std::size_t>(index)];
            }
        }
    }
    std::vector<std::array<Corner, 3>> triangles;
    std::vector<bool> isSmooth;
    std::size_t dropped = 0;
    const bool hasTexture = texture.width > 0 && !source.textureCoordinates.empty();
    for (const std::array<int, 3>& triangle : source.triangles) {
        // The zero initialisation gives corners without a texture the coordinate (0, 0).
        std::array<Corner, 3> corners{};
        bool isInRange = true;
        for (int c = 0; c < 3; ++c) {
            const int index = triangle[static_cast<std::size_t>(c)];
            if (index < 0 || static_cast<std::size_t>(index) >= source.positions.size()) {
                isInRange = false;
                break;
            }
            corners[static_cast<std::size_t>(c)].vertex =
                weldedIndex[static_cast<std::size_t>(index)];
            if (hasTexture) {
                corners[static_cast<std::size_t>(c)].texture =
                    pixelOf(source.textureCoordinates[static_cast<std::size_t>(index)], texture);
            }
        }
        if (!isInRange) {
            fail("mesh '" + name + "': a triangle refers to a vertex the mesh does not have");
        }
        const Vector3f& a = positions[static_cast<std::size_t>(corners[0].vertex)];
        const Vector3f& b = positions[static_cast<std::size_t>(corners[1].vertex)];
        const Vector3f& c = positions[static_cast<std::size_t>(corners[2].vertex)];
        // Equal indices catch corners that welding has brought together. The cross product catches
        // three distinct points on a line, such as x = 0, 1 and 2 on one axis.
        if (corners[0].vertex == corners[1].vertex || corners[1].vertex == corners[2].vertex ||
            corners[0].vertex == corners[2].vertex || (b - a).cross(c - b).length() == 0.0f) {
            ++dropped;
            continue;
        }
        // The two lists grow together, so isSmooth[t] belongs to triangles[t]. Dropped triangles
        // enter neither.
        triangles.push_back(corners);
        isSmooth.push_back(uses[static_cast<std::size_t>(triangle[0])] > 1 &&
                           uses[static_cast<std::size_t>(triangle[1])] > 1 &&
                           uses[static_cast<std::size_t>(triangle[2])] > 1);
    }
    if (dropped > 0) {
        scene.notes.push_back("mesh '" + name + "': " + std::to_string(dropped) +
                              " triangles of zero area left out");
    }
    // Not an error by itself: other meshes may still give a scene, and convert throws if none
    // does.
    if (triangles.empty()) {
        scene.notes.push_back("mesh '" + name + "' has no triangle of any area and is left out");
        return;
    }

    // The connected pieces: triangles sharing a vertex belong together.
    std::vector<int> parents(positions.size());
    // Each welded vertex starts as a set of its own.
    std::iota(parents.begin(), parents.end(), 0);
    for (const std::array<Corner, 3>& t : triangles) {
        // The first corner's root stays a root while the sets of the other two are hung under it.
        // If a corner is in that set already, the assignment changes nothing.
        const int root = findRoot(parents, t[0].vertex);
        for (int c = 1; c < 3; ++c) {
            parents[static_cast<std::size_t>(
                findRoot(parents, t[static_cast<std::size_t>(c)].vertex))] = root;
        }
    }
    std::map<int, std::vector<std::size_t>> pieces;
    for (std::size_t t = 0; t < triangles.size(); ++t) {
        // Grouping waits until all the sets are joined, because a root found earlier could still
        // have been hung under another. Triangles that touch at a single vertex count as one
        // piece. Vertices left by dropped triangles appear in no group.
        pieces[findRoot(parents, triangles[t][0].vertex)].push_back(t);
    }
    if (pieces.size() > 1) {
        scene.notes.push_back("mesh '" + name + "' is split into its " +
                              std::to_string(pieces.size()) + " separate pieces");
    }
    int pieceNumber = 0;
    for (const auto& [root, members] : pieces) {
        ++pieceNumber;
        // A mesh in one piece keeps its name; otherwise "chair" gives "chair.piece1",
        // "chair.piece2" and so on.
        const std::string pieceName =
            pieces.size() == 1 ? name : name + ".piece" + std::to_string(pieceNumber);
        SceneMesh mesh;
        mesh.materialName = materialName;
        std::map<int, int> local;
        std::map<std::pair<int, int>, int> edgeUses;
        for (const std::size_t t : members) {
            std::array<int, 3> indices{};
            for (int c = 0; c < 3; ++c) {
                const int vertex = triangles[t][static_cast<std::size_t>(c)].vertex;
                // Numbers the piece's vertices afresh in order of first use. Triangles (7, 4, 9)
                // and (4, 7, 2) become (0, 1, 2) and (1, 0, 3), and the positions list holds just
                // those four points.
                const auto [entry, isNew] =
                    local.emplace(vertex, static_cast<int>(mesh.positions.size()));
                if (isNew) {
                    mesh.positions.push_back(positions[static_cast<std::size_t>(vertex)]);
                }
                indices[static_cast<std::size_t>(c)] = entry->second;
            }
            for (int c = 0; c < 3; ++c) {
                const int from = indices[static_cast<std::size_t>(c)];
                const int to = indices[static_cast<std::size_t>((c + 1) % 3)];
                // The smaller index goes first, so two triangles that run along an edge in
                // opposite directions add to the same count.
                ++edgeUses[{std::min(from, to), std::max(from, to)}];
            }
            // Both forms of the triangle are kept until the choice below is made; then one of the
            // two lists is cleared.
            mesh.largeTriangles.push_back({static_cast<std::uint32_t>(indices[0]),
                                           static_cast<std::uint32_t>(indices[1]),
                                           static_cast<std::uint32_t>(indices[2])});
            TriangleImplicit triangle(indices[0], indices[1], indices[2], isSmooth[t]);
            for (int c = 0; c < 3; ++c) {
                triangle.setTextureCoordinate(c, triangles[t][static_cast<std::size_t>(c)].texture);
            }
            mesh.triangles.push_back(triangle);
        }
        const auto subject = "mesh '" + pieceName + "'";
        std::size_t open = 0;
        std::size_t crowded = 0;
        // In a closed surface each edge joins two triangles, so a tetrahedron's six edges leave
        // both sums at 0. A lone triangle has three open edges.
        for (const auto& [edge, count] : edgeUses) {
            open += count == 1 ? 1 : 0;
            crowded += count > 2 ? 1 : 0;
        }
        // Why the mesh object cannot take the piece; empty when it can.
        std::string largeReason;
        // The first reason that applies is the one reported. The vertex limit and the edge tests
        // come before the trial below, which is reached by pieces that pass them.
        if (mesh.positions.size() > static_cast<std::size_t>(SceneConversion::vertexLimit)) {
            largeReason = "has " + std::to_string(mesh.positions.size()) +
                          " vertices, more than the 32767 a mesh object holds";
        } else if (crowded > 0) {
            largeReason = "is not manifold: " + std::to_string(crowded) +
                          " edges join more than two triangles";
        } else if (open > 0) {
            largeReason = "is open: " + std::to_string(open) + " edges border one triangle only";
        } else {
            try {
                // A trial object, thrown away afterwards: whatever else the mesh object checks
                // shows up now, while the piece can still become a large mesh, and not when the
                // scene is loaded.
                modelling::Mesh check;
                check.set(mesh.positions, mesh.triangles);
            } catch (const korvane::utility::Exception& exception) {
                largeReason =
                    "is refused by the mesh object (" + std::string(exception.getMessage()) + ")";
            }
        }
        if (largeReason.empty()) {
            mesh.largeTriangles.clear();
        } else {
            if (mesh.largeTriangles.size() > modelling::MeshLarge::triangleCountLimit) {
                // There is no form left to fall back on after the large mesh, so this refusal and
                // the next one end the import.
                fail(subject + " has " + std::to_string(mesh.largeTriangles.size()) +
                     " triangles, more than the " +
                     std::to_string(modelling::MeshLarge::triangleCountLimit) +
                     " a large mesh holds");
            }
            modelling::MeshLarge check;
            try {
                check.set(mesh.positions, mesh.largeTriangles);
            } catch (const korvane::utility::Exception& exception) {
                fail(subject + " is refused by the large-mesh object: " + exception.getMessage());
            }
            // The importer looks at this flag to give the mesh its companion file, which is
            // encoded from the positions and largeTriangles kept here.
            mesh.isLarge = true;
            mesh.triangles.clear();
            scene.notes.push_back(
                subject + " " + largeReason + "; written as a large mesh, " +
                (check.isClosed() ? "closed (a solid)" : "open (a thin surface with no inside)") +
                (hasTexture ? ", without its texture coordinates" : ""));
        }
        // The name is reserved across the whole scene, so two model meshes both called "leg"
        // become "leg" and "leg.2".
        mesh.name = uniqueName(pieceName, "mesh", objectNames);
        // The bounds grow by the vertices that are kept, so stray points that belong to no
        // remaining triangle do not affect where a light is placed.
        for (const Vector3f& p : mesh.positions) {
            scene.lower = Vector3f(std::min(scene.lower.getX(), p.getX()),
                                   std::min(scene.lower.getY(), p.getY()),
                                   std::min(scene.lower.getZ(), p.getZ()));
            scene.upper = Vector3f(std::max(scene.upper.getX(), p.getX()),
                                   std::max(scene.upper.getY(), p.getY()),
                                   std::max(scene.upper.getZ(), p.getZ()));
        }
        scene.meshes.push_back(std::move(mesh));
    }
}

}  // namespace

ConvertedScene SceneConversion::convert(const ModelDescription& model,
                                        const std::string& modelFolder,
                                        const std::string& sceneFolder) {
    ConvertedScene scene;
    // The reader's notes go first, and those of the conversion follow in the order of the work.
    scene.notes = model.notes;
    constexpr float far = std::numeric_limits<float>::max();
    // The bounds start inside out, so the first vertex replaces both corners. They are not used
    // while no mesh exists, because convert throws before that.
    scene.lower = Vector3f(far, far, far);
    scene.upper = Vector3f(-far, -far, -far);

    std::set<std::string> materialNames;
    std::vector<MaterialTexture> textures;
    bool isAnyEmitting = false;
    for (std::size_t i = 0; i < model.materials.size(); ++i) {
        const ModelMaterial& source = model.materials[i];
        MaterialTexture texture;
        const std::string name =
            uniqueName(source.name, "material" + std::to_string(i), materialNames);
        // The texture is passed by reference and filled by this call, so it must be stored after
        // it.
        scene.materials.push_back(
            convertMaterial(source, name, modelFolder, sceneFolder, texture, scene.notes));
        textures.push_back(texture);
        isAnyEmitting = isAnyEmitting || isEmitting(source.emission);
    }
    // A mesh with no usable material gets a plain grey one.
    std::string fallbackMaterial;
    std::set<std::string> objectNames;
    for (std::size_t m = 0; m < model.meshes.size(); ++m) {
        const ModelMesh& source = model.meshes[m];
        // An unnamed mesh is called after its position in the model, which keeps the messages
        // about it clear.
        const std::string name = source.name.empty() ? "mesh" + std::to_string(m) : source.name;
        std::string materialName;
        MaterialTexture texture;
        if (source.materialIndex >= 0 &&
            static_cast<std::size_t>(source.materialIndex) < scene.materials.size()) {
            materialName = scene.materials[static_cast<std::size_t>(source.materialIndex)].name;
            texture = textures[static_cast<std::size_t>(source.materialIndex)];
        } else {
            if (fallbackMaterial.empty()) {
                // Made when a mesh first needs it and then shared by the others. Its name is
                // reserved like the rest, so beside a model material called "grey" it becomes
                // "grey.2". Its values are the defaults of ModelMaterial.
                fallbackMaterial = uniqueName("grey", "grey", materialNames);
                SceneMaterial grey = convertMaterial(ModelMaterial{}, fallbackMaterial, "", "",
                                                     texture, scene.notes);
                scene.materials.push_back(grey);
            }
            materialName = fallbackMaterial;
        }
        convertMesh(source, name, materialName, texture, objectNames, scene);
    }
    if (scene.meshes.empty()) {
        fail("the model has no mesh left to import");
    }
    // Only the materials that a mesh uses go into the scene.
    std::set<std::string> usedMaterials;
    for (const SceneMesh& mesh : scene.meshes) {
        usedMaterials.insert(mesh.materialName);
    }
    // Must run before the light is added, since no mesh uses the light's material and it would be
    // removed here.
    std::erase_if(scene.materials, [&usedMaterials](const SceneMaterial& material) {
        return usedMaterials.count(material.name) == 0;
    });
    if (!isAnyEmitting) {
        // Above the model and towards the viewer's side, as wide as half the model.
        const Vector3f size = scene.upper - scene.lower;
        // The diagonal of the bounds, with a floor so that a tiny model still gets a light of some
        // size.
        const float extent = std::max(size.length(), 1e-3f);
        const Vector3f centre = (scene.lower + scene.upper) * 0.5f;
        SceneMaterial light;
        light.name = uniqueName("importLight", "importLight", materialNames);
        // For bounds from (-1, 0, -1) to (1, 1, 1) the diagonal is 3 and the centre (0, 0.5, 0),
        // so the light sits at (0.9, 3.5, -1.8) with a size value of 1.5.
        scene.light =
            SceneLight{centre + Vector3f(0.3f, 1.0f, -0.6f) * extent, 0.5f * extent, light.name};
        // The light reflects nothing and only emits, in white at ten times the luminance that a
        // full model emission gets.
        light.qualities.setReflectivityDiffuse(CieXyz(0.0f, 0.0f, 0.0f));
        light.qualities.setReflectivitySpecular(CieXyz(0.0f, 0.0f, 0.0f));
        light.qualities.setEmitted(xyzOf({1.0f, 1.0f, 1.0f}, 10.0f * emissionLuminance));
        scene.materials.push_back(light);
        scene.notes.push_back("the model has no light; an emitting sphere is added above it");
    }
    return scene;
}

}  // namespace lumicorder2::importing
