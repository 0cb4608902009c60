/*
 * Gives tests the log texts written since a chosen moment. One file per process is set up as the
 * log during program start; constructing a SceneTestLog remembers how long that file is, and
 * getTexts later reads from there to the end and cuts what it finds into entries. Create the
 * object before the code whose logging is to be checked.
 */
#include "modelling/SceneTestLog.hpp"

#include "utility/LogThreadSafe.hpp"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

namespace lumicorder2::modelling::test {

namespace {

/// Turns the log on at program start and removes its file at program end.
class LogFile {
public:
    // The process id in the name keeps test programs that run at the same time out of each other's
    // log.
    LogFile()
        : file_(std::filesystem::temp_directory_path() /
                ("lumicorder2-modelling-tests-" + std::to_string(::getpid()) + ".log")) {
        korvane::utility::LogThreadSafe::setLog(file_.string().c_str(), true);
    }

    ~LogFile() {
        // The overload with an error code reports failure without throwing, since an exception
        // leaving a destructor would end the program.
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
    // Built on the first call, so the path is ready even if other start-up code asks for it before
    // configuredLog is initialized.
    static const LogFile file;
    return file;
}

// Configures the log while the program starts, before main and so before any test logs.
[[maybe_unused]] const LogFile& configuredLog = logFile();

}  // namespace

const std::filesystem::path& SceneTestLog::getFile() {
    return logFile().get();
}

SceneTestLog::SceneTestLog() {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(getFile(), error);
    // A file that can't be measured, such as one not yet created, counts as empty, so reading
    // starts at its beginning.
    start_ = error ? 0 : size;
}

std::vector<std::string> SceneTestLog::getTexts() const {
    std::ifstream in(getFile(), std::ios::binary);
    in.seekg(static_cast<std::streamoff>(start_));
    const std::string content((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    // Each entry is "\n~" thread "~  " text.
    const std::string entryStart = "\n~";
    const std::string threadEnd = "~  ";
    std::vector<std::string> texts;
    std::size_t begin = content.find(entryStart);
    while (begin != std::string::npos) {
        // For "\n~1~  a\n~1~  b" begin is 0 and next is 7, so the entry is the 5 characters "1~
        // a" and its text "a". A line break without a following "~" stays inside the text.
        const std::size_t next = content.find(entryStart, begin + entryStart.size());
        const std::string entry = content.substr(
            begin + entryStart.size(),
            next == std::string::npos ? std::string::npos : next - begin - entryStart.size());
        const std::size_t textStart = entry.find(threadEnd);
        texts.push_back(
            textStart == std::string::npos ? entry : entry.substr(textStart + threadEnd.size()));
        begin = next;
    }
    return texts;
}

int SceneTestLog::count(const std::string& text) const {
    const std::vector<std::string> texts = getTexts();
    // Compares whole texts, so an entry that merely contains the text is not counted.
    return static_cast<int>(std::count(texts.begin(), texts.end(), text));
}

}  // namespace lumicorder2::modelling::test
