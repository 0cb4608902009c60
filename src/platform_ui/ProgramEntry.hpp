#pragma once

#include <QLockFile>
#include <QStringList>
#include <memory>
#include <optional>
#include <string>

namespace lumicorder2::platform_ui {

/// The desktop program's entry: makes sure only one copy per user runs (see `getLockPath`; a
/// second copy ends at once without logging), sets up the log
/// "lumicorder2.log", logs the banner, shows the main window and runs the event loop until the
/// window closes. The program's `main` calls `run` and returns its result. The main thread.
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

    /// Returns the event loop's exit code, or 0 when another copy runs or the window could
    /// not be made (then its exception has been logged and shown).
    static int run(int& argc, char** argv);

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

    /// "# Lumicorder 2.1 : built HH:MM:SS Mmm dd yyyy #" with this build's time and date.
    static std::string getBanner();

    ProgramEntry() = delete;
};

}  // namespace lumicorder2::platform_ui
