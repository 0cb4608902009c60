/*
 * Joins the files saved by separate shard sessions into one ordinary render set. The merge finds
 * shard state files by name, settles on one shard count and checks in two passes: first the status
 * records against digests of the scene and options files, then the loaded states and images.
 * Shards are read by helper threads but added by the calling thread in ascending index order, so
 * thread timing cannot change the result. Problems are gathered in a report and either refuse the
 * merge or, in a partial one, leave the shard out. Writing starts after the last check.
 */
#include "control/RenderMerge.hpp"

#include "control/AtomicFileWriter.hpp"
#include "control/RenderDataFiling.hpp"
#include "control/RenderKernel.hpp"
#include "control/RenderShard.hpp"
#include "control/RenderingOptions.hpp"
#include "control/RenderingState.hpp"
#include "control/RenderingStatus.hpp"
#include "imaging/ImageCieXyz.hpp"
#include "imaging/ImageMerge.hpp"
#include "imaging/PixelMoments.hpp"
#include "utility/ByteSerializerIn.hpp"
#include "utility/ByteSerializerOut.hpp"
#include "utility/Exception.hpp"
#include "utility/SerializerItems.hpp"
#include "utility/Sha256.hpp"
#include "utility/XmlSerializerIn.hpp"
#include "utility/XmlSerializerOut.hpp"

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <system_error>
#include <utility>

