/*
 * Runs a function in a forked child and carries what it writes back over a pipe. The constructor
 * leaves the parent with the read end and the child's pid; Take drains the pipe and then reaps the
 * child, and the destructor does both steps if Take has not.
 */
#include "export/common/ChildOutput.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace pathwend {

ChildOutput::ChildOutput(const std::function<void(int fd)>& work, const std::string& failure) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error(failure + ": " + std::strerror(errno));
    pid_ = ::fork();
    if (pid_ < 0) {
        // close may overwrite errno, so the fork's reason is kept first.
        const int error = errno;
        ::close(fds[0]);
        ::close(fds[1]);
        throw std::runtime_error(failure + ": " + std::strerror(error));
    }
    if (pid_ == 0) {
        ::close(fds[0]);
        work(fds[1]);
        ::_exit(0);
    }
    ::close(fds[1]);
    fd_ = fds[0];
}

ChildOutput::~ChildOutput() {
    if (fd_ >= 0) ::close(fd_); // a child still writing gets EPIPE and ends
    if (pid_ > 0)
        while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
}

ChildOutput::Answer ChildOutput::Take() {
    Answer answer;
    char buffer[65536];
    // Reading to the end comes before waiting: a child blocked on a full pipe would never exit.
    while (fd_ >= 0) {
        const ssize_t count = ::read(fd_, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        answer.bytes.append(buffer, static_cast<size_t>(count));
    }
    if (fd_ >= 0) ::close(fd_);
    // With both fields at -1 the destructor neither closes nor waits again.
    fd_ = -1;
    while (pid_ > 0 && ::waitpid(pid_, &answer.status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    return answer;
}

bool ChildOutput::WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

} // namespace pathwend
