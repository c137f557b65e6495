#include <alsa/asoundlib.h>

#include <cerrno>
#include <mutex>
#include <stdexcept>
#include <string>

#include "speech/AudioOutput.h"

namespace pathwend {
namespace {

// Audio the device holds ahead of the speaker: enough to ride out a busy moment of the machine,
// short enough for a cancelled sentence to stop at once.
constexpr unsigned BufferUsec = 150'000;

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

class AlsaAudioOutput : public AudioOutput {
  public:
    AlsaAudioOutput(int sampleRate, const char* device) {
        SilenceAlsaLib();
        // Opened without blocking so that a sound card held by another program is an error now,
        // not a wait for that program to end; then blocking again for writing and draining.
        int error = snd_pcm_open(&pcm_, device, SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
        if (error < 0) throw AlsaError("No sound output for speech", error);
        error = snd_pcm_nonblock(pcm_, 0);
        if (error >= 0)
            error = snd_pcm_set_params(pcm_, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 1,
                                       static_cast<unsigned>(sampleRate), 1, BufferUsec);
        if (error < 0) {
            snd_pcm_close(pcm_);
            throw AlsaError("No sound output for speech", error);
        }
    }
    ~AlsaAudioOutput() override { snd_pcm_close(pcm_); }

    void Write(std::span<const int16_t> samples) override {
        while (!samples.empty()) {
            snd_pcm_sframes_t written = snd_pcm_writei(pcm_, samples.data(), samples.size());
            if (written < 0) {
                // An underrun (the engine was slower than the speaker, or a pause between sentences),
                // a suspended machine or a signal: the stream is set going again and the samples
                // written anew. Anything else is the device failing.
                const int error = snd_pcm_recover(pcm_, static_cast<int>(written), 1);
                if (error < 0) throw AlsaError("Speech output failed", error);
                continue;
            }
            samples = samples.subspan(static_cast<size_t>(written));
        }
    }
    void Drain() override {
        // Blocks until the device has played the queue; the kernel gives up on a device that
        // stops taking samples and reports it as an error.
        int error;
        do {
            error = snd_pcm_drain(pcm_);
        } while (error == -EINTR);
        // A drained stream is stopped: made ready again for the next sentence, as after an underrun.
        error = error < 0 ? snd_pcm_recover(pcm_, error, 1) : snd_pcm_prepare(pcm_);
        if (error < 0) throw AlsaError("Speech output failed", error);
    }
    void Discard() override {
        snd_pcm_drop(pcm_); // a stream that failed is dropped by its owner anyway
        snd_pcm_prepare(pcm_);
    }
    std::chrono::microseconds Queued() override {
        snd_pcm_sframes_t frames = 0;
        unsigned rate = 0;
        snd_pcm_hw_params_t* params = nullptr;
        snd_pcm_hw_params_alloca(&params);
        if (snd_pcm_delay(pcm_, &frames) < 0 || frames <= 0 || snd_pcm_hw_params_current(pcm_, params) < 0 ||
            snd_pcm_hw_params_get_rate(params, &rate, nullptr) < 0 || rate == 0)
            return {};
        return std::chrono::microseconds(frames * 1'000'000 / rate);
    }

  private:
    snd_pcm_t* pcm_ = nullptr;
};

} // namespace

std::unique_ptr<AudioOutput> OpenAlsaAudioOutput(int sampleRate, const char* device) {
    return std::make_unique<AlsaAudioOutput>(sampleRate, device);
}

} // namespace pathwend
