#pragma once

#include "control/RenderShard.hpp"

#include <optional>
#include <string>
#include <vector>

namespace lumicorder2::cli {

/// A picture to write after a render or from a saved image: its file and the index of its
/// format among the session's formatting names.
struct PictureRequest {
    std::string path;
    int formatIndex = 0;
};

/// What one run of the command line asks for, as parsed and checked by `CommandLine`: the
/// command, the render's path stem and the command's settings. A plain value.
struct CommandRequest {
    enum class Command { none, render, write, info, import, merge };

    Command command = Command::none;
    /// The file as given and the path stem found from it.
    std::string file;
    std::string stem;
    /// render: frames and seconds of this run after which it stops at a frame end (none: no
    /// limit), worker threads (none: as many as the machine has), seconds between periodic
    /// saves (none: the options' value).
    std::optional<int> frameLimit;
    std::optional<double> timeLimit;
    std::optional<int> threadCount;
    std::optional<int> secondsBetweenSaves;
    /// render: the relative error 99 % of the pixels are to reach (none: the options' rule).
    std::optional<float> noiseTarget;
    /// render and write: the pictures (a name ending in ".error.png" is the error map), and the
    /// adaptation luminance to tone map them for (cd/m²; none: the image's log-mean luminance).
    std::vector<PictureRequest> pictures;
    std::optional<float> adaptationLuminance;
    /// render, write and info: the shard of the render to render or show (count 0: the whole
    /// render).
    control::RenderShard shard;
    /// merge: whether shards that are missing or belong to other files are left out (and the
    /// merged set says which it holds) instead of refusing the merge.
    bool isPartialAllowed = false;
    /// render: the log file (none: no log) and whether the progress display is left out.
    std::optional<std::string> logFile;
    bool isQuiet = false;
    /// info: the index of the one summary to print (none: all five).
    std::optional<int> summaryIndex;
    /// info: FILE is a picture (its extension names a picture format), whose texts are printed
    /// instead of the render's summaries.
    bool isPicture = false;
    /// import: the model file (also in file, which errors name); the stem is the --scene name's.
    std::string modelFile;
    /// render and write: the whole command line, shell-quoted, that the pictures record.
    std::string commandLine;
};

}  // namespace lumicorder2::cli
