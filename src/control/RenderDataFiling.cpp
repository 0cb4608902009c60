#include "control/RenderDataFiling.hpp"

#include "control/AtomicFileWriter.hpp"
#include "control/SaveMark.hpp"
#include "utility/ByteSerializerIn.hpp"
#include "utility/ByteSerializerOut.hpp"
#include "utility/Exception.hpp"
#include "utility/Logger.hpp"
#include "utility/SerializerItems.hpp"
#include "utility/XmlSerializerIn.hpp"
#include "utility/XmlSerializerOut.hpp"

#include <fstream>
#include <sstream>
#include <utility>

namespace lumicorder2::control {

namespace {

using korvane::utility::Exception;
using korvane::utility::Logger;

void logText(const char* text) {
    Logger log;
    log << text;
}

// The byte form of a whole object, in memory, so that its mark can be made before any file is
// touched.
template <typename T>
std::string toBytes(const T& object) {
    std::ostringstream stream(std::ios::out | std::ios::binary);
    korvane::utility::writeObject<korvane::utility::ByteSerializerOut>(stream, object);
    return std::move(stream).str();
}

}  // namespace

void RenderDataFiling::getFileExtensions(std::vector<std::string>& extensions) {
    extensions.assign({"scene.lx.xml", "options.lx.xml"});
}

RenderDataFiling::RenderDataFiling(const std::string& fileNameStem,
                                   korvane::utility::ThreadFactory& threadFactory,
                                   bool isSavingAtOpening)
    : fileNameStem_(fileNameStem),
      isSavingAtOpening_(isSavingAtOpening),
      saveThread_(threadFactory.newThread(this)) {
    syncFilesAndObjects(fileNameStem_);
    setOptions(&options_);
    setScene(&scene_);
    setState(&state_);
    setImage(&image_);
    setStatus(&status_);
}

RenderDataFiling::~RenderDataFiling() {
    try {
        saveThread_->waitForEnd();
    } catch (const Exception& exception) {
        Logger log;
        log << "***  " << exception.what();
    } catch (...) {
        const Exception unknown;
        Logger log;
        log << "***  " << unknown.what();
    }
}

void RenderDataFiling::getFileNameStem(std::string& fileNameStem) const {
    fileNameStem = fileNameStem_;
}

void RenderDataFiling::save() {
    saveThread_->waitForEnd();
    stateSnapshot_ = std::make_unique<RenderingState>(state_);
    imageSnapshot_ = std::make_unique<imaging::ImageCieXyz>(image_);
    statusSnapshot_ = std::make_unique<RenderingStatus>(status_);
    saveThread_->start();
}

void RenderDataFiling::waitForSave() {
    saveThread_->waitForEnd();
}

bool RenderDataFiling::getSaveErrorText(std::string& text) const {
    const std::lock_guard<std::mutex> guard(saveErrorMutex_);
    text = isSaveFailed_ ? saveErrorText_ : std::string();
    return isSaveFailed_;
}

void RenderDataFiling::run() {
    writeFiles();
}

void RenderDataFiling::syncFilesAndObjects(const std::string& fileNameStem) {
    syncReadFilesAndObjects(fileNameStem, options_, scene_);
    syncWriteFilesAndObjects(fileNameStem);
    syncStatus(fileNameStem);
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
    scene.setEmittanceThreshold(options.getLightsourceEmittanceThreshold());
    // Material images are named relative to the scene file.
    scene.setImageDirectory(modelling::Scene::getFolderOf(sceneFileName));
    scene.readDocument(sceneInput, sceneFileName);
}

void RenderDataFiling::syncWriteFilesAndObjects(const std::string& fileNameStem) {
    stateFileName_ = fileNameStem + stateFileEnding;
    imageFileName_ = fileNameStem + imageFileEnding;
    std::ifstream stateInput(stateFileName_, std::ios::in | std::ios::binary);
    std::ifstream imageInput(imageFileName_, std::ios::in | std::ios::binary);
    const bool isState = stateInput.is_open();
    bool isImage = imageInput.is_open();

    if (!isState && !isImage) {
        stateInput.close();
        imageInput.close();
        syncForStartingRender();
        return;
    }

    // A save renames the state before the image. One that stopped in between left the new
    // state beside the old image (or none) and the new image complete in its temporary file,
    // carrying the state's mark.
    std::string imageName = imageFileName_;
    if (isState) {
        const SaveMark stateMark = SaveMark::readFrom(stateInput);
        if (stateMark.isPresent() && (!isImage || SaveMark::readFrom(imageInput) != stateMark)) {
            const std::string pendingName = imageFileName_ + temporaryFileEnding;
            std::ifstream pendingInput(pendingName, std::ios::in | std::ios::binary);
            if (pendingInput.is_open() && SaveMark::readFrom(pendingInput) == stateMark) {
                imageInput = std::move(pendingInput);
                imageName = pendingName;
                isImage = true;
            }
        }
    }

    if (isState != isImage) {
        throw Exception(
            "the state.lx or image.lx file is missing. find the missing one and put it with "
            "other, or delete the remaining one to start again",
            className, "syncWriteFilesAndObjects");
    }
    syncForContinuingRender(stateInput, stateFileName_, imageInput, imageName);
}

void RenderDataFiling::syncForStartingRender() {
    logText("synchronizing state and image render data for starting render");
    state_.setOptions(options_.getImmutableOptions());
    image_.setSize(options_.getImageWidth(), options_.getImageHeight());
    state_.setImage(&image_);
}

void RenderDataFiling::syncForContinuingRender(std::istream& stateInput,
                                               const std::string& stateName,
                                               std::istream& imageInput,
                                               const std::string& imageName) {
    logText("synchronizing state and image render data for continuing render");
    static constexpr const char* mismatchMessage =
        "image.lx and state.lx files dont match, delete both to start again";

    // Files of different saves would continue a render from statistics that do not belong to
    // its image. Files without marks (older saves) can only be checked by their sizes.
    if (SaveMark::readFrom(stateInput) != SaveMark::readFrom(imageInput)) {
        throw Exception(mismatchMessage, className, "syncForContinuingRender");
    }
    korvane::utility::readObject<korvane::utility::ByteSerializerIn>(stateInput, stateName, state_);
    korvane::utility::readObject<korvane::utility::ByteSerializerIn>(imageInput, imageName, image_);
    if (image_.getWidth() != state_.getImageWidth() ||
        image_.getHeight() != state_.getImageHeight()) {
        throw Exception(mismatchMessage, className, "syncForContinuingRender");
    }
    state_.setImage(&image_);
    // The saved render's projection, image size and default colour win over the options file.
    options_.setImmutableOptions(state_.getOptions());
}

void RenderDataFiling::syncStatus(const std::string& fileNameStem) {
    statusFileName_ = fileNameStem + statusFileEnding;
    std::ifstream statusInput(statusFileName_);
    if (statusInput.is_open()) {
        korvane::utility::readObject<korvane::utility::XmlSerializerIn>(statusInput,
                                                                        statusFileName_, status_);
    }
}

void RenderDataFiling::writeFiles() {
    struct SnapshotRelease {
        RenderDataFiling& filing;

        ~SnapshotRelease() {
            filing.stateSnapshot_.reset();
            filing.imageSnapshot_.reset();
            filing.statusSnapshot_.reset();
        }
    } release{*this};

    std::string errorText;
    bool isFailed = true;
    try {
        writeStateAndImageFiles();
        writeStatusFile();
        isFailed = false;
    } catch (const Exception& exception) {
        errorText = exception.what();
    } catch (...) {
        const Exception unknown;
        errorText = unknown.what();
    }
    if (isFailed) {
        Logger log;
        log << "***  " << errorText;
    }
    const std::lock_guard<std::mutex> guard(saveErrorMutex_);
    isSaveFailed_ = isFailed;
    saveErrorText_ = std::move(errorText);
}

void RenderDataFiling::writeStateAndImageFiles() {
    const std::string stateBytes = toBytes(*stateSnapshot_);
    const std::string imageBytes = toBytes(*imageSnapshot_);
    const SaveMark mark = SaveMark::make(stateBytes, imageBytes);

    AtomicFileWriter stateWriter(stateFileName_, temporaryFileEnding);
    stateWriter.write(stateBytes);
    stateWriter.write(mark.getBytes());
    stateWriter.finish();
    AtomicFileWriter imageWriter(imageFileName_, temporaryFileEnding);
    imageWriter.write(imageBytes);
    imageWriter.write(mark.getBytes());
    imageWriter.finish();

    // Both complete on the disk before either replaces its old file.
    stateWriter.commit();
    logText("saved state render data");
    imageWriter.commit();
    logText("saved image render data");
}

void RenderDataFiling::writeStatusFile() {
    std::ostringstream stream;
    korvane::utility::writeObject<korvane::utility::XmlSerializerOut>(stream, *statusSnapshot_);
    AtomicFileWriter::writeWhole(statusFileName_, temporaryFileEnding, stream.view());
    logText("saved status render data");
}

}  // namespace lumicorder2::control
