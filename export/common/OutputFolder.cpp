#include "export/common/OutputFolder.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pathwend {

namespace fs = std::filesystem;

namespace {

constexpr const char* LockName = ".pathwend-export.lock";
constexpr std::string_view PartEnd = ".part";

std::string Cause(int error) {
    return error == EISDIR ? "it is a folder" : std::strerror(error);
}

// A temporary name of a run: "." + final name + "." + process number + ".part".
bool IsTemporaryName(std::string_view name) {
    if (!name.starts_with('.') || !name.ends_with(PartEnd)) return false;
    name.remove_suffix(PartEnd.size());
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return false;
    return name.find_first_not_of("0123456789", dot + 1) == std::string_view::npos;
}

// The process named in a lock file, or "" when it has not written its number yet.
std::string HolderOf(int fd) {
    char text[32] = {};
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    std::string holder(text, n > 0 ? static_cast<size_t>(n) : 0);
    while (!holder.empty() && (holder.back() == '\n' || holder.back() == ' '))
        holder.pop_back();
    return holder.find_first_not_of("0123456789") == std::string::npos ? holder : std::string();
}

} // namespace

void RefuseTaken(const fs::path& path, const std::string& shown, bool replace, const std::string& advice) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    if (fs::is_directory(status)) throw std::runtime_error(shown + " is a folder; " + advice);
    if (!replace && fs::exists(status)) throw std::runtime_error(shown + " already exists; add --force to replace it");
}

OutputFolder::OutputFolder(fs::path dir)
    : dir_(std::move(dir)), lockPath_(dir_ / LockName), runTag_("." + std::to_string(::getpid()) + ".part") {
    std::error_code error;
    if (fs::exists(dir_, error) && !fs::is_directory(dir_, error))
        throw std::runtime_error(dir_.string() + " is not a folder");
    fs::create_directories(dir_, error);
    if (error) throw std::runtime_error("Cannot create the folder " + dir_.string() + ": " + error.message());
    if (::access(dir_.c_str(), W_OK | X_OK) != 0)
        throw std::runtime_error("Cannot write to the folder " + dir_.string() + ": " + std::strerror(errno));

    // The previous holder removes the lock file as it lets go: a lock taken on a file that is no
    // longer the one in the folder is taken again on the new one.
    for (;;) {
        lockFd_ = ::open(lockPath_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (lockFd_ < 0)
            throw std::runtime_error("Cannot lock the folder " + dir_.string() + ": " + Cause(errno));
        if (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
            const int lockError = errno;
            // A run that took the lock an instant ago writes its number just after: wait for it a
            // little, so that the message names it.
            std::string holder = HolderOf(lockFd_);
            for (int i = 0; holder.empty() && lockError == EWOULDBLOCK && i < 100; ++i) {
                ::usleep(2000);
                holder = HolderOf(lockFd_);
            }
            ::close(lockFd_);
            lockFd_ = -1;
            if (lockError != EWOULDBLOCK)
                throw std::runtime_error("Cannot lock the folder " + dir_.string() + ": " + Cause(lockError));
            throw std::runtime_error("The folder " + dir_.string() + " is in use by another pathwend-export" +
                                     (holder.empty() ? "" : " (process " + holder + ")") +
                                     "; wait for it to end or choose another folder");
        }
        struct stat held {
        }, named{};
        if (::fstat(lockFd_, &held) == 0 && ::lstat(lockPath_.c_str(), &named) == 0 &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino)
            break;
        ::close(lockFd_);
    }
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(lockFd_, 0) != 0 || ::pwrite(lockFd_, pid.data(), pid.size(), 0) < 0) {
        // Only the message of a later run loses the number; the lock holds.
    }

    for (const fs::directory_entry& entry : fs::directory_iterator(dir_, error)) {
        const std::string name = entry.path().filename().string();
        std::error_code ignored;
        if (IsTemporaryName(name)) fs::remove_all(entry.path(), ignored); // a file, or an EPUB's work folder
    }
}

OutputFolder::~OutputFolder() {
    ::unlink(lockPath_.c_str()); // while still holding the lock, so that no other run's file goes
    ::close(lockFd_);
}

fs::path OutputFolder::TemporaryPath(const std::string& name) const {
    return dir_ / ("." + name + runTag_);
}

void OutputFolder::Publish(const std::string& name, bool replace) const {
    const fs::path part = TemporaryPath(name), path = FinalPath(name);
    int result = replace ? std::rename(part.c_str(), path.c_str())
                         : ::renameat2(AT_FDCWD, part.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE);
    if (result != 0 && !replace && (errno == EINVAL || errno == ENOSYS)) { // a file system without NOREPLACE
        std::error_code error;
        if (fs::exists(fs::symlink_status(path, error)))
            errno = EEXIST;
        else
            result = std::rename(part.c_str(), path.c_str());
    }
    if (result != 0) throw std::runtime_error("Cannot name " + path.string() + ": " + Cause(errno));
}

void OutputFolder::Discard(const std::string& name) const noexcept {
    std::error_code ignored;
    fs::remove(TemporaryPath(name), ignored);
}

} // namespace pathwend
