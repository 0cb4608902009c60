#pragma once

#include "cli/CommandRequest.hpp"

#include <ostream>
#include <string>

namespace lumicorder2::control {
class RenderDesktop;
}  // namespace lumicorder2::control

namespace lumicorder2::cli {

/// The three commands of the command line, each given a checked `CommandRequest`, and each
/// answering an exit status: 0 done, 1 error (the exception's text on the error stream), 130
/// interrupted by SIGINT or SIGTERM after saving. Normal output goes to out, errors to err.
/// Called on the console thread, one command at a time.
class Commands {
public:
    static constexpr int exitDone = 0;
    static constexpr int exitError = 1;
    static constexpr int exitUsage = 2;
    static constexpr int exitInterrupted = 130;

    /// Starts or continues the render of the stem and runs it until the image is complete, the
    /// frame or time limit is reached or a stop signal arrives: each stops at the end of the
    /// frame being rendered (a second signal at the frame's next row). Then the render data is
    /// saved, the pictures are written and the status is answered. isTerminal chooses the
    /// progress display's form.
    static int render(const CommandRequest& request, std::ostream& out, std::ostream& err,
                      bool isTerminal);
    /// Writes the pictures from the saved image of the stem, without rendering and without
    /// changing any file of the render.
    static int write(const CommandRequest& request, std::ostream& out, std::ostream& err);
    /// Prints the five summaries of the render of the stem (or the one asked for), without
    /// changing any file of the render; for a picture, its texts (`printPictureTexts`).
    static int info(const CommandRequest& request, std::ostream& out, std::ostream& err);

    /// Merges the shards of the render of the stem into the render's own files
    /// (`control::RenderMerge`) and prints what it merged, which shards it left out (with
    /// --allow-partial) and the frame a continued render renders next.
    static int merge(const CommandRequest& request, std::ostream& out, std::ostream& err);

    /// Makes the render of the stem from the model file (`importing::ModelImporter`) and
    /// prints what it made and every repair or omission; no file is written on failure.
    static int importModel(const CommandRequest& request, std::ostream& out, std::ostream& err);

    /// Prints the texts a picture carries (a PNG's text chunks, an OpenEXR file's string
    /// attributes: how it was made), one "key: text" line each after a line naming the file and
    /// its format. Throws `Exception` "couldnt read picture file <path>" or "<path> is neither
    /// a PNG nor an OpenEXR picture" (method "printPictureTexts").
    static void printPictureTexts(const std::string& path, std::ostream& out);

    /// Applies the render settings of the request to the session before its render starts:
    /// the interval between periodic saves and the number of threads that trace a frame (the
    /// render thread included); settings the request leaves out keep the session's.
    static void configureSession(control::RenderDesktop& session, const CommandRequest& request);

    /// Writes one picture from the session's display image, as the desktop does
    /// (`RenderDesktop::writeImageFile`: atomic and flushed to the disk). Throws the writers'
    /// exceptions and the file writer's "couldnt ... file: <path>".
    static void writePicture(control::RenderDesktop& session, const PictureRequest& picture);

    Commands() = delete;
};

}  // namespace lumicorder2::cli
