#pragma once

#include "cli/CommandRequest.hpp"

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace lumicorder2::cli {

/// The command line of lumicorder2-cli:
///
///     lumicorder2-cli render FILE [--frames N] [--time SECONDS] [--threads N]
///                                 [--save-interval SECONDS] [--noise REL] [--output PICTURE]...
///                                 [--adaptation CD_PER_M2] [--exr-float] [--exr-xyz]
///                                 [--shard K/N] [--log FILE] [--quiet]
///     lumicorder2-cli write FILE --output PICTURE... [--adaptation CD_PER_M2] [--exr-float]
///                                [--exr-xyz] [--shard K/N]
///     lumicorder2-cli info FILE [--summary NAME] [--shard K/N]
///     lumicorder2-cli info PICTURE
///     lumicorder2-cli import MODEL --scene NAME
///     lumicorder2-cli merge FILE [--allow-partial]
///     lumicorder2-cli --help | --version
///
/// FILE is a scene or options file or a bare path stem; a picture's format comes from its
/// extension (.srgb.png, .png, .rpng, .exr, .float.exr, .xyz.exr, .error.png, in any letter
/// case). Parsing checks everything that can be checked before a render starts, so that a mistake
/// never costs a render: a usage error answers exit status 2 with its reason on the error stream.
/// Called on the console thread.
class CommandLine {
public:
    static constexpr const char* programName = "lumicorder2-cli";

    /// The outcome of parsing: a request to run, or an exit status to answer at once (after
    /// help, the version or a usage error, whose texts have been written).
    struct Parsed {
        CommandRequest request;
        bool isToRun = false;
        int exitStatus = 0;
    };

    /// Parses the arguments (without the program name).
    static Parsed parse(const std::vector<std::string>& arguments, std::ostream& out,
                        std::ostream& err);

    /// Parses and runs: the whole program. isTerminal tells whether out is a terminal.
    static int run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
                   bool isTerminal);

    /// The summary index for a name: one of the five summary names or its first word
    /// ("status" for "status summary"), in any letter case; -1 when it is neither.
    static int findSummary(const std::string& name);

    /// The program's name and the arguments as one line a POSIX shell reads back as the same
    /// arguments: arguments of plain characters as they are, others in single quotes.
    static std::string quoteCommandLine(const std::vector<std::string>& arguments);

    /// The shard "K/N" (0 <= K < N <= `control::RenderShard::countMaximum`, decimal digits
    /// only); none for any other text.
    static std::optional<control::RenderShard> parseShard(const std::string& text);

    /// "lumicorder2-cli VERSION".
    static std::string getVersionText();

    CommandLine() = delete;
};

}  // namespace lumicorder2::cli
