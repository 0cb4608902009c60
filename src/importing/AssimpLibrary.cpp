#include "importing/AssimpLibrary.hpp"

#include "utility/Exception.hpp"

#include <assimp/Importer.hpp>
#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <cctype>
#include <cmath>
#include <exception>
#include <string>

namespace lumicorder2::importing {
namespace {

using korvane::graphics::Vector3f;

/// The model's right-handed axes become the renderer's left-handed ones by mirroring z.
Vector3f toSceneAxes(const aiVector3D& v) {
    return Vector3f(v.x, v.y, -v.z);
}

std::array<float, 3> colorOf(const aiColor3D& color) {
    return {color.r, color.g, color.b};
}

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
    if (source.Get(AI_MATKEY_BASE_COLOR, baseColor) == AI_SUCCESS) {
        material.diffuse = {baseColor.r, baseColor.g, baseColor.b};
    } else if (source.Get(AI_MATKEY_COLOR_DIFFUSE, color) == AI_SUCCESS) {
        material.diffuse = colorOf(color);
    }
    float metallic = 0.0f;
    const bool hasMetallic = source.Get(AI_MATKEY_METALLIC_FACTOR, metallic) == AI_SUCCESS;
    if (source.Get(AI_MATKEY_COLOR_SPECULAR, color) == AI_SUCCESS) {
        material.specular = colorOf(color);
    } else if (hasMetallic) {
        // A metal reflects its base colour specularly; a dielectric about 4 % (index 1.5).
        for (int c = 0; c < 3; ++c) {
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
        source.Get(AI_MATKEY_EMISSIVE_INTENSITY, intensity);
        material.emission = {color.r * intensity, color.g * intensity, color.b * intensity};
    }
    aiString texture;
    if (source.GetTexture(aiTextureType_BASE_COLOR, 0, &texture) == AI_SUCCESS ||
        source.GetTexture(aiTextureType_DIFFUSE, 0, &texture) == AI_SUCCESS) {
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
    const aiMatrix4x4 transform = parentTransform * node.mTransformation;
    for (unsigned int m = 0; m < node.mNumMeshes; ++m) {
        const aiMesh& source = *scene.mMeshes[node.mMeshes[m]];
        if ((source.mPrimitiveTypes & aiPrimitiveType_TRIANGLE) == 0) {
            continue;
        }
        ModelMesh mesh;
        mesh.name = source.mName.length > 0 ? std::string(source.mName.C_Str())
                                            : "mesh" + std::to_string(node.mMeshes[m]);
        if (node.mName.length > 0 && mesh.name != node.mName.C_Str()) {
            mesh.name = std::string(node.mName.C_Str()) + "." + mesh.name;
        }
        mesh.materialIndex = static_cast<int>(source.mMaterialIndex);
        mesh.positions.reserve(source.mNumVertices);
        for (unsigned int v = 0; v < source.mNumVertices; ++v) {
            mesh.positions.push_back(toSceneAxes(transform * source.mVertices[v]));
        }
        if (source.HasTextureCoords(0)) {
            mesh.textureCoordinates.reserve(source.mNumVertices);
            for (unsigned int v = 0; v < source.mNumVertices; ++v) {
                mesh.textureCoordinates.push_back(
                    {source.mTextureCoords[0][v].x, source.mTextureCoords[0][v].y});
            }
        }
        for (unsigned int f = 0; f < source.mNumFaces; ++f) {
            const aiFace& face = source.mFaces[f];
            if (face.mNumIndices == 3) {
                mesh.triangles.push_back({static_cast<int>(face.mIndices[0]),
                                          static_cast<int>(face.mIndices[1]),
                                          static_cast<int>(face.mIndices[2])});
            }
        }
        model.meshes.push_back(std::move(mesh));
    }
    for (unsigned int c = 0; c < node.mNumChildren; ++c) {
        addNode(scene, *node.mChildren[c], transform, model);
    }
}

aiMatrix4x4 globalTransformOf(const aiNode* node) {
    aiMatrix4x4 transform;
    for (; node != nullptr; node = node->mParent) {
        transform = node->mTransformation * transform;
    }
    return transform;
}

bool isGltf(const std::string& path) {
    std::string ending = path.substr(
        path.find_last_of('.') == std::string::npos ? path.size() : path.find_last_of('.'));
    for (char& c : ending) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return ending == ".gltf" || ending == ".glb";
}

void readCamera(const aiScene& scene, bool isFromGltf, ModelDescription& model) {
    if (scene.mNumCameras == 0) {
        return;
    }
    const aiCamera& camera = *scene.mCameras[0];
    const aiMatrix4x4 transform = globalTransformOf(scene.mRootNode->FindNode(camera.mName));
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
        const float aspect = camera.mAspect > 0.0f ? camera.mAspect : 1.0f;
        const float vertical = camera.mHorizontalFOV / aspect;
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
    for (unsigned int i = 0; i < scene.mNumMaterials; ++i) {
        model.materials.push_back(readMaterial(*scene.mMaterials[i], i, model.notes));
    }
    if (scene.mRootNode != nullptr) {
        addNode(scene, *scene.mRootNode, aiMatrix4x4(), model);
        readCamera(scene, isFromGltf, model);
    }
    if (model.meshes.empty()) {
        throw korvane::utility::Exception("the model has no triangles", AssimpLibrary::className,
                                          "read");
    }
    return model;
}

}  // namespace

ModelDescription AssimpLibrary::read(const std::string& path) {
    try {
        Assimp::Importer importer;
        importer.SetPropertyInteger(AI_CONFIG_PP_SBP_REMOVE,
                                    aiPrimitiveType_POINT | aiPrimitiveType_LINE);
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
        throw;
    } catch (const std::exception& exception) {
        throw korvane::utility::Exception(
            "couldnt read model file " + path + ": " + exception.what(), className, "read");
    }
}

}  // namespace lumicorder2::importing
