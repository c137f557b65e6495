/*
 * Blocks the stop signals that are not ignored and reads them back one at a time from a signalfd.
 * The mask found at construction is put back at destruction, which also lets a signal that is
 * still pending arrive. Dying of a signal reverses the holding: default action first, then
 * unblocked, then raised.
 */
#include "export/common/StopSignals.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <sys/signalfd.h>
#include <unistd.h>

namespace pathwend {

namespace {

constexpr int Signals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

} // namespace

bool AnswersStopSignal(int signal) {
    if (signal == SIGTERM) return true;
    struct sigaction current {};
    return sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_IGN;
}

bool IsStopSignal(int signal) {
    for (int stop : Signals)
        if (signal == stop) return true;
    return false;
}

StopSignals::StopSignals() {
    sigemptyset(&set_);
    // An ignored signal that is blocked is kept pending instead of dropped: leave those out.
    for (int signal : Signals)
        if (AnswersStopSignal(signal)) sigaddset(&set_, signal);
    sigprocmask(SIG_BLOCK, &set_, &previous_);
    fd_ = ::signalfd(-1, &set_, SFD_NONBLOCK | SFD_CLOEXEC);
    if (fd_ < 0) {
        const int error = errno;
        sigprocmask(SIG_SETMASK, &previous_, nullptr);
        throw std::runtime_error(std::string("Cannot watch for Ctrl+C: ") + std::strerror(error));
    }
}

StopSignals::~StopSignals() {
    ::close(fd_);
    sigprocmask(SIG_SETMASK, &previous_, nullptr);
}

int StopSignals::Take() const {
    signalfd_siginfo info{};
    return ::read(fd_, &info, sizeof info) == sizeof info ? static_cast<int>(info.ssi_signo) : 0;
}

void DieOfSignal(int signal) {
    std::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    // While blocked, the raised signal would just stay pending, and the exit below would end the
    // process with a plain status, 130 for SIGINT (128 + 2).
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    std::raise(signal);
    ::_exit(128 + signal);
}

} // namespace pathwend
