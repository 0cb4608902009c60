#include "system/TestLog.hpp"
#include "utility/LogThreadSafe.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <sstream>
#include <system_error>

// This program's own main: threads log, and the log must be switched on into the program's
// temporary folder before the first entry, which no single test can guarantee.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    std::ostringstream name;
    name << "korvane-system-tests-" << std::hex << std::random_device{}();
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / name.str();
    std::filesystem::create_directories(folder);
    const std::filesystem::path logFile = folder / "system_tests.log";
    korvane::system::TestLog::setFile(logFile);
    korvane::utility::LogThreadSafe::setLog(logFile.string().c_str(), true);
    korvane::utility::LogThreadSafe::isLogging();
    const int result = RUN_ALL_TESTS();
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    return result;
}
