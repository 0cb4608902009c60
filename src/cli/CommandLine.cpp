/*
 * Turns the program's arguments into a checked request and hands it to the function that carries
 * out the chosen command. The subcommands are declared on one CLI11 app whose options write into
 * one shared settings object; after parsing, what was given is copied into the request and the
 * picture names are resolved to formats. Bad input found on the way, by CLI11 or by the checks
 * here, is raised as a CLI11 parse error and caught in one place, which prints it and sets the
 * exit status. Only a request that passed all of this is dispatched, together with a shell-quoted
 * copy of the command line.
 */
#include "cli/CommandLine.hpp"

#include "cli/Commands.hpp"
#include "cli/FileNaming.hpp"
#include "control/RenderDesktop.hpp"
#include "imaging/ImageWriter.hpp"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <locale>
#include <optional>
#include <sstream>
#include <string_view>

#ifndef LUMICORDER2_VERSION
// A build that defines the macro must give a string literal, because it is appended to a
// std::string as it stands.
#define LUMICORDER2_VERSION "unknown"
#endif

namespace lumicorder2::cli {
namespace {

constexpr const char* fileHelp =
    "the render: its scene file (NAME.scene.lx.xml), its options file (NAME.options.lx.xml) "
    "or its path stem NAME";
constexpr const char* outputHelp =
    "a picture to write; its format comes from its extension: .srgb.png (sRGB PNG), .png "
    "(PNG for the options' display), .rpng (real-PNG, CIE XYZ with a shared exponent), .exr "
    "(OpenEXR, linear Rec. 709 RGB and coverage; .float.exr in 32-bit floats, .xyz.exr also "
    "with the raw CIE XYZ), .error.png (the map of the pixels' estimated relative errors)";
constexpr const char* adaptationHelp =
    "the luminance (cd/m2) the pictures are tone mapped for; by default the image's log-mean "
    "luminance";

// Maps only A to Z and leaves other bytes alone, whatever the locale, so the bytes of a UTF-8 path
// are not altered.
char lowerAscii(char c) noexcept {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string toLower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), lowerAscii);
    return text;
}

/// A number that is finite and above a bound, for the options whose values must be.
CLI::Validator finiteAbove(double bound, const std::string& description) {
    // CLI11 takes an empty string from a validator as acceptance and any other text as the error
    // message. The description is captured by value, since the validator is called long after this
    // function has returned.
    return CLI::Validator(
        [bound, description](std::string& value) -> std::string {
            std::istringstream stream(value);
            // The classic locale makes the decimal sign a point, whatever global locale the
            // process has set.
            stream.imbue(std::locale::classic());
            double number = 0.0;
            stream >> number;
            // The stream must have reached its end, so trailing characters are refused: "1.5x"
            // stops at the x with eof unset. The bound itself is refused too, so a bound of 0
            // rejects "0" but takes "0.5".
            if (stream.fail() || !stream.eof() || !std::isfinite(number) || number <= bound) {
                return "must be " + description + ", not " + value;
            }
            return std::string();
        },
        // The value's name says enough in the help text.
        "");
}

/// The settings as CLI11 fills them, before they become a request.
struct Settings {
    // All subcommands bind their options to this one object, which works because exactly one
    // subcommand is accepted per run. A default here does not tell whether an option was given;
    // `parse` asks CLI11 for the option's count instead.
    std::string file;
    int frames = 0;
    double seconds = 0.0;
    int threads = 0;
    int saveInterval = 0;
    // One entry per --output, in the order given; `findPictures` keeps that order.
    std::vector<std::string> outputs;
    float adaptation = 0.0f;
    std::string logFile;
    bool isQuiet = false;
    std::string summary;
    double noise = 0.0;
    bool isExrFloat = false;
    bool isExrXyz = false;
    std::string model;
    std::string scene;
    // Kept as the raw K/N text: the validator only checks it, and `parse` converts it once more.
    std::string shard;
    bool isPartialAllowed = false;
};

// CLI11 keeps a reference to the bound field, so the settings must outlive the parsing of the
// command they are added to.
void addFile(CLI::App& command, Settings& settings) {
    command.add_option("FILE", settings.file, fileHelp)->required();
}

