#pragma once

#include "control/RenderData.hpp"
#include "control/RenderShard.hpp"
#include "control/RenderingOptions.hpp"
#include "control/RenderingState.hpp"
#include "control/RenderingStatus.hpp"
#include "imaging/ImageCieXyz.hpp"
#include "modelling/Scene.hpp"
#include "utility/Runnable.hpp"
#include "utility/Thread.hpp"
#include "utility/ThreadFactory.hpp"

#include <istream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace lumicorder2::control {

/// The five files of a render, which share one path stem, and the objects they hold:
///
///   stem.scene.lx.xml    the scene (read only)
///   stem.options.lx.xml  the options (read only)
///   stem.state.lx        the rendering state (byte form, written at every save)
///   stem.image.lx        the display image (byte form, written at every save)
///   stem.status.lx.xml   the status (XML, written at every save)
///   stem.moments.lx      the pixels' luminance moments for error estimates (written at every
///                        save; a companion: a render without it gains it from its next frame)
///
/// Construction reads the options and the scene, then decides between a new render (neither
/// state nor image file) and the continuation of a saved one (both), refusing any other set
/// of files; a continued render keeps the immutable options stored in its state, whatever the
/// options file says now. Construction reads only: a set of files it refuses is left exactly
/// as it was, and nothing is opened for writing before the first save.
///
/// Saves never destroy the previous save. `save` snapshots state, image and status and hands
/// them to a save thread, which writes each file to a temporary file beside it (the file's name
/// and ".saving"), flushed to the disk, and renames it over the old file. The files hold their
/// layouts and nothing else; state and image are kept a pair by the order of the save alone:
/// the state's temporary file is written completely, then the image's, and only then are they
/// renamed, the state first, then the image; then the status, which is informative and stands
/// alone. An image temporary file beside a state file with no state temporary file therefore
/// means a save that stopped between its two renames: the state file is already the new one,
/// and the image temporary file, complete on the disk before the first rename, is its image
/// (the roll-forward rule, `isImageRenamePending`). In any other case temporary files are
/// leftovers of a save that stopped before its first rename, and the old pair is intact. The
/// opening only reads by this rule; the next save first completes a pending rename and removes
/// the other leftovers. So at any moment either the old or the new complete pair is read.
///
/// Threads: construction and `save` on one thread at a time (the session's lock serialises
/// them); the save thread reads only the snapshots. `waitForSave` and `getSaveErrorText` may be
/// called from any thread.
class RenderDataFiling : public RenderData, public korvane::utility::Runnable {
public:
    static constexpr const char* className = "lumicorder2::control::RenderDataFiling";

    static constexpr const char* sceneFileEnding = ".scene.lx.xml";
    static constexpr const char* optionsFileEnding = ".options.lx.xml";
    static constexpr const char* stateFileEnding = ".state.lx";
    static constexpr const char* imageFileEnding = ".image.lx";
    static constexpr const char* statusFileEnding = ".status.lx.xml";
    static constexpr const char* momentsFileEnding = ".moments.lx";
    /// Appended to a file's name for the temporary file a save writes first.
    static constexpr const char* temporaryFileEnding = ".saving";

    /// The two extensions a user may choose a render by, without the leading dot:
    /// "scene.lx.xml" and "options.lx.xml".
    static void getFileExtensions(std::vector<std::string>& extensions);

    /// Reads and brings into agreement the files of the stem (see the class comment), with the
    /// save thread made by the factory; with isSavingAtOpening the first save is started before
    /// the constructor returns. Every refusal throws `Exception` and changes no file:
    ///   "the options file (named something.options.lx.xml) doesnt exist"
    ///   "the scene file (named something.scene.lx.xml) doesnt exist"
    ///     (method "syncReadFilesAndObjects");
    ///   "the state.lx or image.lx file is missing. find the missing one and put it with other,
    ///   or delete the remaining one to start again" (method "syncWriteFilesAndObjects");
    ///   "image.lx and state.lx files dont match, delete both to start again"
    ///     (method "syncForContinuingRender"), when their image sizes differ;
    /// and the readers' exceptions for malformed files.
    ///
    /// For a shard (`RenderShard`), the scene and options are the stem's, and state, image,
    /// status and moments are the shard's own files (`RenderShard::getSavedStem`). A new shard
    /// starts at its first frame; a shard needs frame-indexed sampling, a continued shard must
    /// be at one of its own frames, and its status records the digests of the scene and options
    /// files it began with, which must still be those of the files. These refusals throw
    /// `Exception` (method "syncShard") and change no file either.
    RenderDataFiling(const std::string& fileNameStem,
                     korvane::utility::ThreadFactory& threadFactory, bool isSavingAtOpening = true,
                     const RenderShard& shard = {});

