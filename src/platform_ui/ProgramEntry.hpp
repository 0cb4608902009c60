#pragma once

#include <QLockFile>
#include <QStringList>
#include <memory>
#include <optional>
#include <string>

namespace lumicorder2::platform_ui {

/// The desktop program's entry: makes sure only one copy per user runs (a lock file, see
/// `getLockPath`). A second copy hands the file it
/// was given to the running one (`InstanceServer`, a socket in the same folder) and ends
/// without logging: the running copy opens the file and comes to the front, or, busy
/// rendering, answers why not, which the second copy shows in a message box. The first copy
/// sets up the log
/// "lumicorder2.log" in the user's data folder (added to run after run, moved aside when it
/// has grown past 1 MiB), logs a start line with the date and the process, the banner, shows the
/// main window and runs the event loop until the window closes. The program's `main` calls `run`
/// and returns its result. The main thread.
///
/// Command line: `lumicorder2 [FILE]`. With a scene or options file named (FILE, relative to
/// the current folder or absolute), the program starts rendering it at once, as if it had been
/// chosen with "start"; a name without one of the two extensions gets the file dialog's
/// warning and the program waits as without one. Qt's own options (-platform and the like)
/// are taken out before.
class ProgramEntry {
public:
    static constexpr const char* version = "Lumicorder 2.1";
    static constexpr const char* logFileName = "lumicorder2.log";
    /// A log that has grown past this many bytes is moved aside ("lumicorder2.log.1", which
    /// replaces the one before) when the program starts.
    static constexpr qint64 logRotationBytes = 1024 * 1024;

    /// Returns the event loop's exit code, 0 when the window could not be made (then its
    /// exception has been logged and shown), or in a second copy the result of `handOver`.
    static int run(int& argc, char** argv);

    /// A second copy's part: hands the file (or none) to the running copy. Returns 0 when it
    /// took it (and says so on standard error); otherwise shows why in a message box and
    /// returns 1.
    static int handOver(const std::optional<std::string>& fileName);

    /// The absolute path of the file named on the command line (the first argument after the
    /// program's name), with "/" separating folders; none without one.
    static std::optional<std::string> getFileArgument(const QStringList& arguments);

    /// The variable naming the folder of the lock file, so that test runs (or users sharing a
    /// runtime folder) can keep their copies apart.
    static constexpr const char* lockFolderVariable = "LUMICORDER2_LOCK_FOLDER";

    /// The lock file's path: "lumicorder2" in the folder that `lockFolderVariable` names, else
    /// in the user's runtime folder, else "lumicorder2-<user id>" in the temporary folder.
    static std::string getLockPath();

    /// Takes the single-instance lock at `getLockPath`, held until the result is destroyed;
    /// none while another copy (of any process, this one too) holds it.
    static std::unique_ptr<QLockFile> lockSingleInstance();

    /// The log's path: the user's data folder for the program (made when missing) and
    /// "lumicorder2.log". Needs the application's names to be set.
    static std::string getLogPath();

    /// Moves the file to its name + ".1" when it is larger than the given size; returns
    /// whether it did.
    static bool rotateLog(const std::string& path, qint64 maximumBytes);

    /// "# Lumicorder 2.1 : built HH:MM:SS Mmm dd yyyy #" with this build's time and date.
    static std::string getBanner();

    ProgramEntry() = delete;
};

}  // namespace lumicorder2::platform_ui