void addOutputs(CLI::App& command, Settings& settings, bool isRequired) {
    CLI::Option* option = command.add_option("--output", settings.outputs, outputHelp);
    // One picture per --output, so that a picture never swallows FILE.
    option->type_size(1)->allow_extra_args(false)->type_name("PICTURE");
    // `write` has nothing to do without a picture, whereas `render` may run without one.
    if (isRequired) {
        option->required();
    }
    command
        .add_option("--adaptation", settings.adaptation, adaptationHelp)
        // Above the least luminance that counts as set.
        ->check(finiteAbove(control::RenderDesktop::adaptationLuminanceMinimum,
                            "a luminance above 0.0001"))
        ->type_name("CD_PER_M2");
    // When both OpenEXR flags are given, --exr-xyz wins; see the choice in `findPictures`.
    command.add_flag("--exr-float", settings.isExrFloat,
                     "write .exr pictures in 32-bit floats (default: 16-bit half floats)");
    command.add_flag("--exr-xyz", settings.isExrXyz,
                     "write .exr pictures in 32-bit floats with the raw CIE XYZ values as "
                     "channels X, Y, Z beside R, G, B, A");
}

void addShard(CLI::App& command, Settings& settings, const std::string& help) {
    command.add_option("--shard", settings.shard, help)
        ->check(CLI::Validator(
            [](std::string& value) -> std::string {
                // Uses the same function that later produces the shard, so the check and the
                // conversion cannot disagree on what is valid.
                return CommandLine::parseShard(value)
                           ? std::string()
                           : "must be K/N with whole numbers 0 <= K < N <= " +
                                 std::to_string(control::RenderShard::countMaximum) + ", not " +
                                 value;
            },
            ""))
        ->type_name("K/N");
}

// A name that is not in the list gives the list's size, one past the last index, rather than -1.
int formatIndexOf(const std::vector<std::string>& formatNames, const std::string& name) {
    return static_cast<int>(std::find(formatNames.begin(), formatNames.end(), name) -
                            formatNames.begin());
}

// The ending of a picture that is the map of the pixels' estimated errors.
constexpr std::string_view errorMapEnding = ".error.png";

/// The pictures of the --output options, each with its format; a name without a known
/// extension is a usage error. The OpenEXR flags turn plain .exr pictures into their 32-bit
/// variants; a picture named NAME.error.png is the map of the pixels' estimated errors.

std::vector<PictureRequest> findPictures(const Settings& settings) {
    std::vector<std::string> formatNames;
    imaging::getWriterNames(formatNames);
    const int halfExr = formatIndexOf(formatNames, "exr");
    // Looked up once, before the loop, since the flags hold for all pictures of the run.
    const int chosenExr = settings.isExrXyz     ? formatIndexOf(formatNames, "xyz.exr")
                          : settings.isExrFloat ? formatIndexOf(formatNames, "float.exr")
                                                : halfExr;
    std::vector<PictureRequest> pictures;
    for (const std::string& path : settings.outputs) {
        const std::string lowerPath = toLower(path);
        // Tested before the general lookup because such a name also ends in .png. The comparison
        // ignores ASCII case, and the strict size test means that a path consisting of the ending
        // alone is not taken as an error map.
        if (lowerPath.size() > errorMapEnding.size() &&
            lowerPath.compare(lowerPath.size() - errorMapEnding.size(), errorMapEnding.size(),
                              errorMapEnding) == 0) {
            pictures.push_back({path, control::RenderDesktop::errorMapFormatIndex});
            continue;
        }
        std::optional<int> format = FileNaming::findFormat(path, formatNames);
        if (!format) {
            // Builds the list for the message: three names a, b and c become ".a, .b or .c", and a
            // single name gets no separator.
            std::string known;
            for (std::size_t i = 0; i < formatNames.size(); ++i) {
                known += (i == 0                        ? "."
                          : i + 1 == formatNames.size() ? " or ."
                                                        : ", .") +
                         formatNames[i];
            }
            // Thrown inside the try block of `parse`, so it ends as a usage error like those CLI11
            // finds itself.
            throw CLI::ValidationError("--output", "the picture format of '" + path +
                                                       "' is unknown: a picture's name ends in " +
                                                       known);
        }
        // Only the plain exr format is exchanged. A picture whose own ending selects another
        // format, such as .float.exr, keeps it even under --exr-xyz.
        if (*format == halfExr) {
            format = chosenExr;
        }
        pictures.push_back({path, *format});
    }
    return pictures;
}

}  // namespace

// Gives the index into the summary table, or -1 for no match. The first word of a table name is
// enough, and the case of the argument does not matter; the table's names are compared as they
// are, so they must be in lower case to be found.
int CommandLine::findSummary(const std::string& name) {
    const std::string wanted = toLower(name);
    for (int i = 0; i < control::RenderDesktop::summaryCount; ++i) {
        const std::string summaryName = control::RenderDesktop::summaryNames[i];
        // For a name without a space, find gives npos and substr then yields the whole name, so
        // both comparisons are the same.
        if (wanted == summaryName || wanted == summaryName.substr(0, summaryName.find(' '))) {
            return i;
        }
    }
    return -1;
}

