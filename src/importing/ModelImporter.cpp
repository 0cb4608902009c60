/*
 * Makes a render's files from a model file. Everything that can be refused beforehand, such as
 * names already in use, an unreadable model or a mesh that cannot be converted, is dealt with
 * while the results are still held in memory. Writing starts after that, with the companion meshes
 * first, then the scene and the options last.
 */
#include "importing/ModelImporter.hpp"

#include "control/AtomicFileWriter.hpp"
#include "control/RenderDataFiling.hpp"
#include "importing/AssimpLibrary.hpp"
#include "importing/SceneConversion.hpp"
#include "importing/SceneFileWriter.hpp"
#include "modelling/MeshLargeFile.hpp"
#include "utility/Exception.hpp"

#include <filesystem>
#include <sstream>
#include <utility>
#include <vector>

namespace lumicorder2::importing {

ModelImporter::Report ModelImporter::import(const std::string& modelPath, const std::string& stem) {
    Report report;
    report.sceneFile = stem + control::RenderDataFiling::sceneFileEnding;
    report.optionsFile = stem + control::RenderDataFiling::optionsFileEnding;
    // Tested before the model is read, so that a taken name is reported without a long import.
    // Either file alone is enough to refuse.
    for (const std::string& file : {report.sceneFile, report.optionsFile}) {
        if (std::filesystem::exists(file)) {
            throw korvane::utility::Exception(
                "there is a render at " + stem + " already (" + file + " exists)", className,
                "import");
        }
    }
    const ModelDescription model = AssimpLibrary::read(modelPath);
    const std::string modelFolder = std::filesystem::path(modelPath).parent_path().string();
    const std::string sceneFolder = std::filesystem::path(report.sceneFile).parent_path().string();
    ConvertedScene scene = SceneConversion::convert(model, modelFolder, sceneFolder);

    // Large meshes go into companion files beside the scene, named after it.
    const std::string stemName = std::filesystem::path(stem).filename().string();
    std::vector<std::pair<std::string, std::string>> companions;
    int largeCount = 0;
    for (SceneMesh& mesh : scene.meshes) {
        if (!mesh.isLarge) {
            continue;
        }
        // The number counts large meshes and not all meshes: if the second and fourth are large,
        // they get ".mesh1" and ".mesh2". The scene keeps the bare file name, while the path with
        // the folder is for writing.
        mesh.companionFile =
            stemName + ".mesh" + std::to_string(++largeCount) + modelling::MeshLargeFile::extension;
        const std::string path =
            (std::filesystem::path(report.sceneFile).parent_path() / mesh.companionFile).string();
        if (std::filesystem::exists(path)) {
            throw korvane::utility::Exception(
                "there is a render at " + stem + " already (" + path + " exists)", className,
                "import");
        }
        // The encoded bytes wait here until the loop is done, so a name clash found at a later
        // mesh leaves no earlier companion file behind.
        companions.emplace_back(
            path, modelling::MeshLargeFile::encode(mesh.positions, mesh.largeTriangles));
        report.companionFiles.push_back(path);
    }

    std::ostringstream sceneText;
    // Must follow the loop above, which fills in the companion file names.
    SceneFileWriter::writeScene(scene, sceneText);
    std::ostringstream optionsText;
    SceneFileWriter::writeOptions(scene, model.camera, optionsText);
    // The companion files first, so that the scene never names a file not yet there.
    for (const auto& [path, bytes] : companions) {
        control::AtomicFileWriter::writeWhole(path, control::RenderDataFiling::temporaryFileEnding,
                                              bytes);
    }
    control::AtomicFileWriter::writeWhole(
        report.sceneFile, control::RenderDataFiling::temporaryFileEnding, sceneText.view());
    control::AtomicFileWriter::writeWhole(
        report.optionsFile, control::RenderDataFiling::temporaryFileEnding, optionsText.view());

    report.meshCount = static_cast<int>(scene.meshes.size());
    for (const SceneMesh& mesh : scene.meshes) {
        // Counts the converted meshes, so pieces split off and triangles dropped show in the
        // totals, which may differ from the model file's.
        report.triangleCount += static_cast<long long>(mesh.getTriangleCount());
    }
    report.materialCount = static_cast<int>(scene.materials.size());
    report.hasModelCamera = model.camera.has_value();
    // These begin with the reader's own notes, which the conversion copies first.
    report.notes = scene.notes;
    return report;
}

}  // namespace lumicorder2::importing
