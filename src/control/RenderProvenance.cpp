/*
 * Collects facts about a render into the labelled entries that accompany its pictures. A single
 * function reads the scene and options files from disk and the status, state and image from the
 * render data, and leaves out entries whose source is absent. It changes nothing in the render
 * data, but walks through all pixels, so its cost grows with the image.
 */
#include "control/RenderProvenance.hpp"

#include "control/RenderData.hpp"
#include "control/RenderDataFiling.hpp"
#include "control/RenderingState.hpp"
#include "control/RenderingStatus.hpp"
#include "imaging/ImageAccumulation.hpp"
#include "imaging/ImageCieXyz.hpp"
#include "utility/Sha256.hpp"

#include <iomanip>
#include <locale>
#include <sstream>
#include <thread>
#include <vector>

#ifndef LUMICORDER2_VERSION
// Used when the build defines no version. A definition has to be a string literal, because it is
// joined to the program name by literal concatenation.
#define LUMICORDER2_VERSION "unknown"
#endif

namespace lumicorder2::control {

using imaging::PictureProvenance;

// Hashes both files anew on each call, so edits made since the render began show up in the
// digests.
PictureProvenance RenderProvenance::make(const std::string& stem, const RenderData& renderData,
                                         int workerCount, const std::string& commandLine) {
    PictureProvenance provenance;
    provenance.set(PictureProvenance::softwareVersionKey, "Lumicorder " LUMICORDER2_VERSION);
    const std::string sceneFile = stem + RenderDataFiling::sceneFileEnding;
    provenance.set(PictureProvenance::sceneFileKey, sceneFile);
    provenance.set(PictureProvenance::sceneSha256Key,
                   korvane::utility::Sha256::hashFile(sceneFile));
    provenance.set(PictureProvenance::optionsSha256Key,
                   korvane::utility::Sha256::hashFile(stem + RenderDataFiling::optionsFileEnding));
    const RenderingStatus* status = renderData.getStatus();
    if (status != nullptr) {
        provenance.set(PictureProvenance::framesKey, std::to_string(status->getFramesCompleted()));
        provenance.set(PictureProvenance::renderTimeKey,
                       std::to_string(status->getWorkDurationTotal()) + " s");
    }
    const RenderingState* state = renderData.getState();
    const imaging::ImageCieXyz* image = renderData.getImage();
    // The length is the divisor below, so an image without pixels gets no samples entry.
    if (state != nullptr && image != nullptr && image->getLength() > 0) {
        // The pixels' own counts: the accumulation's samples count holds only the samples of
        // the session that is running, and none in a session that only writes pictures.
        const imaging::ImageAccumulation& accumulation = state->getImageAccumulation();
        double samples = 0.0;
        for (int y = 0; y < accumulation.getHeight(); ++y) {
            for (int x = 0; x < accumulation.getWidth(); ++x) {
                samples += accumulation.getStats(x, y).count;
            }
        }
        // The classic locale: a desktop program's locale could make the point a comma.
        std::ostringstream text;
        text.imbue(std::locale::classic());
        // Gives the mean with one decimal: 1000 samples over a length of 400 are written as "2.5".
        text << std::fixed << std::setprecision(1) << samples / image->getLength();
        provenance.set(PictureProvenance::samplesPerPixelKey, text.str());
    }
    if (workerCount > 0) {
        provenance.set(PictureProvenance::threadsKey, std::to_string(workerCount));
    } else {
        // The standard library may answer 0 when it cannot tell the number of cores, and the text
        // then shows that 0.
        provenance.set(
            PictureProvenance::threadsKey,
            "one per core (" + std::to_string(std::thread::hardware_concurrency()) + ")");
    }
    if (!commandLine.empty()) {
        provenance.set(PictureProvenance::commandLineKey, commandLine);
    }
    // A count of 0 means a whole render, which gets no shards entry.
    if (status != nullptr && status->getShardRecord().count > 0) {
        const RenderingStatus::ShardRecord& record = status->getShardRecord();
        std::vector<int> every(static_cast<std::size_t>(record.count));
        for (int i = 0; i < record.count; ++i) {
            every[static_cast<std::size_t>(i)] = i;
        }
        // Completeness is judged by comparing texts: the merge stored describeShards of the
        // indices it took, and this is held against the text for 0 to count - 1. With 0, 1 and 3
        // of 4 merged the texts differ. If describeShards changed its wording, complete sets saved
        // earlier would be shown as partial.
        const bool isPartial =
            record.isMerged() && record.mergedShards != RenderingStatus::describeShards(every);
        provenance.set(PictureProvenance::shardsKey,
                       record.getText() + (isPartial ? " (partial: the others are missing)" : ""));
    }
    return provenance;
}

}  // namespace lumicorder2::control