// Gives a line that a POSIX shell splits back into the same arguments. It starts with the
// program's fixed name, not with the path it was called by.
std::string CommandLine::quoteCommandLine(const std::vector<std::string>& arguments) {
    static constexpr std::string_view plainCharacters =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-+=.,:/@%";
    std::string text = programName;
    for (const std::string& argument : arguments) {
        text += ' ';
        // An empty argument must take the quoted path and become '', or it would vanish from the
        // line.
        if (!argument.empty() && argument.find_first_not_of(plainCharacters) == std::string::npos) {
            text += argument;
            continue;
        }
        // Single quotes keep everything but a single quote, which closes, is escaped and reopens.
        text += '\'';
        for (const char c : argument) {
            // For example, it's becomes 'it'\''s' once the enclosing quotes are added.
            text += c == '\'' ? std::string("'\\''") : std::string(1, c);
        }
        text += '\'';
    }
    return text;
}

// Reads K/N, so "2/8" gives index 2 of 8, while "8/8" is refused because indices count from 0. Bad
// text gives nullopt, never an exception, which lets the option's validator call it on whatever
// the user typed.
std::optional<control::RenderShard> CommandLine::parseShard(const std::string& text) {
    const std::size_t slash = text.find('/');
    if (slash == std::string::npos) {
        return std::nullopt;
    }
    // Digits only, few enough that the number cannot overflow.
    const auto number = [](std::string_view digits) -> std::optional<int> {
        // Nine digits reach at most 999999999, which fits a 32-bit int. Signs and spaces are
        // refused as well, so the result is never negative; leading zeros are allowed but count
        // towards the nine.
        if (digits.empty() || digits.size() > 9 ||
            digits.find_first_not_of("0123456789") != std::string_view::npos) {
            return std::nullopt;
        }
        int value = 0;
        for (const char c : digits) {
            // For "12" the value goes from 0 to 1 and then to 1 * 10 + 2 = 12.
            value = value * 10 + (c - '0');
        }
        return value;
    };
    const std::string_view whole(text);
    const std::optional<int> index = number(whole.substr(0, slash));
    // Everything after the first slash belongs to the count, so "1/2/3" hands "2/3" to the number
    // reader, which refuses it for its slash.
    const std::optional<int> count = number(whole.substr(slash + 1));
    // The index needs no lower bound here, since the digits-only reader cannot give a negative
    // one.
    if (!index || !count || *count < 1 || *count > control::RenderShard::countMaximum ||
        *index >= *count) {
        return std::nullopt;
    }
    return control::RenderShard{*index, *count};
}

std::string CommandLine::getVersionText() {
    return std::string(programName) + " " + LUMICORDER2_VERSION;
}

