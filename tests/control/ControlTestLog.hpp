#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace lumicorder2::control::test {

/// The log of the control test program, and the entries it received since a moment. The log
/// is configured on its first use, so this file turns it on, into a file of its own in the
/// temporary folder, while the program starts (before any test can log), and removes the file
/// when the program ends. Tests run one at a time and wait for their threads, so what a test
/// reads after its mark is its own.
class ControlTestLog {
public:
    static const std::filesystem::path& getFile();

    /// Marks the current end of the log.
    ControlTestLog();

    /// The texts of the entries written after the mark, in order.
    std::vector<std::string> getTexts() const;

    /// Those texts that begin with the prefix, in order.
    std::vector<std::string> getTextsBeginning(const std::string& prefix) const;

private:
    std::uintmax_t start_;
};

}  // namespace lumicorder2::control::test
