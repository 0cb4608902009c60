#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace lumicorder2::platform_ui::test {

/// The log of the desktop program's tests, and the entries written to it since a moment. The
/// log is configured before its first use, so the test program's main calls `configure` before
/// any test runs; the file lives in the temporary folder and is removed when the program ends.
class UiTestLog {
public:
    /// Turns the log on, into a file of its own.
    static void configure();

    static const std::filesystem::path& getFile();

    /// Marks the current end of the log.
    UiTestLog();

    /// The texts of the entries written after the mark, in order.
    std::vector<std::string> getTexts() const;

    /// Whether an entry after the mark has exactly this text.
    bool has(const std::string& text) const;

private:
    std::uintmax_t start_;
};

}  // namespace lumicorder2::platform_ui::test
