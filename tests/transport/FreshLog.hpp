#pragma once

#include "utility/LogThreadSafe.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

namespace lumicorder2::transport::test {

/// Runs a test body with the process log on, in a freshly started copy of the test program.
/// The log is process-wide and reads its configuration on first use, so the body cannot share
/// a process with tests that logged before it: a "threadsafe" death test re-executes the
/// program and runs only the body there. The child logs into a file in a new temporary folder,
/// which it removes before it exits; the body returns the empty text on success or a
/// description of what was wrong, which the child prints, exiting with 0 or 1.
class FreshLog {
public:
    /// Expects the body to succeed in a fresh copy of the program.
    static void expect(const std::function<std::string()>& body) {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        EXPECT_EXIT(run(body), testing::ExitedWithCode(0), "");
    }

    /// The texts of the entries logged so far (in the child).
    static std::vector<std::string> getTexts() {
        std::ifstream in(file(), std::ios::binary);
        const std::string content((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
        // Each entry is "\n~", the thread, "~  " and the text.
        std::vector<std::string> texts;
        std::size_t begin = content.find("\n~");
        while (begin != std::string::npos) {
            const std::size_t next = content.find("\n~", begin + 2);
            const std::string entry = content.substr(
                begin + 2, next == std::string::npos ? std::string::npos : next - begin - 2);
            const std::size_t textStart = entry.find("~  ");
            texts.push_back(textStart == std::string::npos ? entry : entry.substr(textStart + 3));
            begin = next;
        }
        return texts;
    }

    static int count(const std::vector<std::string>& texts, const std::string& text) {
        return static_cast<int>(std::count(texts.begin(), texts.end(), text));
    }

    static int countStarting(const std::vector<std::string>& texts, const std::string& start) {
        return static_cast<int>(std::count_if(texts.begin(), texts.end(), [&](const auto& text) {
            return text.compare(0, start.size(), start) == 0;
        }));
    }

    /// All texts, one per line, for failure descriptions.
    static std::string describe(const std::vector<std::string>& texts) {
        std::string all;
        for (const std::string& text : texts) {
            all += "[" + text + "]\n";
        }
        return all;
    }

private:
    static std::filesystem::path& file() {
        static std::filesystem::path path;
        return path;
    }

    [[noreturn]] static void run(const std::function<std::string()>& body) {
        namespace fs = std::filesystem;
        std::string folder = (fs::temp_directory_path() / "lumicorder2-transport-XXXXXX").string();
        if (mkdtemp(folder.data()) == nullptr) {
            std::fputs("cannot make a temporary folder", stderr);
            std::exit(2);
        }
        file() = fs::path(folder) / "test.log";
        korvane::utility::LogThreadSafe::setLog(file().string().c_str(), true);
        std::string failure;
        try {
            failure = body();
        } catch (const std::exception& exception) {
            failure = std::string("exception: ") + exception.what();
        }
        std::error_code ignored;
        fs::remove_all(folder, ignored);
        std::fputs(failure.c_str(), stderr);
        std::exit(failure.empty() ? 0 : 1);
    }
};

}  // namespace lumicorder2::transport::test