namespace lumicorder2::control {

namespace {

using korvane::utility::Exception;

// Has to match the text RenderShard::getSavedStem puts in: parseShardFile compares a found name
// with the rebuilt one, so a difference would make it reject all shards.
constexpr const char* shardInfix = ".shard-";

// The error code overload keeps a failing lookup from throwing; the path then counts as no regular
// file.
bool isRegularFile(const std::string& fileName) {
    std::error_code ignored;
    return std::filesystem::is_regular_file(fileName, ignored);
}

/// The shard a file name of the stem's folder names, as "base.shard-K-of-N.state.lx" with K
/// and N written as the shard would write them; none for any other name.
std::optional<RenderShard> parseShardFile(const std::string& name, const std::string& base) {
    const std::string prefix = base + shardInfix;
    const std::string ending = RenderDataFiling::stateFileEnding;
    // The size test comes first, so that prefix and ending cannot overlap in a short name and at
    // least one character is left between them.
    if (name.size() <= prefix.size() + ending.size() || name.compare(0, prefix.size(), prefix) ||
        name.compare(name.size() - ending.size(), ending.size(), ending)) {
        return std::nullopt;
    }
    const std::string middle =
        name.substr(prefix.size(), name.size() - prefix.size() - ending.size());
    const std::size_t of = middle.find("-of-");
    // Each number must have one to nine digits, which keeps std::stoi within an int. In "3-of-8",
    // of is 1 and the second number starts at 5, the last of the 6 characters. The first character
    // that is no digit must be the one at of, which rules out signs and spaces.
    if (of == std::string::npos || of == 0 || of + 4 >= middle.size() || of > 9 ||
        middle.size() - of - 4 > 9 || middle.find_first_not_of("0123456789", 0) != of ||
        middle.find_first_not_of("0123456789", of + 4) != std::string::npos) {
        return std::nullopt;
    }
    const RenderShard shard{std::stoi(middle.substr(0, of)), std::stoi(middle.substr(of + 4))};
    // Rebuilding the name refuses other spellings of the same numbers: "03-of-8" parses as 3 and 8
    // but is written back as "3-of-8". Indices run from 0, so 8 of 8 is refused as well.
    if (shard.count < 1 || shard.count > RenderShard::countMaximum || shard.index >= shard.count ||
        shard.getSavedStem(base) + ending != name) {
        return std::nullopt;
    }
    return shard;
}

std::string listNumbers(const std::vector<int>& numbers) {
    return RenderingStatus::describeShards(numbers);
}

// Serializes into memory, so the complete bytes exist before a file writer is given any of them.
template <typename T>
std::string toBytes(const T& object) {
    std::ostringstream stream(std::ios::out | std::ios::binary);
    korvane::utility::writeObject<korvane::utility::ByteSerializerOut>(stream, object);
    return std::move(stream).str();
}

// Reads one object with the given serializer, binary or XML. A file that cannot be opened throws
// here, under the merge's class and method name.
template <typename Serializer, typename T>
void readFile(const std::string& fileName, T& object) {
    std::ifstream input(fileName, std::ios::in | std::ios::binary);
    if (!input.is_open()) {
        throw Exception("couldnt read file: " + fileName, RenderMerge::className, "merge");
    }
    // Whole into memory first: the readers take a few bytes at a time, which a string stream
    // serves far faster than a file stream.
    std::ostringstream bytes(std::ios::out | std::ios::binary);
    // An empty file inserts nothing, so the reader is given an empty stream.
    bytes << input.rdbuf();
    std::istringstream stream(std::move(bytes).str(), std::ios::in | std::ios::binary);
    korvane::utility::readObject<Serializer>(stream, fileName, object);
}

/// One shard as read for the merge.
struct ShardFiles {
    std::string stem;
    std::string stateFile;
    std::string imageFile;
    std::string statusFile;
    std::string momentsFile;
};

// Derives the file names of one shard. The image's name is asked of RenderDataFiling, with the
// usual name as its second argument, while the others are simply stem plus ending.
ShardFiles shardFiles(const std::string& stem, const RenderShard& shard) {
    ShardFiles files;
    files.stem = shard.getSavedStem(stem);
    files.stateFile = files.stem + RenderDataFiling::stateFileEnding;
    files.imageFile = RenderDataFiling::findSavedImageFile(
        files.stateFile, files.stem + RenderDataFiling::imageFileEnding);
    files.statusFile = files.stem + RenderDataFiling::statusFileEnding;
    files.momentsFile = files.stem + RenderDataFiling::momentsFileEnding;
    return files;
}

/// Why a shard with state files cannot be merged, from its status alone; empty when it can.
std::string checkRecord(const ShardFiles& files, const RenderShard& shard,
                        const RenderingStatus::ShardRecord& reference, RenderingStatus& status) {
    // The state file needs no test here, because the folder scan found the shard by that very
    // file.
    if (!isRegularFile(files.imageFile)) {
        return "its image file is missing";
    }
    if (!isRegularFile(files.statusFile)) {
        return "it has no status file to say what it rendered";
    }
    // An exception from this read does not become a reason: it leaves the merge, even a partial
    // one. The status is handed back to the caller, which takes the work duration from it.
    readFile<korvane::utility::XmlSerializerIn>(files.statusFile, status);
    const RenderingStatus::ShardRecord& record = status.getShardRecord();
    // Catches files renamed or copied to another shard's name, whose frames would otherwise be
    // merged twice.
    if (!record.isShard() || record.index != shard.index || record.count != shard.count) {
        return "its status file does not record it as shard " + shard.getText();
    }
    if (record.sceneSha256 != reference.sceneSha256) {
        return "it rendered another scene file";
    }
    if (record.optionsSha256 != reference.optionsSha256) {
        return "it rendered another options file";
    }
    return std::string();
}

/// A shard's files as read, before they are checked.
struct LoadedShard {
    // Held by pointer, so that passing the struct out of a future moves pointers instead of the
    // state and image themselves.
    std::unique_ptr<RenderingState> state = std::make_unique<RenderingState>();
    std::unique_ptr<imaging::ImageCieXyz> image = std::make_unique<imaging::ImageCieXyz>();
    imaging::PixelMoments moments;
};

// Shards read ahead of the one being added: reading dominates the merge, and each shard read
// holds about one image's statistics in memory.
constexpr std::size_t readAhead = 4;

// Runs on a helper thread and touches nothing but its own result. Exceptions from the state or
// image are kept by the future and come out where the merge calls get().
LoadedShard loadShard(const ShardFiles& files) {
    LoadedShard loaded;
    readFile<korvane::utility::ByteSerializerIn>(files.stateFile, *loaded.state);
    readFile<korvane::utility::ByteSerializerIn>(files.imageFile, *loaded.image);
    std::ifstream input(files.momentsFile, std::ios::in | std::ios::binary);
    if (input.is_open()) {
        try {
            loaded.moments.readFile(input);
        } catch (const Exception&) {
            // Moments are optional, so a failed read does not fail the shard; the fresh object
            // discards whatever was read before the failure.
            loaded.moments = imaging::PixelMoments();
        }
    }
    return loaded;
}

/// The moments of a shard when they belong to its state; a companion of another save would
/// mix samples the state does not hold, and then none are taken.
imaging::PixelMoments checkedMoments(imaging::PixelMoments&& moments, std::int32_t frame,
                                     const imaging::ImageCieXyz& image) {
    if (moments.getFrameCount() != frame || moments.getWidth() != image.getWidth() ||
        moments.getHeight() != image.getHeight()) {
        return imaging::PixelMoments();
    }
    return std::move(moments);
}

}  // namespace

// Builds the text from the lists the merge filled. Missing indices were collected in ascending
// order, so the file named as an example belongs to the lowest one: with 2 and 5 of 8 missing it
// is shard-2-of-8, followed by "and others".
std::string RenderMerge::Report::getRefusalText(const std::string& stem) const {
    std::string text;
    if (!missing.empty()) {
        text += "missing shards " + listNumbers(missing) + " of " + std::to_string(shardCount) +
                " (no state file " + RenderShard{missing.front(), shardCount}.getSavedStem(stem) +
                RenderDataFiling::stateFileEnding + (missing.size() > 1 ? " and others" : "") +
                ")\n";
    }
    for (const std::string& shard : foreign) {
        text += "foreign shard " + shard + "\n";
    }
    return text;
}

RenderMerge::Report RenderMerge::merge(const std::string& stem, bool isPartialAllowed) {
    const std::filesystem::path stemPath(stem);
    const std::string base = stemPath.filename().string();
    // A bare stem has an empty parent path, which cannot be iterated as a folder; "." stands for
    // the current one.
    const std::filesystem::path folder =
        stemPath.has_parent_path() ? stemPath.parent_path() : std::filesystem::path(".");

    // The shards there are, by count; the count most of them share (the larger on a tie) is
    // the render's, the others belong to another division of it.
    std::map<int, std::vector<int>> found;
    std::error_code error;
    // A folder that cannot be opened yields the end iterator, so the loop is skipped and the case
    // is reported as no shards found.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (const std::optional<RenderShard> shard =
                parseShardFile(entry.path().filename().string(), base)) {
            found[shard->count].push_back(shard->index);
        }
    }
    if (found.empty()) {
        throw Exception("no shards of " + stem + " found (no file named " + stem + ".shard-K-of-N" +
                            RenderDataFiling::stateFileEnding + ")",
                        className, "merge");
    }
    Report report;
    for (const auto& [count, indices] : found) {
        // The map runs through the counts in ascending order, so >= lets the larger count win a
        // tie: two files of 4 and two of 8 give 8.
        if (report.shardCount == 0 || indices.size() >= found[report.shardCount].size()) {
            report.shardCount = count;
        }
    }
    for (auto& [count, indices] : found) {
        // The binary search further down relies on this order.
        std::sort(indices.begin(), indices.end());
        // Leftovers of another division count as foreign, so they refuse a full merge even when
        // the chosen division is complete.
        if (count != report.shardCount) {
            for (const int index : indices) {
                report.foreign.push_back(RenderShard{index, count}.getSavedStem(stem) +
                                         " (one of " + std::to_string(count) + " shards, not of " +
                                         std::to_string(report.shardCount) + ")");
            }
        }
    }

    const std::string sceneFile = stem + RenderDataFiling::sceneFileEnding;
    const std::string optionsFile = stem + RenderDataFiling::optionsFileEnding;
    if (!isRegularFile(sceneFile) || !isRegularFile(optionsFile)) {
        throw Exception("the render's scene and options files are needed to check its shards (" +
                            sceneFile + ", " + optionsFile + ")",
                        className, "merge");
    }
    RenderingOptions options;
    readFile<korvane::utility::XmlSerializerIn>(optionsFile, options);
    // A merge replaces the render's own set: an earlier merge, but never a render of its own.
    const std::string stateFile = stem + RenderDataFiling::stateFileEnding;
    // Tested before any shard file is opened. Without a status file, the record of a default
    // status decides.
    if (isRegularFile(stateFile)) {
        RenderingStatus status;
        const std::string statusFile = stem + RenderDataFiling::statusFileEnding;
        if (isRegularFile(statusFile)) {
            readFile<korvane::utility::XmlSerializerIn>(statusFile, status);
        }
        if (!status.getShardRecord().isMerged()) {
            throw Exception(stateFile +
                                " holds a render that was not merged from shards; move it and "
                                "its image file away to merge the shards",
                            className, "merge");
        }
    }
    // Holds the digests of the files as they are now, to compare with what each shard recorded.
    // The merged set's own record starts as a copy of it.
    RenderingStatus::ShardRecord reference;
    reference.count = report.shardCount;
    reference.sceneSha256 = korvane::utility::Sha256::hashFile(sceneFile);
    reference.optionsSha256 = korvane::utility::Sha256::hashFile(optionsFile);

    // First the cheap checks of every shard, so that a refused merge reads no image.
    const std::vector<int>& present = found[report.shardCount];
    std::vector<int> candidates;
    int workDuration = 0;
    // Walking the indices in ascending order sorts the missing and candidate lists, and with them
    // the order of adding.
    for (int index = 0; index < report.shardCount; ++index) {
        const RenderShard shard{index, report.shardCount};
        if (!std::binary_search(present.begin(), present.end(), index)) {
            report.missing.push_back(index);
            continue;
        }
        RenderingStatus status;
        const std::string reason = checkRecord(shardFiles(stem, shard), shard, reference, status);
        if (!reason.empty()) {
            report.foreign.push_back(shard.getSavedStem(stem) + " (" + reason + ")");
            continue;
        }
        candidates.push_back(index);
        workDuration += status.getWorkDurationTotal();
    }
    if (!isPartialAllowed && (!report.missing.empty() || !report.foreign.empty())) {
        report.isRefused = true;
        return report;
    }

    // Then the shards in the order of their numbers: a few are read ahead on threads of
    // their own, and each is added to the merge and dropped as soon as its turn comes.
    imaging::ImageMerge imageMerge;
    std::optional<RenderingOptionsImmutable> camera;
    std::int32_t lastFrame = -1;
    std::deque<std::future<LoadedShard>> loading;
    std::size_t next = 0;
    // Keeps up to four reads under way. With ten candidates the first call starts 0 to 3; once
    // shard 0 is taken off the queue, the next call starts 4, so 1 to 4 load while 0 is added.
    const auto loadAhead = [&] {
        while (next < candidates.size() && loading.size() < readAhead) {
            const ShardFiles files =
                shardFiles(stem, RenderShard{candidates[next], report.shardCount});
            // The names are captured by value because the thread can outlast this pass of the
            // loop.
            loading.push_back(std::async(std::launch::async, [files] { return loadShard(files); }));
            ++next;
        }
    };
    for (const int index : candidates) {
        loadAhead();
        // Futures are queued in candidate order, so the front one belongs to this index, whichever
        // thread finishes first. get() waits for it and rethrows what its read threw.
        LoadedShard loaded = loading.front().get();
        loading.pop_front();
        loadAhead();
        const RenderShard shard{index, report.shardCount};
        const RenderingState& state = *loaded.state;
        const imaging::ImageCieXyz& image = *loaded.image;
        const std::int32_t frame = state.getSamplingControl().getFrameCount();
        std::string reason;
        if (image.getWidth() != state.getImageWidth() ||
            image.getHeight() != state.getImageHeight()) {
            // A shard's state stands at the frame it would render next. Shard 2 of 8 may be at 2,
            // 10 or 18, but not at 17, since 17 - 2 is no multiple of 8.
            reason = "its image and state files dont match";
        } else if (!shard.isOwnFrame(frame)) {
            reason = "its state is at frame " + std::to_string(frame) +
                     ", not one of the shard's frames";
        } else if (camera && !(*camera == state.getOptions())) {
            reason = "its camera or image size differs from the shards before";
        }
        if (!reason.empty()) {
            report.foreign.push_back(shard.getSavedStem(stem) + " (" + reason + ")");
            if (!isPartialAllowed) {
                // Lets the reads already started end before the refusal is returned. The shards
                // added so far exist in memory alone, so clearing the report's figures is enough
                // to undo them.
                for (std::future<LoadedShard>& pending : loading) {
                    pending.wait();
                }
                report.isRefused = true;
                report.merged.clear();
                report.framesMerged = 0;
                return report;
            }
            continue;
        }
        imageMerge.add(state.getImageAccumulation(), image,
                       checkedMoments(std::move(loaded.moments), frame, image));
        // The first shard merged sets the camera for those after it. It is copied, as the loaded
        // state goes away at the end of this pass.
        if (!camera) {
            camera = state.getOptions();
        }
        report.merged.push_back(index);
        report.framesMerged += shard.getFramesBefore(frame);
        // The state is one stride past its last rendered frame: shard 2 of 8 at frame 18 has
        // rendered 2 and 10, so 18 - 8 = 10. A shard that has rendered nothing gives a negative
        // number, which leaves the starting -1 in place.
        lastFrame = std::max(lastFrame, frame - shard.getFrameStride());
    }
    // Can only happen in a partial merge; a full one has either merged its shards or returned a
    // refusal by now. It also guarantees that camera holds a value below.
    if (report.merged.empty()) {
        throw Exception("no shard of " + stem + " can be merged", className, "merge");
    }
    std::sort(report.foreign.begin(), report.foreign.end());

    RenderingState merged;
    merged.setOptions(*camera);
    imaging::ImageCieXyz image;
    imageMerge.finish(image, merged.getImageAccumulation());
    // The next frame can exceed the number of frames merged when shards are left out. Shards 0 and
    // 2 of 4 at frames 8 and 10 rendered 0, 4, 2 and 6: four frames, yet the set goes on at 7.
    report.nextFrame = lastFrame + 1;
    RenderKernel::placeAtFrame(merged.getSamplingControl(), options, report.nextFrame);
    imaging::PixelMoments moments = merged.getImageAccumulation().getMoments();
    // Moments are matched to a state by frame count, as checkedMoments does for shards, so they
    // get the frame the merged state is placed at.
    moments.setFrameCount(report.nextFrame);

    RenderingStatus status;
    status.setFramesCompleted(report.framesMerged);
    status.setWorkDurationTotal(workDuration);
    status.setFractionCompleted(merged.getImageAccumulation().getCompletedRatio());
    if (merged.getImageAccumulation().isComplete()) {
        status.finish();
    }
    // Keeps the count and digests of the reference; index -1 says that the set is no single shard.
    // The next merge reads this record to decide whether it may replace the set.
    RenderingStatus::ShardRecord record = reference;
    record.index = -1;
    record.mergedShards = RenderingStatus::describeShards(report.merged);
    status.setShardRecord(record);

    // As a save writes them: the pair complete on the disk before either replaces its file,
    // the state first; then the companions.
    const std::string& ending = RenderDataFiling::temporaryFileEnding;
    AtomicFileWriter stateWriter(stem + RenderDataFiling::stateFileEnding, ending);
    stateWriter.write(toBytes(merged));
    stateWriter.finish();
    AtomicFileWriter imageWriter(stem + RenderDataFiling::imageFileEnding, ending);
    imageWriter.write(toBytes(image));
    imageWriter.finish();
    // Both writers have finished by now, so a failure while writing the image comes before either
    // file is replaced.
    stateWriter.commit();
    imageWriter.commit();
    AtomicFileWriter::writeWhole(stem + RenderDataFiling::momentsFileEnding, ending,
                                 moments.toBytes());
    std::ostringstream statusText;
    korvane::utility::writeObject<korvane::utility::XmlSerializerOut>(statusText, status);
    AtomicFileWriter::writeWhole(stem + RenderDataFiling::statusFileEnding, ending,
                                 statusText.view());
    return report;
}

}  // namespace lumicorder2::control
