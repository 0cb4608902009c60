/*
 * Reads back what a log file has gained since a TestLog object was built: the constructor
 * remembers the file's size, and getEntries reopens the file, skips that many bytes and cuts the
 * rest into thread and text. The path is one static shared by all objects, so setFile has to run
 * before an object takes its mark.
 */
#include "system/TestLog.hpp"

#include <fstream>
#include <iterator>
#include <system_error>

namespace korvane::system {

void TestLog::setFile(const std::filesystem::path& file) {
    TestLog::file() = file;
}

const std::filesystem::path& TestLog::getFile() {
    return file();
}

std::filesystem::path& TestLog::file() {
    static std::filesystem::path logFile;
    return logFile;
}

TestLog::TestLog() {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(getFile(), error);
    // A file that does not exist yet makes file_size report an error; the mark is then 0 and
    // everything written later counts as new.
    start_ = error ? 0 : size;
}

std::vector<TestLog::Entry> TestLog::getEntries() const {
    std::ifstream in(getFile(), std::ios::binary);
    in.seekg(static_cast<std::streamoff>(start_));
    const std::string content((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    // Each entry is "\n~" thread "~  " text; texts may hold line breaks followed by a tab.
    std::vector<Entry> entries;
    const std::string entryStart = "\n~";
    const std::string threadEnd = "~  ";
    std::size_t begin = content.find(entryStart);
    while (begin != std::string::npos) {
        // In "\n~main~  a\n~w~  b" begin is 0 and next is 10, so the entry is the 8 characters
        // "main~  a"; the last entry runs to the end.
        const std::size_t next = content.find(entryStart, begin + entryStart.size());
        const std::string entry = content.substr(
            begin + entryStart.size(),
            next == std::string::npos ? std::string::npos : next - begin - entryStart.size());
        const std::size_t split = entry.find(threadEnd);
        // Only the first "~  " splits, so a text may contain it again; a piece without it is
        // dropped.
        if (split != std::string::npos) {
            entries.push_back({entry.substr(0, split), entry.substr(split + threadEnd.size())});
        }
        begin = next;
    }
    return entries;
}

std::vector<std::string> TestLog::getTexts() const {
    std::vector<std::string> texts;
    for (const Entry& entry : getEntries()) {
        texts.push_back(entry.text);
    }
    return texts;
}

}  // namespace korvane::system
