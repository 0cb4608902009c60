/*
 * Carries out a parsed request and answers its exit status. The render, write, info and merge
 * commands hand their body to `runReporting`, which turns an escaping exception into one error
 * line and status 1, while `importModel` catches for itself. A render opens a session, starts its
 * thread and polls it from the console thread, and only after the run and its save are known to
 * have succeeded does it write pictures. The write command and the summaries of info open a
 * session too but never start it, so they work from what the session loaded.
 */
#include "cli/Commands.hpp"

#include "cli/FileNaming.hpp"
#include "cli/ProgressLine.hpp"
#include "cli/RenderDesktopConsole.hpp"
#include "cli/StopSignals.hpp"
#include "control/RenderDesktop.hpp"
#include "control/RenderMerge.hpp"
#include "control/RenderingStatus.hpp"
#include "imaging/ImageReader.hpp"
#include "imaging/PictureProvenance.hpp"
#include "importing/ModelImporter.hpp"
#include "system/SystemThreadFactory.hpp"
#include "utility/Exception.hpp"
#include "utility/LogThreadSafe.hpp"

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

namespace lumicorder2::cli {
namespace {

constexpr const char* className = "lumicorder2::cli::Commands";

// How often the console thread looks at the signals and the clock while a render runs.
constexpr std::chrono::milliseconds watchInterval{20};

/// One error of the render named by file: the program, the file and the reason.
void reportError(std::ostream& err, const std::string& file, const std::string& text) {
    err << "lumicorder2-cli: " << file << ": " << text << '\n' << std::flush;
}

/// Runs a command; whatever leaves it is reported on err as an error of the request's file,
/// with the exception's text, so that no failure ends the program without its reason.
int runReporting(const CommandRequest& request, std::ostream& err,
                 const std::function<int()>& command) {
    // The body's own status passes through unchanged, so a command can still answer
    // `exitInterrupted` or report an error itself and return `exitError`. Output written before an
    // exception stays written.
    try {
        return command();
    } catch (...) {
        // The text has to be fetched inside the handler, while the exception is still the current
        // one.
        reportError(err, request.file, korvane::utility::caughtExceptionText());
    }
    return Commands::exitError;
}

/// Waits for the render thread's end while forwarding the stop signals and the time limit to
/// the session: the first signal (or the time limit) stops at the end of the frame being
/// rendered, a further signal at the frame's next row. Both leave a state that is saved.
void watchRender(control::RenderDesktop& session, const StopSignals& signals,
                 std::optional<double> timeLimit, bool isQuiet, std::ostream& err) {
    // The steady clock keeps the limit right when the system time is changed. It starts after
    // `start()`, so the time spent opening the render does not count against the limit.
    const auto startTime = std::chrono::steady_clock::now();
    int signalsSeen = 0;
    bool isStopAsked = false;
    while (session.isRunning()) {
        std::this_thread::sleep_for(watchInterval);
        const int signalCount = signals.getCount();
        if (signalCount > signalsSeen) {
            // Signals are compared by count, since several can arrive during one sleep. If the
            // count goes from 0 to 2 between two looks, this test fails and the frame is stopped
            // at its next row, just as if the two had been seen one by one.
            if (signalsSeen == 0 && signalCount == 1) {
                session.stopAtFrameEnd();
                if (!isQuiet) {
                    err << "\nlumicorder2-cli: stopping at the end of the frame "
                           "(signal again to stop sooner)\n"
                        << std::flush;
                }
            } else {
                session.stopMidFrame();
            }
            signalsSeen = signalCount;
            // From here on the time limit is ignored, so it cannot follow a mid-frame stop with a
            // request for the gentler frame-end stop.
            isStopAsked = true;
        }
        if (timeLimit && !isStopAsked) {
            const std::chrono::duration<double> elapsed =
                std::chrono::steady_clock::now() - startTime;
            // The limit is a lower bound on the run: with 10 seconds asked and frames of 4
            // seconds, the stop is asked for during the third frame and the run ends at about 12.
            if (elapsed.count() >= *timeLimit) {
                session.stopAtFrameEnd();
                isStopAsked = true;
            }
        }
    }
    session.waitForEnd();
}

/// Reports a failure of the render thread or of the last save; true when there was one.
bool reportSessionFailure(control::RenderDesktop& session, const CommandRequest& request,
                          std::ostream& err) {
    // The render thread's error comes first and ends the check, so one failure gives one line. The
    // save's error is read only after `waitForSave`, because a save still under way could fail
    // after the question was asked.
    std::string text;
    if (session.getRenderErrorText(text)) {
        reportError(err, request.file, text);
        return true;
    }
    session.waitForSave();
    if (session.getSaveErrorText(text)) {
        reportError(err, request.file, text);
        return true;
    }
    return false;
}

// Writes the pictures in the order requested. An exception from one leaves the earlier pictures on
// the disk and skips the later ones, and each "wrote" line appears only after its picture's write
// has returned.
void writePictures(control::RenderDesktop& session, const CommandRequest& request,
                   std::ostream& out, bool isQuiet) {
    if (request.pictures.empty()) {
        return;
    }
    // The luminance and the command line belong to the session, not to a picture, so both are set
    // once before the first write and hold for all of the pictures.
    if (request.adaptationLuminance) {
        session.setTonemapAdaptationLuminance(*request.adaptationLuminance);
    }
    session.setCommandLineText(request.commandLine);
    for (const PictureRequest& picture : request.pictures) {
        Commands::writePicture(session, picture);
        if (!isQuiet) {
            out << "wrote " << picture.path << '\n' << std::flush;
        }
    }
}

}  // namespace

int Commands::render(const CommandRequest& request, std::ostream& out, std::ostream& err,
                     bool isTerminal) {
    return runReporting(request, err, [&] {
        if (request.logFile) {
            korvane::utility::LogThreadSafe::setLog(request.logFile->c_str(), true);
        }
        // Created before the session, so that a signal arriving while the render is being opened
        // is counted and found by the check before `start()`. The session is declared after the
        // signals, the progress line, the thread factory and the pixels, and is therefore
        // destroyed before them.
        StopSignals signals;
        ProgressLine progressLine(out, isTerminal);
        korvane::system::SystemThreadFactory threadFactory;
        // The RGB view's buffer must outlive the session.
        std::vector<int> pixels;
        // A null progress line stands for quiet, and a frame limit of 0 stands for none.
        RenderDesktopConsole session(threadFactory, request.stem,
                                     request.isQuiet ? nullptr : &progressLine,
                                     request.frameLimit.value_or(0), request.shard);
        configureSession(session, request);
        int width = 0;
        int height = 0;
        session.getImageSize(width, height);
        // Both factors are widened before multiplying, as the product can exceed an int: 50000 by
        // 50000 pixels is 2,500,000,000. The size must be final before `data()` is taken, because
        // a later resize could move the buffer away from the session's pointer.
        pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
        session.setRgbImage(pixels.data(), width, 0, height);
        // A signal while the render was being opened ends the run before its first frame; the
        // opening has saved the render data already.
        if (signals.getCount() == 0) {
            session.start();
            watchRender(session, signals, request.timeLimit, request.isQuiet, err);
        }
        if (reportSessionFailure(session, request, err)) {
            return exitError;
        }
        writePictures(session, request, out, request.isQuiet);
        // A signal that arrives too late to cost anything does not count as an interruption: when
        // the image is complete, the status is 0. A run ended by its frame or time limit also
        // answers 0, even with the image incomplete.
        if (signals.getCount() > 0 && !session.isImageComplete()) {
            return exitInterrupted;
        }
        return exitDone;
    });
}

int Commands::write(const CommandRequest& request, std::ostream& out, std::ostream& err) {
    return runReporting(request, err, [&] {
        const std::string imageFileName =
            request.shard.getSavedStem(request.stem) + FileNaming::imageExtension;
        // Checked before the session is opened, so that a missing image is reported by name. For a
        // shard, the name is built from the shard's own saved stem, not from the render's.
        if (!std::filesystem::exists(imageFileName)) {
            throw korvane::utility::Exception(
                "there is no saved image to write pictures from (no file named " + imageFileName +
                    ")",
                className, "write");
        }
        korvane::system::SystemThreadFactory threadFactory;
        control::RenderDesktop session(threadFactory, request.stem, false, request.shard);
        writePictures(session, request, out, false);
        return exitDone;
    });
}

int Commands::info(const CommandRequest& request, std::ostream& out, std::ostream& err) {
    return runReporting(request, err, [&] {
        // A picture is answered from its file alone, without opening a session.
        if (request.isPicture) {
            printPictureTexts(request.file, out);
            return exitDone;
        }
        korvane::system::SystemThreadFactory threadFactory;
        const control::RenderDesktop session(threadFactory, request.stem, false, request.shard);
        std::vector<std::string> names;
        std::vector<std::string> summaries;
        session.getSummaryNames(names);
        session.getSummaries(summaries);
        // Ends a text with exactly the newline it lacks: "a" and "a\n" both print as one line, and
        // an empty text prints as a blank line.
        const auto print = [&out](const std::string& text) {
            out << text;
            if (text.empty() || text.back() != '\n') {
                out << '\n';
            }
        };
        if (request.summaryIndex) {
            // A single summary is printed without its heading. `at` turns an index outside the
            // list into an exception, which `runReporting` reports.
            print(summaries.at(static_cast<std::size_t>(*request.summaryIndex)));
        } else {
            for (std::size_t i = 0; i < names.size() && i < summaries.size(); ++i) {
                // Underlines the name with as many "=" as it has bytes, and puts a blank line
                // before each summary but the first.
                out << (i == 0 ? "" : "\n") << names[i] << '\n'
                    << std::string(names[i].size(), '=') << '\n';
                print(summaries[i]);
            }
        }
        out << std::flush;
        return exitDone;
    });
}

int Commands::merge(const CommandRequest& request, std::ostream& out, std::ostream& err) {
    return runReporting(request, err, [&] {
        const control::RenderMerge::Report report =
            control::RenderMerge::merge(request.stem, request.isPartialAllowed);
        // A refusal comes back in the report, not as an exception, so it is printed here and
        // answers status 1.
        if (report.isRefused) {
            reportError(err, request.file, "the shards cannot be merged:");
            err << report.getRefusalText(request.stem)
                << "(merge --allow-partial merges the shards there are)\n"
                << std::flush;
            return exitError;
        }
        const std::string count = std::to_string(report.shardCount);
        for (const int missing : report.missing) {
            out << "left out: shard " << missing << " of " << count << " (missing)\n";
        }
        for (const std::string& foreign : report.foreign) {
            out << "left out: " << foreign << '\n';
        }
        out << "merged " << report.merged.size() << " of " << count << " shards ("
            << control::RenderingStatus::describeShards(report.merged) << "), "
            << report.framesMerged << " frames, into " << request.stem << FileNaming::imageExtension
            << "; a continued render goes on at frame " << report.nextFrame << '\n'
            << std::flush;
        return exitDone;
    });
}

int Commands::importModel(const CommandRequest& request, std::ostream& out, std::ostream& err) {
    // Errors name the model file, as the other commands' errors name the render's.
    importing::ModelImporter::Report report;
    // The report is declared outside the try block because its notes and counts are printed only
    // once the import has succeeded; a failure writes nothing to out.
    try {
        report = importing::ModelImporter::import(request.modelFile, request.stem);
    } catch (const korvane::utility::Exception& exception) {
        std::string text;
        exception.getText(text);
        err << "lumicorder2-cli: " << request.modelFile << ": " << text << '\n' << std::flush;
        return exitError;
    } catch (const std::exception& exception) {
        err << "lumicorder2-cli: " << request.modelFile << ": " << exception.what() << '\n'
            << std::flush;
        return exitError;
    }
    for (const std::string& note : report.notes) {
        out << "note: " << note << '\n';
    }
    out << "wrote " << report.sceneFile << " (" << report.meshCount << " meshes, "
        << report.triangleCount << " triangles, " << report.materialCount << " materials)\n"
        << "wrote " << report.optionsFile << " ("
        << (report.hasModelCamera ? "the model's camera" : "a camera framing the model") << ")\n"
        << std::flush;
    return exitDone;
}

void Commands::printPictureTexts(const std::string& path, std::ostream& out) {
    // Binary mode keeps the bytes as stored, where a text mode could translate line ends inside
    // the picture's data.
    std::ifstream stream(path, std::ios::binary);
    if (!stream) {
        throw korvane::utility::Exception("couldnt read picture file " + path, className,
                                          "printPictureTexts");
    }
    imaging::PictureProvenance texts;
    std::string formatName;
    // The texts are read completely before the first line is printed, so a file that is no known
    // picture leaves out untouched.
    if (!imaging::readTextsAny(stream, texts, formatName)) {
        throw korvane::utility::Exception(path + " is neither a PNG nor an OpenEXR picture",
                                          className, "printPictureTexts");
    }
    out << path << " (" << formatName << ")\n";
    for (const imaging::PictureProvenance::Entry& entry : texts.getEntries()) {
        out << entry.key << ": " << entry.text << '\n';
    }
    out << std::flush;
}

// `render` calls this between opening the session and `start()`. An unset option makes no call at
// all, so the session's own value stays in force.
void Commands::configureSession(control::RenderDesktop& session, const CommandRequest& request) {
    if (request.secondsBetweenSaves) {
        session.setSecondsBetweenSaves(*request.secondsBetweenSaves);
    }
    if (request.threadCount) {
        session.setWorkerCount(*request.threadCount);
    }
    if (request.noiseTarget) {
        session.setNoiseTarget(*request.noiseTarget);
    }
}

void Commands::writePicture(control::RenderDesktop& session, const PictureRequest& picture) {
    session.writeImageFile(picture.formatIndex, picture.path);
}

}  // namespace lumicorder2::cli
