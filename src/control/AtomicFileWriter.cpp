/*
 * Writes a file's new contents under a temporary name and puts them in place by a rename. One
 * object goes through write, finish and commit in that order, and its flags record how far it
 * came; the destructor uses them to decide whether the temporary file is removed. The static
 * functions run the whole sequence at once, or deal with a temporary file that an earlier writer
 * left.
 */
#include "control/AtomicFileWriter.hpp"

#include "utility/Exception.hpp"

#include <filesystem>
#include <system_error>
#include <utility>

#if defined(_WIN32)
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace lumicorder2::control {

namespace {

// Flushes what the system holds of an open file to the disk.
bool flushToDisk(std::FILE* file) noexcept {
    // Moves the C library's buffer to the system first; the sync below covers only what the system
    // already holds.
    if (std::fflush(file) != 0) {
        return false;
    }
#if defined(_WIN32)
    return _commit(_fileno(file)) == 0;
#else
    return ::fsync(::fileno(file)) == 0;
#endif
}

// Flushes a folder's entries (a rename in it) to the disk. Where folders cannot be opened
// (Windows) the rename itself is all there is.
void flushFolder(const std::filesystem::path& fileName) noexcept {
#if !defined(_WIN32)
    std::filesystem::path folder = fileName.parent_path();
    // A bare name such as "a.lx" has an empty parent path, so the current folder stands in for it.
    if (folder.empty()) {
        folder = ".";
    }
    const int descriptor = ::open(folder.c_str(), O_RDONLY);
    // Best effort: a folder that cannot be opened or flushed is not reported to the caller.
    if (descriptor >= 0) {
        ::fsync(descriptor);
        ::close(descriptor);
    }
#else
    (void)fileName;
#endif
}

[[noreturn]] void fail(const char* what, const std::string& fileName, const char* methodName) {
    throw korvane::utility::Exception(std::string(what) + fileName, AtomicFileWriter::className,
                                      methodName);
}

}  // namespace

// The temporary name is built from the member, because the parameter has already been moved from.
// This relies on fileName_ being declared before temporaryFileName_.
AtomicFileWriter::AtomicFileWriter(std::string fileName, std::string temporaryEnding)
    : fileName_(std::move(fileName)), temporaryFileName_(fileName_ + temporaryEnding) {}

AtomicFileWriter::~AtomicFileWriter() {
    closeQuietly();
    // Only what this writer made: a failed open may have met something else at that name.
    if (isCreated_ && !isFinished_ && !isCommitted_) {
        std::error_code ignored;
        std::filesystem::remove(temporaryFileName_, ignored);
    }
}

void AtomicFileWriter::open() {
    file_ = std::fopen(temporaryFileName_.c_str(), "wb");
    if (file_ == nullptr) {
        fail("couldnt open file for writing: ", temporaryFileName_, "write");
    }
    isCreated_ = true;
}

void AtomicFileWriter::write(std::string_view bytes) {
    // The handle is closed by then, so without this check the call would reopen the finished file
    // and truncate it.
    if (isFinished_) {
        fail("couldnt write file: ", temporaryFileName_, "write");
    }
    if (file_ == nullptr) {
        open();
    }
    // Empty bytes write nothing, but the file has been created by now.
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
        fail("couldnt write file: ", temporaryFileName_, "write");
    }
}

void AtomicFileWriter::finish() {
    if (isFinished_) {
        return;
    }
    if (file_ == nullptr) {
        open();
    }
    const bool isFlushed = flushToDisk(file_);
    // Closed even when the flush failed, so that the handle is released. Closing can report a
    // write error of its own, and file_ is nulled before the throw so that the destructor does not
    // close it again.
    const bool isClosed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (!isFlushed || !isClosed) {
        fail("couldnt write file: ", temporaryFileName_, "finish");
    }
    isFinished_ = true;
    // The name too: a reader that goes by which temporary files exist must find this one
    // whenever it finds one written after it.
    flushFolder(temporaryFileName_);
}

void AtomicFileWriter::commit() {
    if (!isFinished_ || isCommitted_) {
        fail("couldnt replace file: ", fileName_, "commit");
    }
    std::error_code error;
    std::filesystem::rename(temporaryFileName_, fileName_, error);
    if (error) {
        // The writer still counts as finished, so the destructor keeps the complete temporary
        // file.
        fail("couldnt replace file: ", fileName_, "commit");
    }
    isCommitted_ = true;
    flushFolder(fileName_);
}

void AtomicFileWriter::writeWhole(const std::string& fileName, const std::string& temporaryEnding,
                                  std::string_view bytes) {
    // If a step before the end of finish throws, the destructor of this local removes the
    // temporary file it created.
    AtomicFileWriter writer(fileName, temporaryEnding);
    writer.write(bytes);
    writer.finish();
    writer.commit();
}

void AtomicFileWriter::commitTemporary(const std::string& fileName,
                                       const std::string& temporaryEnding) {
    std::error_code error;
    std::filesystem::rename(fileName + temporaryEnding, fileName, error);
    if (error) {
        fail("couldnt replace file: ", fileName, "commitTemporary");
    }
    flushFolder(fileName);
}

void AtomicFileWriter::removeTemporary(const std::string& fileName,
                                       const std::string& temporaryEnding) {
    const std::string temporaryFileName = fileName + temporaryEnding;
    std::error_code error;
    // Looks at the name itself without following a link, so a link whose target is gone still
    // counts as present.
    const std::filesystem::file_status status =
        std::filesystem::symlink_status(temporaryFileName, error);
    // Decided before the error code is looked at, because a missing file may set that as well.
    if (status.type() == std::filesystem::file_type::not_found ||
        status.type() == std::filesystem::file_type::directory) {
        return;
    }
    if (error || !std::filesystem::remove(temporaryFileName, error) || error) {
        fail("couldnt remove file: ", temporaryFileName, "removeTemporary");
    }
    flushFolder(temporaryFileName);
}

void AtomicFileWriter::closeQuietly() noexcept {
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
}

}  // namespace lumicorder2::control
