/*
 * Plays 16-bit mono samples through PulseAudio's blocking simple API. The factory at the end opens
 * a playback stream that lives as long as the returned object; Write feeds it, then Drain lets the
 * queued sound finish or Discard drops it. Failures to open, write or drain are thrown as
 * std::runtime_error with the server's reason, while Discard and Queued don't report theirs.
 */
#include <pulse/error.h>
#include <pulse/simple.h>

#include <stdexcept>
#include <string>

#include "speech/AudioOutput.h"

namespace pathwend {
namespace {

// Audio the server holds ahead of the speaker: enough to ride out a busy moment of the machine,
// short enough for a cancelled sentence to stop at once.
constexpr pa_usec_t BufferUsec = 150'000;

std::runtime_error PulseError(const char* what, int error) {
    return std::runtime_error(std::string(what) + ": PulseAudio: " + pa_strerror(error));
}

class PulseAudioOutput : public AudioOutput {
  public:
    explicit PulseAudioOutput(int sampleRate) {
        const pa_sample_spec format{PA_SAMPLE_S16NE, static_cast<uint32_t>(sampleRate), 1};
        pa_buffer_attr attr{};
        attr.maxlength = static_cast<uint32_t>(-1);
        // Target fill in bytes: at 16000 Hz, 150 ms is 2400 samples of 2 bytes, so 4800. The
        // fields set to -1 leave the choice to the server.
        attr.tlength = static_cast<uint32_t>(pa_usec_to_bytes(BufferUsec, &format));
        attr.prebuf = static_cast<uint32_t>(-1);
        attr.minreq = static_cast<uint32_t>(-1);
        attr.fragsize = static_cast<uint32_t>(-1);
        int error = 0;
        stream_ = pa_simple_new(nullptr, "Pathwend", PA_STREAM_PLAYBACK, nullptr, "Reading aloud", &format,
                                nullptr, &attr, &error);
        // Throwing here skips the destructor, so pa_simple_free never gets a null stream.
        if (!stream_) throw PulseError("No sound output for speech", error);
    }
    ~PulseAudioOutput() override { pa_simple_free(stream_); }

    // Blocks while the server's buffer is full, which paces the caller to playback.
    void Write(std::span<const int16_t> samples) override {
        int error = 0;
        if (pa_simple_write(stream_, samples.data(), samples.size_bytes(), &error) < 0)
            throw PulseError("Speech output failed", error);
    }
    void Drain() override {
        int error = 0;
        if (pa_simple_drain(stream_, &error) < 0) throw PulseError("Speech output failed", error);
    }
    void Discard() override {
        int error = 0;
        pa_simple_flush(stream_, &error); // a stream that failed is dropped by its owner anyway
    }
    std::chrono::microseconds Queued() override {
        int error = 0;
        const pa_usec_t latency = pa_simple_get_latency(stream_, &error);
        // PulseAudio signals failure with (pa_usec_t)-1; it becomes zero instead of a huge delay.
        return latency == static_cast<pa_usec_t>(-1) ? std::chrono::microseconds{}
                                                     : std::chrono::microseconds(latency);
    }

  private:
    pa_simple* stream_ = nullptr;
};

} // namespace

std::unique_ptr<AudioOutput> OpenPulseAudioOutput(int sampleRate) {
    return std::make_unique<PulseAudioOutput>(sampleRate);
}

} // namespace pathwend