// Declares the commands, lets CLI11 fill the settings, then builds the request from them. The
// caller must look at isToRun first: when it is not set, exitStatus holds the result and help,
// version or error text has already been written to the streams.
CommandLine::Parsed CommandLine::parse(const std::vector<std::string>& arguments, std::ostream& out,
                                       std::ostream& err) {
    // Declared before the app, which holds references to its fields, and so destroyed after it.
    Settings settings;
    CLI::App app(
        "Lumicorder 2 command-line renderer: starts or continues a progressive render, "
        "writes its pictures and prints its summaries.",
        programName);
    app.set_version_flag("--version", getVersionText());
    // Exactly one subcommand: none or two are a usage error. The final else of the command choice
    // below relies on this.
    app.require_subcommand(1);
    app.footer(
        "Exit status: 0 done, 1 error, 2 usage error, 130 interrupted by SIGINT or SIGTERM "
        "(after saving).\nRun '" +
        std::string(programName) + " COMMAND --help' for the options of a command.");

    CLI::App* render = app.add_subcommand(
        "render",
        "start a render, or continue a saved one, until the image is complete, a limit is "
        "reached or SIGINT/SIGTERM arrives (then it stops at the end of the frame); then save "
        "and write the pictures");
    addFile(*render, settings);
    render->add_option("--frames", settings.frames, "stop after N frames of this run")
        ->check(CLI::PositiveNumber)
        ->type_name("N");
    render
        ->add_option("--time", settings.seconds,
                     "stop at the end of the frame running when this run has taken SECONDS")
        ->check(finiteAbove(0.0, "a positive number of seconds"))
        ->type_name("SECONDS");
    render
        ->add_option("--threads", settings.threads,
                     "render with N threads (default: as many as the machine has)")
        ->check(CLI::Range(1, 4096))
        ->type_name("N");
    // Zero is accepted here, unlike for the frame and time limits.
    render
        ->add_option("--save-interval", settings.saveInterval,
                     "seconds between periodic saves in this run (default: the options' "
                     "secondsBetweenSaves)")
        ->check(CLI::NonNegativeNumber)
        ->type_name("SECONDS");
    render
        ->add_option("--noise", settings.noise,
                     "render until 99 % of the pixels have an estimated relative standard error "
                     "of their mean luminance below REL (e.g. 0.02); pixels that reach it get no "
                     "more samples")
        ->check(finiteAbove(0.0, "a positive relative error"))
        ->type_name("REL");
    addOutputs(*render, settings, false);
    addShard(*render, settings,
             "render shard K of N (0 <= K < N) of the render: its frames K, K + N, K + 2N, ... of "
             "the one-run frame sequence, into files of its own named NAME.shard-K-of-N.*; "
             "'merge' joins the shards (needs frameIndexedSampling in the options)");
    render->add_option("--log", settings.logFile, "write the log to FILE (default: no log)")
        ->type_name("FILE");
    render->add_flag("--quiet", settings.isQuiet, "show no progress");

    CLI::App* write = app.add_subcommand(
        "write", "write pictures from the saved image of a render, without rendering");
    addFile(*write, settings);
    // Here at least one --output is required.
    addOutputs(*write, settings, true);
    addShard(*write, settings, "write the pictures of shard K of N of the render");

    CLI::App* info = app.add_subcommand(
        "info",
        "print the five summaries of a render (options, scene, status, state, image), or the "
        "texts a picture carries on how it was made");
    addFile(*info, settings);
    // The validator and the later assignment both go through `findSummary`, so a name that passes
    // here has an index there.
    info->add_option("--summary", settings.summary,
                     "print only this summary: options, scene, status, state or image")
        ->check(CLI::Validator(
            [](std::string& value) -> std::string {
                return findSummary(value) < 0 ? "unknown summary '" + value +
                                                    "': one of options, scene, status, state, image"
                                              : std::string();
            },
            ""))
        ->type_name("NAME");
    addShard(*info, settings, "print the summaries of shard K of N of the render");

    // Takes MODEL and --scene instead of the shared FILE argument; `parse` maps them to the
    // request's file and stem.
    CLI::App* import = app.add_subcommand(
        "import",
        "make a render from a model file (OBJ, PLY, glTF and others): writes the scene file "
        "NAME.scene.lx.xml with the model's meshes (large or open ones in companion files "
        "NAME.meshN.l2mesh beside it) and materials, and the options file "
        "NAME.options.lx.xml with the model's camera or one that frames the model");
    import->add_option("MODEL", settings.model, "the model file")->required();
    import->add_option("--scene", settings.scene, "the new render's path stem NAME")
        ->required()
        ->type_name("NAME");

    CLI::App* merge = app.add_subcommand(
        "merge",
        "merge the shards NAME.shard-K-of-N.* of a render into the render's own state, image, "
        "status and moments files, as if one run had rendered all their frames; refuses "
        "missing shards and shards of other scene or options files");
    addFile(*merge, settings);
    merge->add_flag("--allow-partial", settings.isPartialAllowed,
                    "merge the shards there are, leaving out missing and foreign ones; the merged "
                    "set records which shards it holds");

    Parsed parsed;
    try {
        // CLI11 takes the arguments last first.
        std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
        // This overload consumes the vector from its back, hence the reversed copy: "render", "a"
        // is passed as "a", "render". It throws on bad arguments and also for --help and
        // --version.
        app.parse(reversed);
        CommandRequest& request = parsed.request;
        if (render->parsed()) {
            request.command = CommandRequest::Command::render;
        } else if (write->parsed()) {
            request.command = CommandRequest::Command::write;
        } else if (merge->parsed()) {
            request.command = CommandRequest::Command::merge;
            request.isPartialAllowed = settings.isPartialAllowed;
        } else if (import->parsed()) {
            request.command = CommandRequest::Command::import;
            request.modelFile = settings.model;
            // The common assignment below then makes the model the request's file, while the stem
            // comes from --scene.
            settings.file = settings.model;
        } else {
            request.command = CommandRequest::Command::info;
        }
        request.file = settings.file;
        request.stem = FileNaming::findStem(settings.file);
        if (import->parsed()) {
            request.stem = FileNaming::findStem(settings.scene);
        }
        // Checked after the stem of an import has been replaced, so the test covers the stem that
        // will really be used.
        if (request.stem.empty()) {
            throw CLI::ValidationError("FILE", "the render's file name is empty");
        }
        // The parsed test comes first, so options of commands that were not chosen are not asked
        // about. CLI11 throws when a command has no option of the given name, so each name must be
        // one that was added to that command.
        const auto given = [](CLI::App* command, const char* name) {
            return command->parsed() && command->count(name) > 0;
        };
        // The assignments from here on happen only for options that were given; otherwise the
        // request keeps its own defaults, which is how "not given" stays distinct from a value.
        if (given(render, "--frames")) {
            request.frameLimit = settings.frames;
        }
        if (given(render, "--time")) {
            request.timeLimit = settings.seconds;
        }
        if (given(render, "--threads")) {
            request.threadCount = settings.threads;
        }
        if (given(render, "--save-interval")) {
            request.secondsBetweenSaves = settings.saveInterval;
        }
        if (given(render, "--noise")) {
            request.noiseTarget = static_cast<float>(settings.noise);
        }
        if (given(render, "--shard") || given(write, "--shard") || given(info, "--shard")) {
            // The fallback is there for the type only: the validator has already refused text that
            // `parseShard` cannot read.
            request.shard = parseShard(settings.shard).value_or(control::RenderShard{});
        }
        if (given(render, "--log")) {
            request.logFile = settings.logFile;
        }
        if (given(render, "--adaptation") || given(write, "--adaptation")) {
            request.adaptationLuminance = settings.adaptation;
        }
        if (given(info, "--summary")) {
            // Not -1 here, because the option's validator has refused unknown names.
            request.summaryIndex = findSummary(settings.summary);
        }
        request.isQuiet = settings.isQuiet;
        // Commands without --output leave the list of outputs empty and so get no pictures.
        request.pictures = findPictures(settings);
        if (info->parsed()) {
            std::vector<std::string> formatNames;
            imaging::getWriterNames(formatNames);
            // Whether FILE is a picture is decided from its name alone; nothing is opened here.
            request.isPicture = FileNaming::findFormat(settings.file, formatNames).has_value();
            if (request.isPicture && request.summaryIndex) {
                throw CLI::ValidationError("--summary",
                                           "a picture has no summaries; give the render's file");
            }
        }
        // Reached only when nothing above has thrown, so a request that failed a late check is not
        // marked to run.
        parsed.isToRun = true;
    } catch (const CLI::ParseError& error) {
        // CLI11 reports help and version as exceptions too, with status 0. Its other codes are not
        // passed on but folded into the one usage status.
        const int status = app.exit(error, out, err);
        if (status == 0) {
            // Help or version, which app.exit has written.
            parsed.exitStatus = Commands::exitDone;
        } else {
            parsed.exitStatus = Commands::exitUsage;
        }
    }
    return parsed;
}

