#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace korvane::system {

/// Reads the entries that this test program's log received since a moment. The program's main
/// turns the log on before any test runs, because the log is configured on its first use; tests
/// run one at a time and join their threads, so what a test reads after its mark is its own.
class TestLog {
public:
    struct Entry {
        std::string thread;
        std::string text;
    };

    static void setFile(const std::filesystem::path& file);
    static const std::filesystem::path& getFile();

    /// Marks the current end of the log.
    TestLog();

    /// The entries written after the mark, in order.
    std::vector<Entry> getEntries() const;

    /// The texts of the entries written after the mark, in order.
    std::vector<std::string> getTexts() const;

private:
    static std::filesystem::path& file();

    std::uintmax_t start_;
};

}  // namespace korvane::system
