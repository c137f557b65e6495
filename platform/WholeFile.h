#pragma once
// Reading a whole file, shared by the book loader and the settings file.
#include <cstdint>
#include <optional>
#include <string>

namespace pathwend {

// Why a file was not read.
struct ReadFailure {
    int error = 0;     // the errno value: ENOENT no such file, EISDIR a folder, EFBIG over the limit,
                       // EINVAL another kind of file that is not a regular file
    std::string cause; // for a message: the system's text ("Permission denied") or what the file
                       // is ("it is a folder", "it is a named pipe (FIFO)", "it is 300 MB, ...")
};

// Opens the regular file at path (a symbolic link to one included) for reading, without waiting
// on a named pipe. Returns the descriptor (the caller closes it), or -1 with *failure filled as
// for ReadWholeFile when given: the system's reason, or what the file is when it is no regular file.
int OpenRegularFile(const std::string& path, ReadFailure* failure = nullptr);

// The bytes of the regular file at path (a symbolic link to one included). A folder, a named
// pipe, a socket or a device is refused at once, without waiting for a writer; so is a file
// larger than limit bytes, before any of it is read. The buffer is sized from the file once, so
// reading takes the file's size in memory (a file that grows meanwhile is read up to limit).
// Returns nullopt, and fills *failure when given, when the file cannot be read.
std::optional<std::string> ReadWholeFile(const std::string& path, ReadFailure* failure = nullptr,
                                         uint64_t limit = UINT64_MAX);

} // namespace pathwend
