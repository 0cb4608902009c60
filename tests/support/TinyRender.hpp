#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

namespace lumicorder2::test {

/// A temporary folder holding one render, "render.scene.lx.xml" and "render.options.lx.xml",
/// made from the Cornell box example with a tiny image and a small photon map, so that frames
/// take milliseconds. Removed with everything in it when the object goes. The example is found
/// from the test folder's data folder (LUMICORDER2_TEST_DATA, tests/<folder>/data).
class TinyRender {
public:
    static constexpr int defaultWidth = 8;
    static constexpr int defaultHeight = 6;

    explicit TinyRender(int width = defaultWidth, int height = defaultHeight)
        : width_(width), height_(height) {
        std::random_device random;
        folder_ =
            std::filesystem::temp_directory_path() /
            ("lumicorder2-render-" + std::to_string(random()) + "-" + std::to_string(random()));
        std::filesystem::create_directories(folder_);
        try {
            writeOptions(width, height);
            std::filesystem::copy_file(exampleFolder() / "cornell.scene.lx.xml",
                                       path(".scene.lx.xml"));
        } catch (...) {
            std::error_code ignored;
            std::filesystem::remove_all(folder_, ignored);
            throw;
        }
    }

    ~TinyRender() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    TinyRender(const TinyRender&) = delete;
    TinyRender& operator=(const TinyRender&) = delete;

    static std::filesystem::path exampleFolder() {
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

    /// The example's options with another image size, a photon map of 300 photons, no final
    /// gathers (whose noise would take noise targets more frames than these renders are meant
    /// to last) and the given save interval.
    void writeOptions(int imageWidth, int imageHeight, int secondsBetweenSaves = 240) {
        std::string options = readFile(exampleFolder() / "cornell.options.lx.xml");
        setValue(options, "imageWidth", imageWidth);
        setValue(options, "imageHeight", imageHeight);
        setValue(options, "photonMapSize", 300);
        setValue(options, "finalGatherBounces", 0);
        setValue(options, "secondsBetweenSaves", secondsBetweenSaves);
        writeFile(path(".options.lx.xml"), options);
    }

    const std::filesystem::path& getFolder() const noexcept { return folder_; }

    int getWidth() const noexcept { return width_; }

    int getHeight() const noexcept { return height_; }

    /// The stem of the render's files.
    std::string stem() const { return (folder_ / "render").string(); }

    /// The file of the render with that ending, such as ".state.lx".
    std::filesystem::path path(const std::string& ending) const { return stem() + ending; }

    /// Every file in the folder with its bytes and modification time, to show that nothing
    /// changed.
    struct FileRecord {
        std::string bytes;
        std::filesystem::file_time_type time;

        bool operator==(const FileRecord& other) const = default;
    };

    std::map<std::string, FileRecord> snapshot() const {
        std::map<std::string, FileRecord> files;
        for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
            files[entry.path().filename().string()] = {
                entry.is_directory() ? std::string("(folder)") : readFile(entry.path()),
                entry.last_write_time()};
        }
        return files;
    }

private:
    // Replaces the value of the one item of that name, whatever it was. Throws when there is
    // none, so that no test goes on with the example's full-size render.
    static void setValue(std::string& text, const std::string& item, int value) {
        const std::size_t open = text.find("<" + item + " ");
        const std::size_t begin = open == std::string::npos ? open : text.find('>', open);
        const std::size_t end = begin == std::string::npos ? begin : text.find('<', begin);
        if (end == std::string::npos) {
            throw std::runtime_error("the example options have no item " + item);
        }
        text.replace(begin + 1, end - begin - 1, std::to_string(value));
    }

    std::filesystem::path folder_;
    int width_;
    int height_;
};

}  // namespace lumicorder2::test
