#pragma once

#include <optional>
#include <string>
#include <vector>

namespace lumicorder2::imaging {

/// How a picture was made, as named texts in a fixed order: the program, the digests of the
/// scene and options files, the frames, samples per pixel, render time, worker threads, the
/// command line and, for shards, the shards it holds. Picture writers store every entry (PNG text
/// chunks, EXR header attributes) after the texts their format always carries;
/// `PngLibrary::readTexts` and `ExrLibrary::read` read them back. Keys are plain ASCII of at most
/// 79 characters (the PNG limit); texts may be any UTF-8. A plain value; one thread.
class PictureProvenance {
public:
    static constexpr const char* softwareVersionKey = "Software Version";
    static constexpr const char* sceneFileKey = "Scene File";
    static constexpr const char* sceneSha256Key = "Scene SHA-256";
    static constexpr const char* optionsSha256Key = "Options SHA-256";
    static constexpr const char* framesKey = "Frames";
    static constexpr const char* samplesPerPixelKey = "Samples Per Pixel";
    static constexpr const char* renderTimeKey = "Render Time";
    static constexpr const char* threadsKey = "Threads";
    static constexpr const char* commandLineKey = "Command Line";
    /// For a shard of a render or a set merged from shards: which shards the picture holds.
    static constexpr const char* shardsKey = "Shards";
    /// The longest key a PNG text chunk allows.
    static constexpr std::size_t keyLengthMaximum = 79;

    struct Entry {
        std::string key;
        std::string text;
    };

    /// Adds an entry, or replaces the text of the entry with that key (keeping its place).
    /// A key that is empty, longer than `keyLengthMaximum`, or holds a character outside
    /// printable ASCII is left out: it could not be stored in every format.
    void set(const std::string& key, const std::string& text);
    /// The text of a key, if there is an entry for it.
    std::optional<std::string> find(const std::string& key) const;

    const std::vector<Entry>& getEntries() const noexcept { return entries_; }

    bool isEmpty() const noexcept { return entries_.empty(); }

    /// Whether a key can be stored (see `set`).
    static bool isValidKey(const std::string& key) noexcept;

private:
    std::vector<Entry> entries_;
};

}  // namespace lumicorder2::imaging
