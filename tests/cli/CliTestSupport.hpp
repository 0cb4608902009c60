#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

extern char** environ;

/// What the command-line tests share: a temporary folder of the test's own with copies of the
/// tiny render, and the built lumicorder2-cli run as a child process in it.
namespace lumicorder2::cli::test {

/// The built program, as CMake names it.
inline const char* const programPath = LUMICORDER2_CLI_PROGRAM;

inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream stream(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    stream << bytes;
}

/// A temporary folder of this test's own, removed with everything in it.
class TestFolder {
public:
    TestFolder() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        path_ = std::filesystem::temp_directory_path() /
                ("lumicorder2-cli-" + std::to_string(::getpid()) + "-" + info->name());
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }

    ~TestFolder() {
        std::error_code error;
        std::filesystem::remove_all(path_, error);
    }

    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    const std::filesystem::path& path() const noexcept { return path_; }

    /// Copies the tiny render's scene and options into the sub-folder name and answers the
    /// path stem there. The image size can be changed, for renders that must last a while, and
    /// the camera, which looks along the z axis, can look obliquely instead.
    std::string addTinyRender(const std::string& name, int width = 24, int height = 16,
                              bool isCameraOblique = false) const {
        const std::filesystem::path folder = path_ / name;
        std::filesystem::create_directories(folder);
        const std::filesystem::path data = LUMICORDER2_TEST_DATA;
        std::filesystem::copy_file(data / "tiny.scene.lx.xml", folder / "tiny.scene.lx.xml");
        std::string options = readFile(data / "tiny.options.lx.xml");
        replace(options, "<imageWidth type='dwordsigned'>24</imageWidth>",
                "<imageWidth type='dwordsigned'>" + std::to_string(width) + "</imageWidth>");
        replace(options, "<imageHeight type='dwordsigned'>16</imageHeight>",
                "<imageHeight type='dwordsigned'>" + std::to_string(height) + "</imageHeight>");
        if (isCameraOblique) {
            replace(options,
                    "\t\t\t\t<x type='floatingpointsingle'>0</x>\n"
                    "\t\t\t\t<y type='floatingpointsingle'>0</y>\n"
                    "\t\t\t\t<z type='floatingpointsingle'>1</z>\n",
                    "\t\t\t\t<x type='floatingpointsingle'>-0.2</x>\n"
                    "\t\t\t\t<y type='floatingpointsingle'>-0.15</y>\n"
                    "\t\t\t\t<z type='floatingpointsingle'>0.968</z>\n");
        }
        writeFile(folder / "tiny.options.lx.xml", options);
        return (folder / "tiny").string();
    }

private:
    static void replace(std::string& text, const std::string& from, const std::string& to) {
        const std::size_t position = text.find(from);
        ASSERT_NE(position, std::string::npos) << from;
        text.replace(position, from.size(), to);
    }

    std::filesystem::path path_;
};

/// lumicorder2-cli running as a child process, its standard output and error going to files in
/// the test folder. Waits for (and, if still running, kills) the child when destroyed.
class CliProcess {
public:
    CliProcess(const TestFolder& folder, const std::vector<std::string>& arguments)
        : outPath_(folder.path() / ("out-" + std::to_string(++count()) + ".txt")),
          errPath_(folder.path() / ("err-" + std::to_string(count()) + ".txt")) {
        std::vector<std::string> all{programPath};
        all.insert(all.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& argument : all) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath_.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath_.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int result = posix_spawn(&pid_, programPath, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (result != 0) {
            pid_ = -1;
            ADD_FAILURE() << "couldnt start " << programPath;
        }
    }

    ~CliProcess() {
        if (pid_ > 0 && !isEnded_) {
            ::kill(pid_, SIGKILL);
            wait();
        }
    }

    CliProcess(const CliProcess&) = delete;
    CliProcess& operator=(const CliProcess&) = delete;

    /// Waits for the end; the exit status, or 128 + the signal that ended the process.
    int wait() {
        if (pid_ <= 0) {
            return -1;
        }
        if (!isEnded_) {
            int status = 0;
            while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
            }
            record(status);
        }
        return exitStatus_;
    }

    /// Whether the process has ended, without waiting.
    bool poll() {
        if (pid_ <= 0 || isEnded_) {
            return true;
        }
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            record(status);
        }
        return isEnded_;
    }

    void signal(int signalNumber) const {
        if (pid_ > 0 && !isEnded_) {
            ::kill(pid_, signalNumber);
        }
    }

    /// Waits until the standard output holds the text; false if the process ended first or the
    /// text is not there within the time given (a guard against a hang, not a measurement).
    bool waitForOutput(const std::string& text,
                       std::chrono::seconds limit = std::chrono::seconds(120)) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            if (getOut().find(text) != std::string::npos) {
                return true;
            }
            if (pid_ <= 0 || isEnded_ || poll()) {
                return getOut().find(text) != std::string::npos;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    std::string getOut() const { return readFile(outPath_); }

    std::string getErr() const { return readFile(errPath_); }

private:
    void record(int status) {
        isEnded_ = true;
        exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    static int& count() {
        static int processes = 0;
        return processes;
    }

    std::filesystem::path outPath_;
    std::filesystem::path errPath_;
    pid_t pid_ = -1;
    bool isEnded_ = false;
    int exitStatus_ = -1;
};

/// Runs lumicorder2-cli to its end; the exit status.
inline int runCli(const TestFolder& folder, const std::vector<std::string>& arguments,
                  std::string* out = nullptr, std::string* err = nullptr) {
    CliProcess process(folder, arguments);
    const int status = process.wait();
    if (out != nullptr) {
        *out = process.getOut();
    }
    if (err != nullptr) {
        *err = process.getErr();
    }
    return status;
}

}  // namespace lumicorder2::cli::test
