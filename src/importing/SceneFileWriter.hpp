#pragma once

#include "importing/SceneConversion.hpp"

#include <optional>
#include <ostream>

namespace lumicorder2::importing {

/// Writes a converted model as the renderer's XML files: the scene file (every material, one
/// mesh object per mesh, the added light if any, and last the root instance that holds them all
/// in place) and an options file whose camera is the model's, or one that frames the whole
/// model from the viewer's side when the model has none. Numbers in the classic locale.
class SceneFileWriter {
public:
    /// The image's width in pixels; the height follows the camera's aspect (4:3 without one).
    static constexpr int imageWidth = 640;

    static void writeScene(const ConvertedScene& scene, std::ostream& stream);
    static void writeOptions(const ConvertedScene& scene, const std::optional<ModelCamera>& camera,
                             std::ostream& stream);

    SceneFileWriter() = delete;
};

}  // namespace lumicorder2::importing
