/*
 * Gives tests a view of the process-wide log from a chosen moment on. `configure` points the log
 * at one temporary file, a constructed object remembers how long that file is, and the reading
 * methods start at that offset and split the rest into entries. The objects share the file, so
 * each one also sees what other threads log after its mark.
 */
#include "platform_ui/UiTestLog.hpp"

#include "utility/LogThreadSafe.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <system_error>

namespace lumicorder2::platform_ui::test {
namespace {

/// The log's file, removed when the program ends.
class LogFile {
public:
    LogFile()
        : file_(std::filesystem::temp_directory_path() /
                ("lumicorder2-platform-ui-tests-" + std::to_string(std::random_device{}()) +
                 ".log")) {}

    ~LogFile() {
        std::error_code ignored;
        // The overload with an error code does not throw; an exception leaving a destructor would
        // end the program.
        std::filesystem::remove(file_, ignored);
    }

    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    const std::filesystem::path& get() const noexcept { return file_; }

private:
    std::filesystem::path file_;
};

const LogFile& logFile() {
    // Made on the first call, so the random name is drawn once and later calls return the same
    // path.
    static const LogFile file;
    return file;
}

}  // namespace

void UiTestLog::configure() {
    korvane::utility::LogThreadSafe::setLog(getFile().string().c_str(), true);
}

const std::filesystem::path& UiTestLog::getFile() {
    return logFile().get();
}

UiTestLog::UiTestLog() {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(getFile(), error);
    // A file that cannot be measured, such as one not yet made, counts as empty. On failure `size`
    // holds the largest value, which must not become the offset.
    start_ = error ? 0 : size;
}

std::vector<std::string> UiTestLog::getTexts() const {
    std::ifstream in(getFile(), std::ios::binary);
    in.seekg(static_cast<std::streamoff>(start_));
    const std::string content((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    // Each entry is "\n~" thread "~  " text.
    std::vector<std::string> texts;
    const std::string entryStart = "\n~";
    const std::string threadEnd = "~  ";
    std::size_t begin = content.find(entryStart);
    while (begin != std::string::npos) {
        const std::size_t next = content.find(entryStart, begin + entryStart.size());
        // For "\n~7~  a\n~7~  b", begin is 0 and next is 7, so the entry is the 5 characters "7~
        // a".
        const std::string entry = content.substr(
            begin + entryStart.size(),
            next == std::string::npos ? std::string::npos : next - begin - entryStart.size());
        // The first separator ends the thread part, so a text may itself contain "~  ". A piece
        // without one is dropped.
        const std::size_t split = entry.find(threadEnd);
        if (split != std::string::npos) {
            texts.push_back(entry.substr(split + threadEnd.size()));
        }
        begin = next;
    }
    return texts;
}

bool UiTestLog::has(const std::string& text) const {
    const std::vector<std::string> texts = getTexts();
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

}  // namespace lumicorder2::platform_ui::test
