/*
 * Reads a model file through Assimp and copies what the renderer needs into a ModelDescription. A
 * PLY file is first walked through byte by byte or value by value, because Assimp may hang or
 * abort on a broken one; after that Assimp parses the file, and convert takes materials, then the
 * node tree's meshes, then the first camera. Node matrices work in the model's right-handed axes,
 * so positions and directions are transformed first and mirrored last. Failures leave as the
 * project's own exception, while things merely left out become notes in the result.
 */
#include "importing/AssimpLibrary.hpp"

#include "utility/Exception.hpp"

#include <assimp/Importer.hpp>
#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <cctype>
#include <cmath>
#include <exception>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

namespace lumicorder2::importing {
namespace {

/// The longest PLY header looked through for its end.
constexpr std::size_t plyHeaderLimit = std::size_t{1} << 20;

using korvane::graphics::Vector3f;

/// The model's right-handed axes become the renderer's left-handed ones by mirroring z (faces
/// are then taken with their corners reversed).
Vector3f toSceneAxes(const aiVector3D& v) {
    return Vector3f(v.x, v.y, -v.z);
}

std::array<float, 3> colorOf(const aiColor3D& color) {
    return {color.r, color.g, color.b};
}

// Reads one material by trying the newer physically based keys first and the classic ones after
// them; what neither gives keeps the default of ModelMaterial. The index serves to name a material
// that has no name, so the third unnamed one at index 2 becomes "material2".
ModelMaterial readMaterial(const aiMaterial& source, unsigned int index,
                           std::vector<std::string>& notes) {
    ModelMaterial material;
    aiString name;
    if (source.Get(AI_MATKEY_NAME, name) == AI_SUCCESS && name.length > 0) {
        material.name = name.C_Str();
    } else {
        material.name = "material" + std::to_string(index);
    }
    aiColor4D baseColor;
    aiColor3D color;
    // The base colour has an alpha, which is dropped here; the diffuse colour is asked for just
    // when there is no base colour.
    if (source.Get(AI_MATKEY_BASE_COLOR, baseColor) == AI_SUCCESS) {
        material.diffuse = {baseColor.r, baseColor.g, baseColor.b};
    } else if (source.Get(AI_MATKEY_COLOR_DIFFUSE, color) == AI_SUCCESS) {
        material.diffuse = colorOf(color);
    }
    float metallic = 0.0f;
    const bool hasMetallic = source.Get(AI_MATKEY_METALLIC_FACTOR, metallic) == AI_SUCCESS;
    // A specular colour given in the file wins over one derived from the metallic factor, and the
    // diffuse colour is then left as it is.
    if (source.Get(AI_MATKEY_COLOR_SPECULAR, color) == AI_SUCCESS) {
        material.specular = colorOf(color);
    } else if (hasMetallic) {
        // A metal reflects its base colour specularly; a dielectric about 4 % (index 1.5).
        for (int c = 0; c < 3; ++c) {
            // The specular line must come before the diffuse one, as it needs the unreduced base
            // colour. With metallic 0.5 and a base colour of 0.8, specular becomes 0.02 + 0.4 =
            // 0.42 and diffuse falls to 0.4.
            material.specular[c] = 0.04f * (1.0f - metallic) + material.diffuse[c] * metallic;
            material.diffuse[c] *= 1.0f - metallic;
        }
    }
    float roughness = 1.0f;
    float shininess = 0.0f;
    if (source.Get(AI_MATKEY_ROUGHNESS_FACTOR, roughness) == AI_SUCCESS) {
        material.roughness = roughness;
    } else if (source.Get(AI_MATKEY_SHININESS, shininess) == AI_SUCCESS && shininess > 0.0f) {
        // The Phong exponent n of a Blinn-Phong lobe matches a microfacet roughness of
        // sqrt(2 / (n + 2)) (Walter et al., "Microfacet Models for Refraction through Rough
        // Surfaces", EGSR 2007, section 5.2).
        material.roughness = std::sqrt(2.0f / (shininess + 2.0f));
    }
    if (source.Get(AI_MATKEY_COLOR_EMISSIVE, color) == AI_SUCCESS) {
        float intensity = 1.0f;
        // The result is not tested because a missing intensity leaves the 1 set above, which keeps
        // the emissive colour unscaled.
        source.Get(AI_MATKEY_EMISSIVE_INTENSITY, intensity);
        material.emission = {color.r * intensity, color.g * intensity, color.b * intensity};
    }
    aiString texture;
    if (source.GetTexture(aiTextureType_BASE_COLOR, 0, &texture) == AI_SUCCESS ||
        source.GetTexture(aiTextureType_DIFFUSE, 0, &texture) == AI_SUCCESS) {
        // A name starting with '*' is Assimp's reference to a texture held inside the scene, so
        // there is no file to name and diffuseTexture stays empty.
        if (texture.length > 0 && texture.data[0] == '*') {
            notes.push_back("material '" + material.name +
                            "': its texture is embedded in the model file, which is not "
                            "imported; the material keeps its colour");
        } else {
            material.diffuseTexture = texture.C_Str();
        }
    }
    return material;
}

/// Walks the node tree, placing each node's meshes with its accumulated transform.
void addNode(const aiScene& scene, const aiNode& node, const aiMatrix4x4& parentTransform,
             ModelDescription& model) {
    // The parent stands on the left, so a vertex goes through its own node's transform first. With
    // a parent that moves by (1, 0, 0) and a child that scales by 2, the vertex (1, 0, 0) lands at
    // (3, 0, 0).
    const aiMatrix4x4 transform = parentTransform * node.mTransformation;
    for (unsigned int m = 0; m < node.mNumMeshes; ++m) {
        const aiMesh& source = *scene.mMeshes[node.mMeshes[m]];
        // The import sorts meshes by primitive type, so a mesh without the triangle bit has
        // nothing to offer here.
        if ((source.mPrimitiveTypes & aiPrimitiveType_TRIANGLE) == 0) {
            continue;
        }
        ModelMesh mesh;
        mesh.name = source.mName.length > 0 ? std::string(source.mName.C_Str())
                                            : "mesh" + std::to_string(node.mMeshes[m]);
        // The node's name goes in front so that a mesh placed by several nodes can be told apart:
        // "wheel" under the node "left" becomes "left.wheel". Equal names are not doubled.
        if (node.mName.length > 0 && mesh.name != node.mName.C_Str()) {
            mesh.name = std::string(node.mName.C_Str()) + "." + mesh.name;
        }
        mesh.materialIndex = static_cast<int>(source.mMaterialIndex);
        mesh.positions.reserve(source.mNumVertices);
        for (unsigned int v = 0; v < source.mNumVertices; ++v) {
            // The mirroring comes after the node transform, because the matrices are given in the
            // model's own axes.
            mesh.positions.push_back(toSceneAxes(transform * source.mVertices[v]));
        }
        // The first texture coordinate set is taken, and its third component is dropped. Without
        // one the list stays empty, which tells the scene conversion that the mesh has no
        // coordinates.
        if (source.HasTextureCoords(0)) {
            mesh.textureCoordinates.reserve(source.mNumVertices);
            for (unsigned int v = 0; v < source.mNumVertices; ++v) {
                mesh.textureCoordinates.push_back(
                    {source.mTextureCoords[0][v].x, source.mTextureCoords[0][v].y});
            }
        }
        for (unsigned int f = 0; f < source.mNumFaces; ++f) {
            const aiFace& face = source.mFaces[f];
            // The mirror turns every face over; taking the corners in reverse order turns it
            // back, so that an open surface keeps its front (where an emitter shines).
            if (face.mNumIndices == 3) {
                mesh.triangles.push_back({static_cast<int>(face.mIndices[0]),
                                          static_cast<int>(face.mIndices[2]),
                                          static_cast<int>(face.mIndices[1])});
            }
        }
        model.meshes.push_back(std::move(mesh));
    }
    for (unsigned int c = 0; c < node.mNumChildren; ++c) {
        // The accumulated transform is handed down, so a child need not look up its parents.
        addNode(scene, *node.mChildren[c], transform, model);
    }
}

// Gives a node's transform to model space by climbing to the root and multiplying each parent on
// the left, the same order addNode reaches on its way down. A null node gives the identity, which
// serves a camera whose node is not found.
aiMatrix4x4 globalTransformOf(const aiNode* node) {
    aiMatrix4x4 transform;
    for (; node != nullptr; node = node->mParent) {
        transform = node->mTransformation * transform;
    }
    return transform;
}

// Judges by the file name's ending alone, in any letter case, so "Room.GLB" counts. A path without
// a dot gives an empty ending and is not glTF.
bool isGltf(const std::string& path) {
    std::string ending = path.substr(
        path.find_last_of('.') == std::string::npos ? path.size() : path.find_last_of('.'));
    for (char& c : ending) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return ending == ".gltf" || ending == ".glb";
}

// Takes the first camera and leaves model.camera empty when there is none. Assimp ties a camera to
// its node by a shared name, hence the search by camera name. The caller must have made sure that
// there is a root node.
void readCamera(const aiScene& scene, bool isFromGltf, ModelDescription& model) {
    if (scene.mNumCameras == 0) {
        return;
    }
    const aiCamera& camera = *scene.mCameras[0];
    const aiMatrix4x4 transform = globalTransformOf(scene.mRootNode->FindNode(camera.mName));
    // The 3x3 part drops the translation, which must not act on directions. Any scale in the node
    // stays in, so the look and up vectors need not have unit length.
    aiMatrix3x3 rotation(transform);
    ModelCamera result;
    result.look = toSceneAxes(rotation * camera.mLookAt);
    result.up = toSceneAxes(rotation * camera.mUp);
    result.aspect = camera.mAspect;
    if (isFromGltf) {
        // Assimp's glTF reader copies the node's translation into the camera's position, which
        // the node then moves a second time, and gives the vertical angle times the aspect in
        // place of the horizontal angle.
        result.position = toSceneAxes(transform * aiVector3D(0.0f, 0.0f, 0.0f));
        // An aspect of 0 means that none was given; taking 1 avoids dividing by zero and makes the
        // horizontal angle equal to the vertical one.
        const float aspect = camera.mAspect > 0.0f ? camera.mAspect : 1.0f;
        const float vertical = camera.mHorizontalFOV / aspect;
        // Angles do not scale with the aspect but their half-angle tangents do. For a stored 1.6
        // and an aspect of 2 the vertical angle is 0.8, tan 0.4 is about 0.423, and 2 atan(0.846)
        // gives about 1.40 radians.
        result.horizontalFieldOfView = 2.0f * std::atan(aspect * std::tan(0.5f * vertical));
    } else {
        result.position = toSceneAxes(transform * camera.mPosition);
        // Assimp gives half the horizontal angle.
        result.horizontalFieldOfView = 2.0f * camera.mHorizontalFOV;
    }
    model.camera = result;
    if (scene.mNumCameras > 1) {
        model.notes.push_back("the model has " + std::to_string(scene.mNumCameras) +
                              " cameras; the first, '" + std::string(camera.mName.C_Str()) +
                              "', is used");
    }
}

// Copies the Assimp scene into a ModelDescription that no longer refers to it. The triangle limit
// is tested first, on the face counts alone, so that an oversized model is refused before its
// vertices are copied.
ModelDescription convert(const aiScene& scene, bool isFromGltf) {
    ModelDescription model;
    long long triangleCount = 0;
    for (unsigned int m = 0; m < scene.mNumMeshes; ++m) {
        triangleCount += scene.mMeshes[m]->mNumFaces;
    }
    if (triangleCount > AssimpLibrary::triangleLimit) {
        throw korvane::utility::Exception("the model has " + std::to_string(triangleCount) +
                                              " triangles, more than " +
                                              std::to_string(AssimpLibrary::triangleLimit),
                                          AssimpLibrary::className, "read");
    }
    // Every material is copied, in Assimp's order, used or not, because the meshes refer to them
    // by that index.
    for (unsigned int i = 0; i < scene.mNumMaterials; ++i) {
        model.materials.push_back(readMaterial(*scene.mMaterials[i], i, model.notes));
    }
    if (scene.mRootNode != nullptr) {
        addNode(scene, *scene.mRootNode, aiMatrix4x4(), model);
        readCamera(scene, isFromGltf, model);
    }
    // Empty when no node places a triangle mesh, which also covers a scene without a root node.
    if (model.meshes.empty()) {
        throw korvane::utility::Exception("the model has no triangles", AssimpLibrary::className,
                                          "read");
    }
    return model;
}

/// The bytes of a PLY scalar type; 0 for a name that is none.
std::size_t plyTypeSize(const std::string& type) {
    // PLY files use two sets of names for the same types, such as "float" and "float32", and both
    // are listed. The table is built once and then only read, so several threads may share it.
    static const std::map<std::string, std::size_t> sizes = {
        {"char", 1},  {"uchar", 1},   {"int8", 1},   {"uint8", 1},  {"short", 2}, {"ushort", 2},
        {"int16", 2}, {"uint16", 2},  {"int", 4},    {"uint", 4},   {"int32", 4}, {"uint32", 4},
        {"float", 4}, {"float32", 4}, {"double", 8}, {"float64", 8}};
    const auto found = sizes.find(type);
    return found == sizes.end() ? 0 : found->second;
}

// One property line of the header: the bytes of a value or, for a list, of one entry. A countSize
// of 0 marks a scalar.
struct PlyProperty {
    std::size_t size = 0;
    /// For a list: the size of its count, which comes first.
    std::size_t countSize = 0;
};

// One element line of the header: how many instances the data hold and the properties that make up
// each, in file order.
struct PlyElement {
    unsigned long long count = 0;
    std::vector<PlyProperty> properties;
};

/// An unsigned count of 1, 2 or 4 bytes in the file's byte order.
unsigned long long readPlyCount(const unsigned char* bytes, std::size_t size, bool isBigEndian) {
    unsigned long long value = 0;
    for (std::size_t i = 0; i < size; ++i) {
        // Puts the least significant byte lowest whatever the file's order. The bytes 1, 2 read as
        // 2 + 256 = 258 in big-endian order and as 1 + 512 = 513 in little-endian order.
        value |= static_cast<unsigned long long>(bytes[isBigEndian ? size - 1 - i : i]) << (8 * i);
    }
    return value;
}

/// Whether the data after a PLY header hold every element the header announces.
bool isPlyDataComplete(std::istream& stream, const std::string& format,
                       const std::vector<PlyElement>& elements) {
    // In the text format each instance of an element takes a line of its own. Values beyond those
    // announced are ignored.
    if (format == "ascii") {
        std::string line;
        for (const PlyElement& element : elements) {
            for (unsigned long long i = 0; i < element.count; ++i) {
                if (!std::getline(stream, line)) {
                    return false;
                }
                std::istringstream values(line);
                for (const PlyProperty& property : element.properties) {
                    double value = 0.0;
                    if (!(values >> value)) {
                        return false;
                    }
                    // A list's first value is its count, and that many entries must follow. A
                    // scalar starts the loop at 0 and so reads nothing more. The count is copied
                    // into n first, because the body overwrites value.
                    for (double n = property.countSize > 0 ? value : 0.0; n > 0.0; n -= 1.0) {
                        if (!(values >> value)) {
                            return false;
                        }
                    }
                }
            }
        }
        return true;
    }
    // The caller has already refused other format names, so what is not big-endian here is
    // little-endian.
    const bool isBigEndian = format == "binary_big_endian";
    // The stream stands just after the end_header line, so this takes the data part alone into
    // memory, and offsets count from its first byte.
    const std::string data((std::istreambuf_iterator<char>(stream)),
                           std::istreambuf_iterator<char>());
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    std::size_t at = 0;
    for (const PlyElement& element : elements) {
        for (unsigned long long i = 0; i < element.count; ++i) {
            for (const PlyProperty& property : element.properties) {
                // A scalar's bytes are not looked at, so moving on is enough; the test at the end
                // of the instance catches an offset past the end.
                if (property.countSize == 0) {
                    at += property.size;
                    continue;
                }
                // The count itself is about to be read, so its bytes must lie inside the data.
                // This also stops an offset that earlier scalars have already carried past the
                // end.
                if (at + property.countSize > data.size()) {
                    return false;
                }
                const unsigned long long n =
                    readPlyCount(bytes + at, property.countSize, isBigEndian);
                at += property.countSize;
                // An entry takes at least one byte, so a count above the size of all the data
                // cannot be met. Refusing it here also keeps the multiplication below small.
                if (n > data.size()) {
                    return false;
                }
                at += static_cast<std::size_t>(n) * property.size;
            }
            // Testing after each instance ends the loop soon, however large a count the header
            // claims. With vertices of 12 bytes and 100 bytes of data, the ninth vertex reaches
            // 108 and the answer is false.
            if (at > data.size()) {
                return false;
            }
        }
    }
    return true;
}

/// Assimp 5.2's PLY reader loops for ever on a header that the file ends inside, and aborts
/// the process (an assertion) on data that end early, so a PLY file is walked through here
/// before Assimp sees it: the header must end, name known types and the data must hold every
/// element it announces.
void checkPly(const std::string& path) {
    std::ifstream stream(path, std::ios::binary);
    std::string line;
    // A file that cannot be opened or does not start with the PLY word is let through without
    // complaint, as Assimp handles the other formats and reports its own errors. The second
    // spelling allows for Windows line ends.
    if (!std::getline(stream, line) || (line != "ply" && line != "ply\r")) {
        return;
    }
    // Throws on each call, and the code below relies on that: nothing after a refuse call in the
    // same branch is reached.
    const auto refuse = [&path](const std::string& reason) {
        throw korvane::utility::Exception("couldnt read model file " + path + ": " + reason,
                                          AssimpLibrary::className, "read");
    };
    std::string format;
    std::vector<PlyElement> elements;
    std::size_t length = line.size();
    for (;;) {
        // The limit keeps a file with no end_header line from being read line by line to its end.
        if (!std::getline(stream, line) || length > plyHeaderLimit) {
            refuse("its PLY header has no end_header line");
        }
        length += line.size() + 1;
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (word == "end_header") {
            break;
        }
        // Header lines with another first word, such as comments, match no branch and are passed
        // over.
        if (word == "format") {
            words >> format;
        } else if (word == "element") {
            std::string name;
            PlyElement element;
            if (!(words >> name >> element.count)) {
                refuse("its PLY header has a malformed element line");
            }
            elements.push_back(element);
        } else if (word == "property") {
            std::string type;
            words >> type;
            PlyProperty property;
            if (type == "list") {
                std::string countType;
                words >> countType >> type;
                // For "property list uchar int vertex_indices" the count takes 1 byte and an entry
                // 4, so a triangle's list is 1 + 3 * 4 = 13 bytes long.
                property.countSize = plyTypeSize(countType);
                if (property.countSize == 0 || property.countSize == 8) {
                    refuse("its PLY header has a list of unknown count type");
                }
            }
            property.size = plyTypeSize(type);
            // A property belongs to the element line last seen, so one must have come before it;
            // back() on an empty list would be undefined.
            if (property.size == 0 || elements.empty()) {
                refuse("its PLY header has a property of unknown type or outside any element");
            }
            elements.back().properties.push_back(property);
        }
    }
    // Also refuses a header with no format line, which leaves the name empty. It must come before
    // the data are walked, since isPlyDataComplete does not check the name itself.
    if (format != "ascii" && format != "binary_little_endian" && format != "binary_big_endian") {
        refuse("its PLY format is not ascii, binary_little_endian or binary_big_endian");
    }
    if (!isPlyDataComplete(stream, format, elements)) {
        refuse("the file ends before the PLY data its header announces");
    }
}

}  // namespace

// The PLY check runs before the importer exists and throws its own message. The scene belongs to
// the importer and goes with it at the end of the block, so convert has to copy out everything it
// returns.
ModelDescription AssimpLibrary::read(const std::string& path) {
    checkPly(path);
    try {
        Assimp::Importer importer;
        // Tells the sorting step below to throw away the point and line meshes it separates out.
        importer.SetPropertyInteger(AI_CONFIG_PP_SBP_REMOVE,
                                    aiPrimitiveType_POINT | aiPrimitiveType_LINE);
        // Adding a step that joins identical vertices would change which vertices the triangles
        // share, and SceneConversion takes that sharing as the sign of a smooth surface.
        const aiScene* scene = importer.ReadFile(
            path, aiProcess_Triangulate | aiProcess_SortByPType | aiProcess_ValidateDataStructure);
        if (scene == nullptr || (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE) != 0) {
            std::string reason = importer.GetErrorString();
            if (reason.empty()) {
                reason = "the model is incomplete";
            }
            throw korvane::utility::Exception("couldnt read model file " + path + ": " + reason,
                                              className, "read");
        }
        return convert(*scene, isGltf(path));
    } catch (const korvane::utility::Exception&) {
        // Exceptions of the project's own type, such as those from convert, pass unchanged;
        // without this earlier handler the next one might wrap their message a second time.
        throw;
    } catch (const std::exception& exception) {
        throw korvane::utility::Exception(
            "couldnt read model file " + path + ": " + exception.what(), className, "read");
    }
}

}  // namespace lumicorder2::importing
