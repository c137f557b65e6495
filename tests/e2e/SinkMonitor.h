#pragma once
// Listens to the null sink of tests/e2e/pulse-null-sink.sh through parec and notes when speech
// arrives, in pieces of 5 ms. For tests and benchmarks; the server is the one PULSE_SERVER names.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

extern char** environ;

namespace pathwend::e2e {

class SinkMonitor {
  public:
    using Clock = std::chrono::steady_clock;

    SinkMonitor() {
        int fds[2];
        if (pipe(fds) != 0) throw std::runtime_error("SinkMonitor: no pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        const char* argv[] = {"parec",        "-d",           "nullsink.monitor", "--raw", "--format=s16le",
                              "--rate=48000", "--channels=1", "--latency-msec=5", nullptr};
        int rc = posix_spawnp(&pid_, "parec", &actions, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (rc != 0) {
            close(fds[0]);
            throw std::runtime_error("SinkMonitor: cannot run parec");
        }
        fd_ = fds[0];
        reader_ = std::thread([this] { Read(); });
        std::this_thread::sleep_for(std::chrono::milliseconds(300)); // parec is listening
    }
    ~SinkMonitor() {
        kill(pid_, SIGTERM);
        reader_.join(); // parec's end closes the pipe
        close(fd_);
        waitpid(pid_, nullptr, 0);
    }
    SinkMonitor(const SinkMonitor&) = delete;
    SinkMonitor& operator=(const SinkMonitor&) = delete;

    // Pieces that held speech so far.
    size_t Loud() {
        std::lock_guard lock(m_);
        return loud_.size();
    }
    // When the first piece of speech at or after t0 arrived; t0 when none has.
    Clock::time_point FirstLoudAfter(Clock::time_point t0) {
        std::lock_guard lock(m_);
        auto it = std::lower_bound(loud_.begin(), loud_.end(), t0);
        return it == loud_.end() ? t0 : *it;
    }
    Clock::time_point LastLoud() {
        std::lock_guard lock(m_);
        return loud_.empty() ? Clock::time_point{} : loud_.back();
    }
    // Returns once no speech has arrived for quiet.
    void WaitForQuiet(std::chrono::milliseconds quiet = std::chrono::milliseconds(700)) {
        for (;;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (Clock::now() - LastLoud() > quiet) return;
        }
    }

    // CPU time of the listening thread, for benchmarks that measure their own process.
    double ReaderCpuMs() {
        clockid_t id;
        timespec ts{};
        if (pthread_getcpuclockid(reader_.native_handle(), &id) == 0) clock_gettime(id, &ts);
        return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
    }

  private:
    void Read() {
        int16_t piece[240]; // 5 ms at 48 kHz
        size_t filled = 0;
        for (;;) {
            ssize_t n = read(fd_, reinterpret_cast<char*>(piece) + filled, sizeof piece - filled);
            if (n <= 0) return;
            filled += static_cast<size_t>(n);
            if (filled < sizeof piece) continue;
            filled = 0;
            if (std::any_of(std::begin(piece), std::end(piece),
                            [](int16_t s) { return std::abs(s) > 500; })) {
                std::lock_guard lock(m_);
                loud_.push_back(Clock::now());
            }
        }
    }

    pid_t pid_ = 0;
    int fd_ = -1;
    std::thread reader_;
    std::mutex m_;
    std::vector<Clock::time_point> loud_;
};

} // namespace pathwend::e2e
