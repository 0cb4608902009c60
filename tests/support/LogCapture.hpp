#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace lumicorder2::test {

/// The process log of a test program, and the entries written to it since a moment. The log is
/// process-wide and reads its configuration on its first use, so each test program calls
/// `configure` once before anything logs (from its main, or from a static initialiser); the
/// log then goes to a file of the program's own in the temporary folder, removed when the
/// program ends. Tests run one at a time and wait for their threads, so what a test reads after
/// its mark is its own. Read from the test's thread only.
class LogCapture {
public:
    /// One entry: the writing thread's identifier as the log writes it, and the text.
    struct Entry {
        std::string thread;
        std::string text;
    };

    /// Turns the log on into a new file named after the program, and opens it at once so that
    /// no later configuration can divert it. Later calls keep the first file. Throws when the
    /// log was used before, which leaves it where that use put it.
    static void configure(const std::string& programName);

    /// The log's file; throws before `configure`.
    static const std::filesystem::path& getFile();

    /// Marks the current end of the log.
    LogCapture();

    /// The entries written after the mark, in order.
    std::vector<Entry> getEntries() const;

    /// The texts of the entries written after the mark, in order.
    std::vector<std::string> getTexts() const;

    /// Those texts that begin with the prefix, in order.
    std::vector<std::string> getTextsBeginning(const std::string& prefix) const;

    /// How many of those texts are exactly the given one.
    int count(const std::string& text) const;

    /// Whether one of those texts is exactly the given one.
    bool has(const std::string& text) const;

private:
    std::uintmax_t start_;
};

}  // namespace lumicorder2::test
