#include <alsa/asoundlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "speech/AudioOutput.h"

namespace pathwend {
namespace {

// Audio the device holds ahead of the speaker: enough to ride out a busy moment of the machine,
// short enough for a cancelled sentence to stop at once.
constexpr unsigned BufferUsec = 150'000;
// How often Drain looks again at what is left to play (the device only reports room, not an end).
constexpr int DrainLookMs = 20;

std::runtime_error AlsaError(const char* what, int error) {
    return std::runtime_error(std::string(what) + ": ALSA: " + snd_strerror(error));
}

// alsa-lib prints every failed lookup of its configuration to stderr ("cannot find card '0'" ...).
// Our errors name the cause in the error box instead.
void Quiet(const char*, int, const char*, int, const char*, ...) {}

void SilenceAlsaLib() {
    static std::once_flag once;
    std::call_once(once, [] { snd_lib_error_set_handler(Quiet); });
}

// The device in non-blocking mode: writes take what fits, and every wait is a poll that also
// watches an event the stop token raises.
class AlsaAudioOutput : public AudioOutput {
  public:
    AlsaAudioOutput(int sampleRate, const char* device) : rate_(sampleRate) {
        SilenceAlsaLib();
        int error = snd_pcm_open(&pcm_, device, SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
        if (error < 0) throw AlsaError("No sound output for speech", error);
        error = snd_pcm_set_params(pcm_, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 1,
                                   static_cast<unsigned>(sampleRate), 1, BufferUsec);
        snd_pcm_uframes_t period = 0;
        if (error >= 0) error = snd_pcm_get_params(pcm_, &bufferFrames_, &period);
        if (error >= 0) {
            stopEvent_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
            if (stopEvent_ < 0) error = -errno;
        }
        if (error < 0) {
            snd_pcm_close(pcm_);
            throw AlsaError("No sound output for speech", error);
        }
    }
    ~AlsaAudioOutput() override {
        snd_pcm_close(pcm_);
        close(stopEvent_);
    }

    size_t WriteSome(std::span<const int16_t> samples) override {
        std::lock_guard lock(m_);
        for (;;) {
            const snd_pcm_sframes_t written = snd_pcm_writei(pcm_, samples.data(), samples.size());
            if (written >= 0) return static_cast<size_t>(written);
            if (written == -EAGAIN) return 0;
            // An underrun (the engine was slower than the speaker, or a pause between sentences),
            // a suspended machine or a signal: the stream is set going again and the samples
            // written anew. Anything else is the device failing.
            Recover(static_cast<int>(written));
        }
    }

    void WaitForRoom(std::stop_token stop) override {
        while (!stop.stop_requested()) {
            snd_pcm_sframes_t room;
            {
                std::lock_guard lock(m_);
                room = snd_pcm_avail_update(pcm_);
                if (room < 0) {
                    Recover(static_cast<int>(room));
                    continue;
                }
            }
            if (room > 0) return;
            PollDevice(stop, -1);
        }
    }

    void Drain(std::stop_token stop) override {
        {
            std::lock_guard lock(m_);
            // A sentence shorter than the buffer has not started the device yet.
            if (snd_pcm_state(pcm_) == SND_PCM_STATE_PREPARED && snd_pcm_avail_update(pcm_) < Frames()) {
                const int error = snd_pcm_start(pcm_);
                if (error < 0) throw AlsaError("Speech output failed", error);
            }
        }
        while (!stop.stop_requested()) {
            snd_pcm_sframes_t left = 0;
            {
                std::lock_guard lock(m_);
                if (snd_pcm_state(pcm_) != SND_PCM_STATE_RUNNING || snd_pcm_delay(pcm_, &left) < 0 ||
                    left <= 0)
                    break; // played out: a device that ran dry stops by itself
            }
            PollDevice(stop, std::clamp(static_cast<int>(left * 1000 / rate_), 1, DrainLookMs));
        }
        if (stop.stop_requested()) return; // what is left is the caller's to discard
        std::lock_guard lock(m_);
        Restart();
    }

    void Discard() override {
        std::lock_guard lock(m_);
        Restart();
    }

    std::chrono::microseconds Queued() override {
        std::lock_guard lock(m_);
        snd_pcm_sframes_t frames = 0;
        if (snd_pcm_delay(pcm_, &frames) < 0 || frames <= 0) return {};
        return std::chrono::microseconds(frames * 1'000'000LL / rate_);
    }

  private:
    snd_pcm_sframes_t Frames() const { return static_cast<snd_pcm_sframes_t>(bufferFrames_); }

    // Caller holds m_.
    void Recover(int error) {
        error = snd_pcm_recover(pcm_, error, 1);
        if (error == -ENODEV) throw AudioOutputLost(AlsaError("Speech output failed", error).what());
        if (error < 0) throw AlsaError("Speech output failed", error);
    }
    // Stops the device and makes it ready for the next sentence. Caller holds m_.
    void Restart() {
        snd_pcm_drop(pcm_); // a device that failed is dropped by its owner anyway
        snd_pcm_prepare(pcm_);
    }

    // Waits until the device wants samples, timeoutMs pass (-1: no limit) or stop is asked.
    void PollDevice(std::stop_token stop, int timeoutMs) {
        std::vector<pollfd> fds;
        {
            std::lock_guard lock(m_);
            const int count = snd_pcm_poll_descriptors_count(pcm_);
            fds.resize(static_cast<size_t>(std::max(count, 0)) + 1);
            const int filled = snd_pcm_poll_descriptors(pcm_, fds.data() + 1, static_cast<unsigned>(count));
            fds.resize(static_cast<size_t>(std::max(filled, 0)) + 1);
        }
        fds[0] = pollfd{stopEvent_, POLLIN, 0};
        std::stop_callback wake(stop, [this] {
            const uint64_t one = 1;
            [[maybe_unused]] const ssize_t n = write(stopEvent_, &one, sizeof one);
        });
        if (poll(fds.data(), fds.size(), timeoutMs) < 0 && errno != EINTR)
            throw std::runtime_error("Speech output failed: ALSA: cannot wait for the device");
        uint64_t raised;
        [[maybe_unused]] const ssize_t n = read(stopEvent_, &raised, sizeof raised); // for the next wait
    }

    const int rate_;
    snd_pcm_t* pcm_ = nullptr;
    snd_pcm_uframes_t bufferFrames_ = 0;
    int stopEvent_ = -1;
    std::mutex m_; // Queued comes from any thread
};

} // namespace

std::unique_ptr<AudioOutput> OpenAlsaAudioOutput(int sampleRate, const char* device) {
    return std::make_unique<AlsaAudioOutput>(sampleRate, device);
}

} // namespace pathwend
