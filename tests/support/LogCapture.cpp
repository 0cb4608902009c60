#include "support/LogCapture.hpp"

#include "utility/LogThreadSafe.hpp"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace lumicorder2::test {

namespace {

/// A new, uniquely named file in the temporary folder, removed when the program ends.
class LogFile {
public:
    explicit LogFile(const std::string& programName) : owner_(::getpid()) {
        std::string name = (std::filesystem::temp_directory_path() /
                            ("lumicorder2-" + programName + "-XXXXXX.log"))
                               .string();
        // Made exclusively, so that test programs running at the same time never share a file.
        const int descriptor = ::mkstemps(name.data(), 4);
        if (descriptor < 0) {
            throw std::system_error(errno, std::generic_category(), "cannot make " + name);
        }
        // One byte that only the log's opening (which truncates) removes; see `configure`.
        const bool isWritten = ::write(descriptor, "-", 1) == 1;
        const int writeError = errno;
        ::close(descriptor);
        if (!isWritten) {
            ::unlink(name.c_str());
            throw std::system_error(writeError, std::generic_category(), "cannot write " + name);
        }
        file_ = name;
    }

    ~LogFile() {
        // A child forked from this process (a death test) must not take the parent's file along
        // when it exits.
        if (::getpid() == owner_) {
            std::error_code ignored;
            std::filesystem::remove(file_, ignored);
        }
    }

    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    const std::filesystem::path& get() const noexcept { return file_; }

private:
    pid_t owner_;
    std::filesystem::path file_;
};

const LogFile*& configuredFile() {
    static const LogFile* file = nullptr;
    return file;
}

}  // namespace

void LogCapture::configure(const std::string& programName) {
    if (configuredFile() != nullptr) {
        return;
    }
    static const LogFile file(programName);
    configuredFile() = &file;
    korvane::utility::LogThreadSafe::setLog(file.get().string().c_str(), true);
    // The first use fixes the configuration. A log made earlier is off or writes elsewhere, and
    // then the file keeps the byte that opening it for the log would have removed.
    std::error_code error;
    if (!korvane::utility::LogThreadSafe::isLogging() ||
        std::filesystem::file_size(file.get(), error) != 0 || error) {
        throw std::logic_error("the log was used before LogCapture::configure");
    }
}

const std::filesystem::path& LogCapture::getFile() {
    if (configuredFile() == nullptr) {
        throw std::logic_error("LogCapture::configure was not called");
    }
    return configuredFile()->get();
}

LogCapture::LogCapture() {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(getFile(), error);
    start_ = error ? 0 : size;
}

std::vector<LogCapture::Entry> LogCapture::getEntries() const {
    std::ifstream in(getFile(), std::ios::binary);
    in.seekg(static_cast<std::streamoff>(start_));
    const std::string content((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    // Each entry is "\n~" thread "~  " text; texts may hold line breaks followed by a tab.
    const std::string entryStart = "\n~";
    const std::string threadEnd = "~  ";
    std::vector<Entry> entries;
    std::size_t begin = content.find(entryStart);
    while (begin != std::string::npos) {
        const std::size_t next = content.find(entryStart, begin + entryStart.size());
        const std::string entry = content.substr(
            begin + entryStart.size(),
            next == std::string::npos ? std::string::npos : next - begin - entryStart.size());
        const std::size_t split = entry.find(threadEnd);
        if (split != std::string::npos) {
            entries.push_back({entry.substr(0, split), entry.substr(split + threadEnd.size())});
        }
        begin = next;
    }
    return entries;
}

std::vector<std::string> LogCapture::getTexts() const {
    std::vector<std::string> texts;
    for (Entry& entry : getEntries()) {
        texts.push_back(std::move(entry.text));
    }
    return texts;
}

std::vector<std::string> LogCapture::getTextsBeginning(const std::string& prefix) const {
    std::vector<std::string> texts;
    for (std::string& text : getTexts()) {
        if (text.compare(0, prefix.size(), prefix) == 0) {
            texts.push_back(std::move(text));
        }
    }
    return texts;
}

int LogCapture::count(const std::string& text) const {
    const std::vector<std::string> texts = getTexts();
    return static_cast<int>(std::count(texts.begin(), texts.end(), text));
}

bool LogCapture::has(const std::string& text) const {
    return count(text) > 0;
}

}  // namespace lumicorder2::test
