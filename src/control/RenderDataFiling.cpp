/*
 * Loads a render's objects from the files of one stem and saves them again on a thread of its own.
 * Opening reads the options and scene, then the saved state with its image and pixel moments or a
 * fresh start, then the status, and checks a shard against what was saved. A save copies the
 * state, image and status into snapshots, and the save thread writes only from these, so the
 * render may change the originals meanwhile. State, image and moments are all finished as
 * temporary files before the first rename, and which files exist later tells the next opening or
 * save where an earlier one stopped.
 */
#include "control/RenderDataFiling.hpp"

#include "control/AtomicFileWriter.hpp"
#include "control/RenderKernel.hpp"
#include "utility/ByteSerializerIn.hpp"
#include "utility/ByteSerializerOut.hpp"
#include "utility/Exception.hpp"
#include "utility/Logger.hpp"
#include "utility/SerializerItems.hpp"
#include "utility/Sha256.hpp"
#include "utility/XmlSerializerIn.hpp"
#include "utility/XmlSerializerOut.hpp"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <utility>

namespace lumicorder2::control {

namespace {

using korvane::utility::Exception;
using korvane::utility::Logger;

void logText(const char* text) {
    Logger log;
    log << text;
}

// The byte form of a whole object.
template <typename T>
std::string toBytes(const T& object) {
    std::ostringstream stream(std::ios::out | std::ios::binary);
    korvane::utility::writeObject<korvane::utility::ByteSerializerOut>(stream, object);
    // Called on an rvalue, str can give up its buffer instead of copying it, which matters for a
    // whole image.
    return std::move(stream).str();
}

// A status that cannot be had counts as no, so it cannot by itself make a rename look pending.
bool isRegularFile(const std::string& fileName) {
    std::error_code ignored;
    return std::filesystem::is_regular_file(fileName, ignored);
}

// Nothing at all of that name; a name whose status cannot be had counts as present.
bool isAbsent(const std::string& fileName) {
    std::error_code ignored;
    return std::filesystem::symlink_status(fileName, ignored).type() ==
           std::filesystem::file_type::not_found;
}

}  // namespace

// Replaces whatever the vector held; these endings come without a leading dot.
void RenderDataFiling::getFileExtensions(std::vector<std::string>& extensions) {
    extensions.assign({"scene.lx.xml", "options.lx.xml"});
}

RenderDataFiling::RenderDataFiling(const std::string& fileNameStem,
                                   korvane::utility::ThreadFactory& threadFactory,
                                   bool isSavingAtOpening, const RenderShard& shard)
    : fileNameStem_(fileNameStem),
      isSavingAtOpening_(isSavingAtOpening),
      shard_(shard),
      saveThread_(threadFactory.newThread(this)) {
    // May already start a save as its last step. That works before the pointers below are set,
    // because a save copies the members themselves.
    syncFilesAndObjects(fileNameStem_);
    setOptions(&options_);
    setScene(&scene_);
    setState(&state_);
    setImage(&image_);
    setStatus(&status_);
}

RenderDataFiling::~RenderDataFiling() {
    try {
        // A running save still uses the snapshots, file names and error mutex of this object, so
        // it must end before they are destroyed. An exception must not leave a destructor, hence
        // the log.
        saveThread_->waitForEnd();
    } catch (...) {
        Logger log;
        log << "***  " << korvane::utility::caughtExceptionText();
    }
}

void RenderDataFiling::getFileNameStem(std::string& fileNameStem) const {
    fileNameStem = fileNameStem_;
}

void RenderDataFiling::save() {
    // An earlier save may still be reading the snapshots that are about to be replaced. Two saves
    // in quick succession therefore run one after the other, and the second caller waits here.
    saveThread_->waitForEnd();
    // The copies are made on the calling thread, so the three objects must not be changing during
    // this call; once it returns they may.
    stateSnapshot_ = std::make_unique<RenderingState>(state_);
    imageSnapshot_ = std::make_unique<imaging::ImageCieXyz>(image_);
    statusSnapshot_ = std::make_unique<RenderingStatus>(status_);
    saveThread_->start();
}

void RenderDataFiling::waitForSave() {
    saveThread_->waitForEnd();
}

bool RenderDataFiling::getSaveErrorText(std::string& text) const {
    // The save thread writes the flag and the text together under this mutex, so a reader cannot
    // get one save's flag with another's text. The answer is about the last save that ended; one
    // still running is not waited for.
    const std::lock_guard<std::mutex> guard(saveErrorMutex_);
    text = isSaveFailed_ ? saveErrorText_ : std::string();
    return isSaveFailed_;
}

void RenderDataFiling::run() {
    writeFiles();
}

void RenderDataFiling::syncFilesAndObjects(const std::string& fileNameStem) {
    // The options come first, because the shard check, the scene and a fresh state all depend on
    // them.
    syncReadFilesAndObjects(fileNameStem, options_, scene_);
    if (shard_.isShard() && !options_.isFrameIndexedSampling()) {
        throw Exception(
            "a shard needs frame-indexed sampling: set frameIndexedSampling to 1 in the options "
            "file (named something.options.lx.xml)",
            className, "syncShard");
    }
    // Options and scene are read from the common stem, while state, image, moments and status use
    // the stem the shard gives.
    const std::string savedStem = shard_.getSavedStem(fileNameStem);
    syncWriteFilesAndObjects(savedStem);
    // Must come before syncShard, which compares the record in the loaded status with the present
    // files and then replaces it.
    syncStatus(savedStem);
    syncShard(fileNameStem);
    // Last, so that a session refused by one of the checks above has written nothing.
    if (isSavingAtOpening_) {
        save();
    }
}

void RenderDataFiling::syncReadFilesAndObjects(const std::string& fileNameStem,
                                               RenderingOptions& options, modelling::Scene& scene) {
    logText("synchronizing options and scene render data");

    const std::string optionsFileName = fileNameStem + optionsFileEnding;
    std::ifstream optionsInput(optionsFileName);
    if (!optionsInput.is_open()) {
        throw Exception("the options file (named something.options.lx.xml) doesnt exist", className,
                        "syncReadFilesAndObjects");
    }
    korvane::utility::readObject<korvane::utility::XmlSerializerIn>(optionsInput, optionsFileName,
                                                                    options);

    const std::string sceneFileName = fileNameStem + sceneFileEnding;
    std::ifstream sceneInput(sceneFileName);
    if (!sceneInput.is_open()) {
        throw Exception("the scene file (named something.scene.lx.xml) doesnt exist", className,
                        "syncReadFilesAndObjects");
    }
    // Threshold and image folder are set before the document is read, so that they are in place
    // while the scene is being built.
    scene.setEmittanceThreshold(options.getLightsourceEmittanceThreshold());
    // Material images are named relative to the scene file.
    scene.setImageDirectory(modelling::Scene::getFolderOf(sceneFileName));
    scene.readDocument(sceneInput, sceneFileName);
}

// Tells from the names on the disk whether a save stopped after renaming the state but before
// renaming the image. If it stopped before the first rename, the state's temporary file is still
// there and the answer is no, so the old state and old image are used as the pair they are.
bool RenderDataFiling::isImageRenamePending(const std::string& stateFileName,
                                            const std::string& imageFileName) {
    // A save writes both temporary files completely before it renames the state's and then the
    // image's, and a save starts by clearing temporary files; so a state file with no state
    // temporary file but an image temporary file is a save that stopped between its renames.
    return isRegularFile(stateFileName) && isAbsent(stateFileName + temporaryFileEnding) &&
           isRegularFile(imageFileName + temporaryFileEnding);
}

std::string RenderDataFiling::findSavedImageFile(const std::string& stateFileName,
                                                 const std::string& imageFileName) {
    // In the pending case the file under the final name is one save older than the state, and the
    // newer image is still under its temporary name.
    return isImageRenamePending(stateFileName, imageFileName) ? imageFileName + temporaryFileEnding
                                                              : imageFileName;
}

void RenderDataFiling::syncShard(const std::string& fileNameStem) {
    if (!shard_.isShard()) {
        return;
    }
    const std::int32_t frame = state_.getSamplingControl().getFrameCount();
    // A fresh shard is placed at its own first frame. A continued one keeps its saved position,
    // which must be one of its own frames, or it would render frames that belong to another shard.
    if (!isContinued_) {
        RenderKernel::placeAtFrame(state_.getSamplingControl(), options_, shard_.getFirstFrame());
    } else if (!shard_.isOwnFrame(frame)) {
        throw Exception("the saved state of shard " + shard_.getText() + " is at frame " +
                            std::to_string(frame) + ", which is not one of the shard's frames",
                        className, "syncShard");
    }
    RenderingStatus::ShardRecord record;
    record.count = shard_.count;
    record.index = shard_.index;
    // The hashes are taken from the files of the common stem, which all shards of the render read.
    record.sceneSha256 = korvane::utility::Sha256::hashFile(fileNameStem + sceneFileEnding);
    record.optionsSha256 = korvane::utility::Sha256::hashFile(fileNameStem + optionsFileEnding);
    const RenderingStatus::ShardRecord& saved = status_.getShardRecord();
    // The files are compared only when the saved record is of this same shard. Without such a
    // record, as on a first run, the new one is simply stored.
    if (isContinued_ && saved.count == record.count && saved.index == record.index) {
        // A shard that went on with other files would no longer be a part of the one render
        // its siblings make.
        const char* changed = saved.sceneSha256 != record.sceneSha256       ? "scene"
                              : saved.optionsSha256 != record.optionsSha256 ? "options"
                                                                            : nullptr;
        if (changed != nullptr) {
            throw Exception(std::string("the ") + changed + " file has changed since shard " +
                                shard_.getText() +
                                " began; every shard of a render must render the same files",
                            className, "syncShard");
        }
    }
    // Only set in memory here; it reaches the disk with the next save of the status.
    status_.setShardRecord(record);
}

void RenderDataFiling::syncWriteFilesAndObjects(const std::string& fileNameStem) {
    stateFileName_ = fileNameStem + stateFileEnding;
    imageFileName_ = fileNameStem + imageFileEnding;
    momentsFileName_ = fileNameStem + momentsFileEnding;
    // Only read here: the next save completes the pending rename (a session that fails to
    // start changes no file).
    const std::string imageName = findSavedImageFile(stateFileName_, imageFileName_);
    std::ifstream stateInput(stateFileName_, std::ios::in | std::ios::binary);
    std::ifstream imageInput(imageName, std::ios::in | std::ios::binary);
    const bool isState = stateInput.is_open();
    const bool isImage = imageInput.is_open();

    // Neither file could be opened, which is taken as a render that has not been saved yet.
    // isContinued_ stays false, and no moments are looked for.
    if (!isState && !isImage) {
        stateInput.close();
        imageInput.close();
        syncForStartingRender();
        return;
    }
    // With one of the two alone the render cannot go on, and starting afresh would in the end
    // overwrite the remaining file, so the choice is left to the user.
    if (isState != isImage) {
        throw Exception(
            "the state.lx or image.lx file is missing. find the missing one and put it with "
            "other, or delete the remaining one to start again",
            className, "syncWriteFilesAndObjects");
    }
    syncForContinuingRender(stateInput, stateFileName_, imageInput, imageName);
    // Reached only when both files were read and fit together. The moments come after that,
    // because they are checked against the loaded frame count and image size.
    isContinued_ = true;
    syncMoments();
}

void RenderDataFiling::syncMoments() {
    // A save renames the moments after the state and the image: a render stopped between those
    // renames left the moments of the saved state in the temporary file, complete on the disk.
    for (const std::string& name : {momentsFileName_, momentsFileName_ + temporaryFileEnding}) {
        // The frame count decides between the two files: with the state at frame 40, a moments
        // file of frame 30 is passed over and a temporary one of frame 40 is taken.
        if (readMomentsOfState(name)) {
            return;
        }
    }
    // Not an error: the render continues from the saved state, only without the earlier moments.
    logText("no pixel moments file of the saved state, error estimates start afresh");
}

// Returns false for a file that is missing, unreadable or of another save, so that the caller can
// try the next name. Moments are optional for continuing, which is why an Exception is logged here
// and not passed on.
bool RenderDataFiling::readMomentsOfState(const std::string& fileName) {
    std::ifstream input(fileName, std::ios::in | std::ios::binary);
    if (!input.is_open()) {
        return false;
    }
    try {
        // Read into a local, so that a file which fails halfway or does not match leaves the
        // state's own moments as they were.
        imaging::PixelMoments moments;
        moments.readFile(input);
        // Size alone would not do, since every save of one render has the same size; the frame
        // count ties the moments to this very state.
        if (moments.getFrameCount() != state_.getSamplingControl().getFrameCount() ||
            moments.getWidth() != image_.getWidth() || moments.getHeight() != image_.getHeight()) {
            Logger log;
            log << "pixel moments file belongs to another save:  " << fileName;
            return false;
        }
        state_.getImageAccumulation().setMoments(moments);
        return true;
    } catch (const Exception& exception) {
        Logger log;
        log << "pixel moments file not read:  " << fileName << ":  " << exception.what();
        return false;
    }
}

void RenderDataFiling::syncForStartingRender() {
    logText("synchronizing state and image render data for starting render");
    state_.setOptions(options_.getImmutableOptions());
    // The image gets its size from the options before it is attached to the state.
    image_.setSize(options_.getImageWidth(), options_.getImageHeight());
    state_.setImage(&image_);
}

void RenderDataFiling::syncForContinuingRender(std::istream& stateInput,
                                               const std::string& stateName,
                                               std::istream& imageInput,
                                               const std::string& imageName) {
    logText("synchronizing state and image render data for continuing render");
    korvane::utility::readObject<korvane::utility::ByteSerializerIn>(stateInput, stateName, state_);
    korvane::utility::readObject<korvane::utility::ByteSerializerIn>(imageInput, imageName, image_);
    // Compared before the image is attached, so that the state is not joined to an image of
    // another size.
    if (image_.getWidth() != state_.getImageWidth() ||
        image_.getHeight() != state_.getImageHeight()) {
        throw Exception("image.lx and state.lx files dont match, delete both to start again",
                        className, "syncForContinuingRender");
    }
    state_.setImage(&image_);
    // The saved render's projection, image size and default colour win over the options file.
    options_.setImmutableOptions(state_.getOptions());
}

void RenderDataFiling::syncStatus(const std::string& fileNameStem) {
    statusFileName_ = fileNameStem + statusFileEnding;
    std::ifstream statusInput(statusFileName_);
    // A missing status file is accepted, and status_ then keeps its initial values. One that
    // exists but cannot be parsed is not caught here.
    if (statusInput.is_open()) {
        korvane::utility::readObject<korvane::utility::XmlSerializerIn>(statusInput,
                                                                        statusFileName_, status_);
    }
}

void RenderDataFiling::writeFiles() {
    // Frees the snapshots on every way out of the function, failures included, so that the copies
    // of state and image do not occupy memory until the next save.
    struct SnapshotRelease {
        RenderDataFiling& filing;

        ~SnapshotRelease() {
            filing.stateSnapshot_.reset();
            filing.imageSnapshot_.reset();
            filing.statusSnapshot_.reset();
        }
    } release{*this};

    std::string errorText;
    // Starts as failed and is cleared only after the last write, so any exception in between
    // leaves it set.
    bool isFailed = true;
    // This runs on the save thread, where no caller could catch an exception, so a failure is kept
    // as text for getSaveErrorText. The status is written second: if the render files fail, the
    // old status file stays as it was.
    try {
        writeStateImageAndMomentsFiles();
        writeStatusFile();
        isFailed = false;
    } catch (...) {
        errorText = korvane::utility::caughtExceptionText();
    }
    if (isFailed) {
        Logger log;
        log << "***  " << errorText;
    }
    // Held only for the two assignments, not during the slow writing. A successful save stores
    // false and an empty text, which clears an earlier failure.
    const std::lock_guard<std::mutex> guard(saveErrorMutex_);
    isSaveFailed_ = isFailed;
    saveErrorText_ = std::move(errorText);
}

void RenderDataFiling::writeStateImageAndMomentsFiles() {
    // Must come before the first writer: leftovers of an earlier save would otherwise mix with the
    // new temporary files and give a false picture of where a save stopped.
    clearTemporaryFiles();
    AtomicFileWriter stateWriter(stateFileName_, temporaryFileEnding);
    stateWriter.write(toBytes(*stateSnapshot_));
    stateWriter.finish();
    AtomicFileWriter imageWriter(imageFileName_, temporaryFileEnding);
    imageWriter.write(toBytes(*imageSnapshot_));
    imageWriter.finish();
    imaging::PixelMoments moments = stateSnapshot_->getImageAccumulation().getMoments();
    // Stamps the moments with the frame count of the same snapshot; readMomentsOfState accepts the
    // file only if this number equals the state's.
    moments.setFrameCount(stateSnapshot_->getSamplingControl().getFrameCount());
    AtomicFileWriter momentsWriter(momentsFileName_, temporaryFileEnding);
    momentsWriter.write(moments.toBytes());
    momentsWriter.finish();

    // All three complete on the disk before any replaces its old file, the state first; the
    // moments go last, so that a stop between the renames finds them in their temporary file.
    stateWriter.commit();
    logText("saved state render data");
    // A stop just before this line leaves the new state beside the old image, with the new image
    // complete in its temporary file. isImageRenamePending recognises exactly this.
    imageWriter.commit();
    logText("saved image render data");
    momentsWriter.commit();
    logText("saved pixel moments render data");
}

void RenderDataFiling::clearTemporaryFiles() {
    // Renaming the pending image completes the pair on the disk; removing it, or writing a
    // state temporary file beside it, would leave the saved state with an older image.
    if (isImageRenamePending(stateFileName_, imageFileName_)) {
        // Done before any removal below, which would otherwise delete the only image that belongs
        // to the saved state.
        AtomicFileWriter::commitTemporary(imageFileName_, temporaryFileEnding);
    }
    // The image's first: an image temporary file left alone would count as a pending rename.
    AtomicFileWriter::removeTemporary(momentsFileName_, temporaryFileEnding);
    AtomicFileWriter::removeTemporary(imageFileName_, temporaryFileEnding);
    AtomicFileWriter::removeTemporary(stateFileName_, temporaryFileEnding);
}

void RenderDataFiling::writeStatusFile() {
    std::ostringstream stream;
    korvane::utility::writeObject<korvane::utility::XmlSerializerOut>(stream, *statusSnapshot_);
    // The status is replaced on its own, outside the group of three renames, so a stop before this
    // point leaves an older status beside the newer state. The view passes the stream's buffer on
    // without a copy.
    AtomicFileWriter::writeWhole(statusFileName_, temporaryFileEnding, stream.view());
    logText("saved status render data");
}

}  // namespace lumicorder2::control