int CommandLine::run(const std::vector<std::string>& arguments, std::ostream& out,
                     std::ostream& err, bool isTerminal) {
    // Set before anything is written, so numbers come out with a decimal point and without digit
    // grouping. The caller's streams keep this locale afterwards.
    out.imbue(std::locale::classic());
    err.imbue(std::locale::classic());
    Parsed parsed = parse(arguments, out, err);
    if (!parsed.isToRun) {
        return parsed.exitStatus;
    }
    // Added only for requests that will run, from the arguments as typed rather than from the
    // parsed settings.
    parsed.request.commandLine = quoteCommandLine(arguments);
    // There is no default label, so a compiler can warn when a new command lacks a case. `parse`
    // sets one of the real commands whenever isToRun is set, so the usage status after the switch
    // is a fallback.
    switch (parsed.request.command) {
    case CommandRequest::Command::render:
        return Commands::render(parsed.request, out, err, isTerminal);
    case CommandRequest::Command::write:
        return Commands::write(parsed.request, out, err);
    case CommandRequest::Command::info:
        return Commands::info(parsed.request, out, err);
    case CommandRequest::Command::import:
        return Commands::importModel(parsed.request, out, err);
    case CommandRequest::Command::merge:
        return Commands::merge(parsed.request, out, err);
    case CommandRequest::Command::none:
        break;
    }
    return Commands::exitUsage;
}

}  // namespace lumicorder2::cli
