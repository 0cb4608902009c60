#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <system_error>

namespace lumicorder2::platform::test {

/// A temporary folder holding one render, "render.scene.lx.xml" and "render.options.lx.xml",
/// copied from the Cornell box example with a tiny image and a small photon map, so that a
/// whole render takes about a second. Removed with everything in it when the
/// object goes. Used by the platform and the desktop program tests.
class PlatformTestRender {
public:
    static constexpr int defaultWidth = 8;
    static constexpr int defaultHeight = 6;

    explicit PlatformTestRender(int width = defaultWidth, int height = defaultHeight)
        : width_(width), height_(height) {
        std::random_device random;
        folder_ =
            std::filesystem::temp_directory_path() /
            ("lumicorder2-platform-" + std::to_string(random()) + "-" + std::to_string(random()));
        std::filesystem::create_directories(folder_);
        std::string options = readFile(getExampleFolder() / "cornell.options.lx.xml");
        setValue(options, "imageWidth", width);
        setValue(options, "imageHeight", height);
        setValue(options, "photonMapSize", 300);
        writeFile(getPath(".options.lx.xml"), options);
        std::filesystem::copy_file(getExampleFolder() / "cornell.scene.lx.xml",
                                   getPath(".scene.lx.xml"));
    }

    ~PlatformTestRender() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    PlatformTestRender(const PlatformTestRender&) = delete;
    PlatformTestRender& operator=(const PlatformTestRender&) = delete;

    static std::filesystem::path getExampleFolder() {
        return (std::filesystem::path(LUMICORDER2_TEST_DATA) / ".." / ".." / ".." / "examples" /
                "cornell")
            .lexically_normal();
    }

    static std::string readFile(const std::filesystem::path& fileName) {
        std::ifstream stream(fileName, std::ios::in | std::ios::binary);
        return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    }

    static void writeFile(const std::filesystem::path& fileName, const std::string& bytes) {
        std::ofstream stream(fileName, std::ios::out | std::ios::binary | std::ios::trunc);
        stream << bytes;
    }

    const std::filesystem::path& getFolder() const noexcept { return folder_; }

    /// The stem of the render's files.
    std::string getStem() const { return (folder_ / "render").string(); }

    /// The render's file with that ending, such as ".state.lx".
    std::string getPath(const std::string& ending) const { return getStem() + ending; }

    int getWidth() const noexcept { return width_; }

    int getHeight() const noexcept { return height_; }

private:
    // Gives the options' whole-number item of that name another value, whatever it was.
    static void setValue(std::string& options, const std::string& name, int value) {
        const std::string open = "<" + name + " type='dwordsigned'>";
        const std::size_t begin = options.find(open);
        ASSERT_NE(begin, std::string::npos) << name;
        const std::size_t first = begin + open.size();
        const std::size_t end = options.find('<', first);
        ASSERT_NE(end, std::string::npos) << name;
        options.replace(first, end - first, std::to_string(value));
    }

    std::filesystem::path folder_;
    int width_;
    int height_;
};

/// Handles the window thread's events until the condition holds; false if it still does not
/// after a minute, which only a hang reaches (a guard, not a measure of speed).
inline bool handleEventsUntil(const std::function<bool()>& condition) {
    const QDeadlineTimer guard(60000);
    while (!condition()) {
        if (guard.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

}  // namespace lumicorder2::platform::test
