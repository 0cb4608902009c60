#include "importing/ModelImporter.hpp"

#include "control/AtomicFileWriter.hpp"
#include "control/RenderDataFiling.hpp"
#include "importing/AssimpLibrary.hpp"
#include "importing/SceneConversion.hpp"
#include "importing/SceneFileWriter.hpp"
#include "utility/Exception.hpp"

#include <filesystem>
#include <sstream>

namespace lumicorder2::importing {

ModelImporter::Report ModelImporter::import(const std::string& modelPath, const std::string& stem) {
    Report report;
    report.sceneFile = stem + control::RenderDataFiling::sceneFileEnding;
    report.optionsFile = stem + control::RenderDataFiling::optionsFileEnding;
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
    const ConvertedScene scene = SceneConversion::convert(model, modelFolder, sceneFolder);

    std::ostringstream sceneText;
    SceneFileWriter::writeScene(scene, sceneText);
    std::ostringstream optionsText;
    SceneFileWriter::writeOptions(scene, model.camera, optionsText);
    control::AtomicFileWriter::writeWhole(
        report.sceneFile, control::RenderDataFiling::temporaryFileEnding, sceneText.view());
    control::AtomicFileWriter::writeWhole(
        report.optionsFile, control::RenderDataFiling::temporaryFileEnding, optionsText.view());

    report.meshCount = static_cast<int>(scene.meshes.size());
    for (const SceneMesh& mesh : scene.meshes) {
        report.triangleCount += static_cast<long long>(mesh.triangles.size());
    }
    report.materialCount = static_cast<int>(scene.materials.size());
    report.hasModelCamera = model.camera.has_value();
    report.notes = scene.notes;
    return report;
}

}  // namespace lumicorder2::importing
