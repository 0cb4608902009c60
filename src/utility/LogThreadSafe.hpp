#pragma once

#include <fstream>
#include <string>

namespace korvane::utility {

/// The one process-wide log file, shared by all threads. Configured with `setLog` before its
/// first use; created on first use; every operation runs under the log lock, so entries from
/// different threads never interleave. Each entry is a line feed, "~", the calling thread's
/// identifier as a pointer value, "~  " and the text, flushed at once. The log is never
/// destroyed, so that it can still be written while the program ends.
class LogThreadSafe {
public:
    static constexpr const char* defaultFileName = "LogThreadSafe.Log";

    /// A null name keeps the configured name; an empty one stands for the default name. The
    /// file is replaced when the log is first used, or with isAppended kept and added to.
    static void setLog(const char* fileName, bool isOn, bool isAppended = false);
    static bool isLogging();
    static void log(const std::string& text);

    LogThreadSafe(const LogThreadSafe&) = delete;
    LogThreadSafe& operator=(const LogThreadSafe&) = delete;

private:
    LogThreadSafe(const std::string& fileName, bool isOn, bool isAppended);
    static LogThreadSafe& instance();
    void write(const std::string& text);

    std::string fileName_;
    bool isOn_;
    std::ofstream file_;
};

}  // namespace korvane::utility
