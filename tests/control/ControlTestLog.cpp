/*
 * Gives tests the log entries written since a chosen moment. One static LogFile directs the log
 * into a temporary file; a ControlTestLog remembers that file's size when it is made, and later
 * reads from there on and splits the text into entries. It must therefore be made before the
 * action whose entries are wanted.
 */
#include "control/ControlTestLog.hpp"

#include "utility/LogThreadSafe.hpp"

#include <fstream>
#include <iterator>
#include <random>
#include <system_error>

namespace lumicorder2::control::test {

namespace {

/// Turns the log on at program start and removes its file at program end.
class LogFile {
public:
    // The random number in the name keeps test programs running at the same time out of each
    // other's logs.
    LogFile()
        : file_(std::filesystem::temp_directory_path() /
                ("lumicorder2-control-tests-" + std::to_string(std::random_device{}()) + ".log")) {
        korvane::utility::LogThreadSafe::setLog(file_.string().c_str(), true);
    }

    ~LogFile() {
        // With an error code, remove reports a failure without throwing, which a destructor must
        // not do.
        std::error_code error;
        std::filesystem::remove(file_, error);
    }

    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    const std::filesystem::path& get() const noexcept { return file_; }

private:
    std::filesystem::path file_;
};

const LogFile& logFile() {
    static const LogFile file;
    return file;
}

// Configures the log while the program starts, before main and so before any test logs.
[[maybe_unused]] const LogFile& configuredLog = logFile();

}  // namespace

const std::filesystem::path& ControlTestLog::getFile() {
    return logFile().get();
}

ControlTestLog::ControlTestLog() {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(getFile(), error);
    // A log file that can't be measured, such as one not created yet, counts as empty, so reading
    // starts at 0.
    start_ = error ? 0 : size;
}

std::vector<std::string> ControlTestLog::getTexts() const {
    // Binary mode keeps the offset in bytes, in step with file_size.
    std::ifstream in(getFile(), std::ios::binary);
    in.seekg(static_cast<std::streamoff>(start_));
    const std::string content((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    // Each entry is "\n~" thread "~  " text; texts may hold line breaks followed by a tab.
    std::vector<std::string> texts;
    // For example, "\n~7~  one\n~7~  two" gives the texts "one" and "two".
    const std::string entryStart = "\n~";
    const std::string threadEnd = "~  ";
    std::size_t begin = content.find(entryStart);
    while (begin != std::string::npos) {
        const std::size_t next = content.find(entryStart, begin + entryStart.size());
        const std::string entry = content.substr(
            begin + entryStart.size(),
            next == std::string::npos ? std::string::npos : next - begin - entryStart.size());
        const std::size_t split = entry.find(threadEnd);
        if (split != std::string::npos) {
            texts.push_back(entry.substr(split + threadEnd.size()));
        }
        begin = next;
    }
    return texts;
}

std::vector<std::string> ControlTestLog::getTextsBeginning(const std::string& prefix) const {
    std::vector<std::string> texts;
    // The loop keeps the returned vector alive, so its strings can be moved out.
    for (std::string& text : getTexts()) {
        if (text.compare(0, prefix.size(), prefix) == 0) {
            texts.push_back(std::move(text));
        }
    }
    return texts;
}

}  // namespace lumicorder2::control::test
