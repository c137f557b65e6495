#pragma once
// The signals that stop an export: SIGINT, SIGTERM and SIGHUP, and SIGPIPE when the reader of its
// progress has gone. Held back from their default action while the export runs, they end it in
// order: the workers stopped, the unfinished files and the folder's lock removed, a line said
// where one can still be read, and then the process ends by the signal, as a shell expects.
#include <csignal>

namespace pathwend {

// Whether an export answers signal (one of SIGINT, SIGTERM, SIGHUP, SIGPIPE): SIGTERM always; the
// others unless the export was started with them ignored (nohup, a shell's background job, a
// parent that ignores SIGPIPE), which then stay ignored by the tool and its workers. Asked before
// the export changes their handling; holding them (StopSignals) changes nothing it answers.
bool AnswersStopSignal(int signal);
// Whether signal is one of those four.
bool IsStopSignal(int signal);

// While it lives, the answered stop signals are blocked and wait to be taken (Take, or read from
// Fd() as a signalfd, which poll() watches). Instances nest: each restores the mask it found, so
// an inner one leaves the signals held by an outer one, and the process's outermost holder
// decides how it ends (see DieOfSignal). A signal still waiting when the outermost one ends is
// delivered then.
class StopSignals {
  public:
    // Throws std::runtime_error when the signals cannot be watched.
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    int Fd() const { return fd_; }
    // Takes one stop signal that came in and returns it, or 0 when none is waiting. Never blocks.
    int Take() const;

  private:
    sigset_t set_{}, previous_{};
    int fd_ = -1;
};

// Ends the process by signal as its default action would, so that a shell sees the interruption.
[[noreturn]] void DieOfSignal(int signal);

} // namespace pathwend
