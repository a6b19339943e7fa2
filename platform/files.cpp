#include "files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "files_internal.h"

namespace valbench::platform {

bool FinishStandardOutput(std::string& why) {
    errno = 0;
    std::cout.flush();
    const bool streamFailed = !std::cout;
    const int streamError = errno;
    errno = 0;
    // The C stream holds what std::cout wrote (they are synchronised): its flush is where a full
    // disk or a closed descriptor shows.
    const bool flushed = std::fflush(stdout) == 0 && !std::ferror(stdout);
    const int flushError = errno;
    const bool closed = std::fclose(stdout) == 0;
    const int closeError = errno;
    if (flushed && closed && !streamFailed) return true;
    const int error = streamFailed && streamError != 0 ? streamError
                      : !flushed                       ? flushError
                                                       : closeError;
    why = error != 0 ? std::strerror(error) : "write failed";
    return false;
}

namespace {

// Writes and closes, every step checked.
bool WriteAndClose(std::FILE* file, const std::string& content, std::string& why) {
    errno = 0;
    const bool written = std::fwrite(content.data(), 1, content.size(), file) == content.size();
    // The buffered rest is written by the flush: its failure counts as much as the write's.
    const bool flushed = written && std::fflush(file) == 0;
    const int error = errno;
    const bool closed = std::fclose(file) == 0;
    if (written && flushed && closed) return true;
    why = error != 0 ? std::strerror(error) : "write failed";
    return false;
}

} // namespace

bool WriteFileWhole(const std::string& path, const std::string& content, std::string& why) {
    std::error_code ignored;
    const auto status = std::filesystem::status(path, ignored);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        // A device or a pipe (/dev/stdout, a fifo) is written where it is: renaming over it
        // would replace the device itself.
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (file == nullptr) {
            why = std::strerror(errno);
            return false;
        }
        return WriteAndClose(file, content, why);
    }
    const std::string temporary = internal::TemporaryNameBeside(path);
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr) {
        why = std::strerror(errno);
        return false;
    }
    if (!WriteAndClose(file, content, why) || !internal::RenameOver(temporary, path, why)) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace valbench::platform
