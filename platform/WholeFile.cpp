#include "platform/WholeFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pathwend {

namespace {

// What a file that is not a regular file is, in the user's words.
std::string KindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "it is a folder";
    if (S_ISFIFO(mode)) return "it is a named pipe (FIFO)";
    if (S_ISSOCK(mode)) return "it is a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device";
    return "it is not a regular file";
}

std::string SizeText(uint64_t bytes) {
    // To the nearest tenth of a megabyte: a size just over a limit is not shown as a whole one more.
    const uint64_t tenths = (bytes * 10 + (1u << 19)) >> 20;
    const std::string tenth = tenths % 10 ? "." + std::to_string(tenths % 10) : "";
    return std::to_string(bytes) + " bytes (" + std::to_string(tenths / 10) + tenth + " MB)";
}

} // namespace

int OpenRegularFile(const std::string& path, ReadFailure* failure) {
    const auto fail = [&](int fd, int error, std::string cause) {
        if (failure) *failure = {error, std::move(cause)};
        if (fd >= 0) ::close(fd);
        return -1;
    };
    // Without O_NONBLOCK, opening a named pipe waits for a writer that may never come.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        struct stat info {};
        if (error == ENXIO && ::stat(path.c_str(), &info) == 0)
            return fail(fd, EINVAL, KindOf(info.st_mode)); // a socket
        return fail(fd, error, std::strerror(error));
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) return fail(fd, errno, std::strerror(errno));
    if (!S_ISREG(info.st_mode)) return fail(fd, S_ISDIR(info.st_mode) ? EISDIR : EINVAL, KindOf(info.st_mode));
    return fd;
}

std::optional<std::string> ReadWholeFile(const std::string& path, ReadFailure* failure, uint64_t limit) {
    int fd = -1;
    const auto fail = [&](int error, std::string cause) -> std::optional<std::string> {
        if (failure) *failure = {error, std::move(cause)};
        if (fd >= 0) ::close(fd);
        return std::nullopt;
    };
    fd = OpenRegularFile(path, failure);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    if (::fstat(fd, &info) != 0) return fail(errno, std::strerror(errno));
    const auto size = static_cast<uint64_t>(info.st_size);
    if (size > limit)
        return fail(EFBIG, "it is " + SizeText(size) + ", more than the limit of " + SizeText(limit));
    // One byte more than the file holds, so that reaching its end needs no second buffer.
    std::string bytes(static_cast<size_t>(size) + 1, '\0');
    size_t filled = 0;
    while (true) {
        if (filled == bytes.size()) {
            // The file grew since fstat: read on, in growing steps, up to one byte past the limit.
            if (filled > limit)
                return fail(EFBIG, "it grew past the limit of " + SizeText(limit) + " while it was read");
            uint64_t next = filled + std::max<uint64_t>(filled, 65536);
            if (limit < UINT64_MAX) next = std::min<uint64_t>(next, limit + 1);
            bytes.resize(static_cast<size_t>(next));
        }
        const ssize_t n = ::read(fd, bytes.data() + filled, bytes.size() - filled);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(errno, std::strerror(errno));
        }
        filled += static_cast<size_t>(n);
    }
    if (filled > limit) return fail(EFBIG, "it grew past the limit of " + SizeText(limit) + " while it was read");
    ::close(fd);
    bytes.resize(filled);
    return bytes;
}

} // namespace pathwend
