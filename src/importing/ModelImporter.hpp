#pragma once

#include <string>
#include <vector>

namespace lumicorder2::importing {

/// Makes a render from a model file: reads the model (`AssimpLibrary`), converts it
/// (`SceneConversion`) and writes the stem's scene file and options file (`SceneFileWriter`),
/// each through a temporary file renamed into place, the options file only after the scene
/// file; before them, a companion file STEM.meshN.l2mesh beside the scene for each large mesh
/// (`modelling::MeshLargeFile`). Refuses to replace the files of an existing render. One thread.
class ModelImporter {
public:
    static constexpr const char* className = "lumicorder2::importing::ModelImporter";

    /// What an import made.
    struct Report {
        std::string sceneFile;
        std::string optionsFile;
        int meshCount = 0;
        long long triangleCount = 0;
        int materialCount = 0;
        bool hasModelCamera = false;
        /// The large meshes' companion files, in the order of their meshes.
        std::vector<std::string> companionFiles;
        /// What was repaired, split, added or left out, one sentence each.
        std::vector<std::string> notes;
    };

    /// Throws the `Exception`s of the three parts, and "there is a render at <stem> already
    /// (<file> exists)" (method "import") when the stem has a scene, options or companion file
    /// already; then no
    /// file is written.
    static Report import(const std::string& modelPath, const std::string& stem);

    ModelImporter() = delete;
};

}  // namespace lumicorder2::importing
