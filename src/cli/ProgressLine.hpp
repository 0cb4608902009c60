#pragma once

#include "control/RenderProgress.hpp"

#include <cstddef>
#include <ostream>
#include <string>

namespace lumicorder2::cli {

/// The progress display of a render on the console: frame, percent done, time taken and time
/// left. On a terminal one line is redrawn in place after every frame (carriage return, the
/// text, spaces over the rest of the previous text); elsewhere (a file, a pipe) each completed
/// frame gets a line of its own, so that logs stay readable. The render's end finishes the
/// line and adds the status's one-line text. Used by one thread at a time: the render thread
/// while it runs, the console thread before and after.
class ProgressLine {
public:
    /// The stream must outlive the progress line.
    ProgressLine(std::ostream& stream, bool isTerminal);

    /// "frame 13  |  34% done  |  taken 1m 2s  |  2m 3s left" for 12 frames completed: the
    /// frame being rendered, the integer part of the fraction done, and the estimate ("time
    /// left unknown" while there is none). With isFrameLine the line records the frame just
    /// completed instead: "frame 12 rendered  |  34% done  |  ...".
    static std::string makeText(const control::RenderProgress& progress, bool isFrameLine);

    /// The progress before any frame of this run: shown on a terminal, remembered elsewhere.
    void showStart(const control::RenderProgress& progress);
    /// The progress after a frame end: redrawn on a terminal; elsewhere a line when the frame
    /// count has changed since the last one shown.
    void showFrame(const control::RenderProgress& progress);
    /// The render has ended: the line is finished and the status text follows on a line.
    void showEnd(const control::RenderProgress& progress);

private:
    void draw(const std::string& text);
    void finishLine();

    std::ostream& stream_;
    bool isTerminal_;
    // Characters of the text drawn on the terminal line, to be covered by the next one.
    std::size_t drawnLength_ = 0;
    int framesShown_ = -1;
};

}  // namespace lumicorder2::cli
