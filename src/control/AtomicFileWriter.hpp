#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace lumicorder2::control {

/// Replaces a file so that it is never seen half written: the new contents go to a temporary
/// file beside it (the file's name followed by a temporary ending), which `finish` flushes to
/// the disk (fsync where the system has it) together with its folder entry, and `commit`
/// renames over the file, an atomic replacement, after which the folder entry is flushed too.
/// Until `commit` the old file is untouched. A temporary file left unfinished is removed by the
/// destructor; a finished one is kept, because a reader may need it (see `RenderDataFiling`),
/// and is replaced by the next writer of the same file. Failures throw `Exception` naming the
/// file. One thread.
class AtomicFileWriter {
public:
    static constexpr const char* className = "lumicorder2::control::AtomicFileWriter";

    /// Nothing is opened yet.
    AtomicFileWriter(std::string fileName, std::string temporaryEnding);
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;
    ~AtomicFileWriter();

    /// Appends to the temporary file, which the first call creates (replacing a leftover one).
    /// Throws "couldnt open file for writing: NAME" or "couldnt write file: NAME".
    void write(std::string_view bytes);
    /// Flushes the temporary file and its folder entry to the disk and closes it; creates it
    /// empty if nothing was written. Throws "couldnt write file: NAME".
    void finish();
    /// Renames the finished temporary file over the file and flushes the folder entry. Throws
    /// "couldnt replace file: NAME".
    void commit();

    /// write, finish and commit in one.
    static void writeWhole(const std::string& fileName, const std::string& temporaryEnding,
                           std::string_view bytes);
    /// Renames a temporary file that an earlier writer finished over the file, as `commit`
    /// does, and flushes the folder entry. Throws "couldnt replace file: NAME".
    static void commitTemporary(const std::string& fileName, const std::string& temporaryEnding);
    /// Removes a temporary file left by an earlier writer, if there is one, and flushes the
    /// folder entry. Anything else at that name (a folder) is left for the next writer to fail
    /// on. Throws "couldnt remove file: NAME".
    static void removeTemporary(const std::string& fileName, const std::string& temporaryEnding);

    const std::string& getFileName() const noexcept { return fileName_; }

    const std::string& getTemporaryFileName() const noexcept { return temporaryFileName_; }

private:
    void open();
    void closeQuietly() noexcept;

    std::string fileName_;
    std::string temporaryFileName_;
    std::FILE* file_ = nullptr;
    bool isCreated_ = false;
    bool isFinished_ = false;
    bool isCommitted_ = false;
};

}  // namespace lumicorder2::control