    /// Waits for a save still running (a failure of that wait is logged as "***  " and its
    /// text).
    ~RenderDataFiling() override;

    virtual void getFileNameStem(std::string& fileNameStem) const;
    /// Waits for the previous save to end, snapshots state, image and status, and starts the
    /// save thread; returns once it has started.
    virtual void save();

    /// Waits for a save still running.
    void waitForSave();
    /// The text of the exception that ended the latest finished save; false (text emptied)
    /// when it succeeded or none has finished.
    bool getSaveErrorText(std::string& text) const;

    const RenderShard& getShard() const noexcept { return shard_; }

    /// The image file that holds the image of the saved state of that state and image file:
    /// the image's temporary file when a save stopped between its two renames (the
    /// roll-forward rule of the class comment), else the image file.
    static std::string findSavedImageFile(const std::string& stateFileName,
                                          const std::string& imageFileName);

    const std::string& getStateFileName() const noexcept { return stateFileName_; }

    const std::string& getImageFileName() const noexcept { return imageFileName_; }

    const std::string& getStatusFileName() const noexcept { return statusFileName_; }

    const std::string& getMomentsFileName() const noexcept { return momentsFileName_; }

    /// The save thread's body: `writeFiles`.
    void run() override;

protected:
    /// `syncReadFilesAndObjects`, `syncWriteFilesAndObjects`, `syncStatus`, then (with
    /// isSavingAtOpening) `save`.
    virtual void syncFilesAndObjects(const std::string& fileNameStem);
    /// Chooses between starting and continuing; the image is read from its temporary file when
    /// the roll-forward rule says so (see the class comment).
    virtual void syncWriteFilesAndObjects(const std::string& fileNameStem);
    /// The state takes the options' immutable part and an image of the options' size.
    virtual void syncForStartingRender();
    /// Reads state and image; unless their sizes agree throws the mismatch exception. Then the
    /// state is given the image and the options take the state's immutable part.
    virtual void syncForContinuingRender(std::istream& stateInput, const std::string& stateName,
                                         std::istream& imageInput, const std::string& imageName);
    /// Reads the status file when there is one; otherwise the status keeps its defaults.
    virtual void syncStatus(const std::string& fileNameStem);
    /// Writes state and image (paired) and then the status from the snapshots, releasing the
    /// snapshots on every way out. An exception is logged as "***  " and its text and kept for
    /// `getSaveErrorText`; the files not yet renamed keep their previous save.
    virtual void writeFiles();
    /// `clearTemporaryFiles`, then writes the state and image snapshots and the state's moments
    /// to their temporary files and renames them over the saved ones: state, image, moments.
    virtual void writeStateImageAndMomentsFiles();
    /// Completes the rename of an interrupted save (the roll-forward rule) and removes other
    /// leftover temporary files of state and image, so that the saved pair stays whole at every
    /// moment of the save that follows.
    virtual void clearTemporaryFiles();
    /// Writes the status snapshot to its temporary file and renames it over the saved one.
    virtual void writeStatusFile();
    /// Gives the continued state the moments of its companion file, or of that file's temporary
    /// file, when it belongs to the same frame; a missing, unreadable or older one is left, and
    /// the error estimates start afresh (logged).
    virtual void syncMoments();
    /// Whether the moments file `fileName` belongs to the continued state; if so, they are set.
    bool readMomentsOfState(const std::string& fileName);

    /// A shard's checks, its first frame and the record of its files (see the constructor).
    virtual void syncShard(const std::string& fileNameStem);

private:
    /// The roll-forward rule: whether a save stopped between renaming the state and the image,
    /// so that the image of the saved state is the image's temporary file.
    static bool isImageRenamePending(const std::string& stateFileName,
                                     const std::string& imageFileName);
    void syncReadFilesAndObjects(const std::string& fileNameStem, RenderingOptions& options,
                                 modelling::Scene& scene);

    std::string fileNameStem_;
    std::string stateFileName_;
    std::string imageFileName_;
    std::string statusFileName_;
    std::string momentsFileName_;
    bool isSavingAtOpening_;
    RenderShard shard_;
    bool isContinued_ = false;
    RenderingOptions options_;
    modelling::Scene scene_;
    RenderingState state_;
    imaging::ImageCieXyz image_;
    RenderingStatus status_;
    std::unique_ptr<RenderingState> stateSnapshot_;
    std::unique_ptr<imaging::ImageCieXyz> imageSnapshot_;
    std::unique_ptr<RenderingStatus> statusSnapshot_;
    mutable std::mutex saveErrorMutex_;
    std::string saveErrorText_;
    bool isSaveFailed_ = false;
    // Last, so that it is destroyed (and the save thread waited for) before everything the
    // save thread uses.
    std::unique_ptr<korvane::utility::Thread> saveThread_;
};

}  // namespace lumicorder2::control
