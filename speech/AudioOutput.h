#pragma once
// Where the engine's samples are heard: one open stream to the sound server or the sound card,
// kept from one sentence to the next. Used from one thread at a time.
#include <chrono>
#include <cstdint>
#include <memory>
#include <span>

namespace pathwend {

class AudioOutput {
  public:
    virtual ~AudioOutput() = default;
    // Queues samples (mono, signed 16-bit); blocks while the stream's buffer is full, so that
    // at most a fraction of a second is queued. Throws std::runtime_error naming the cause.
    virtual void Write(std::span<const int16_t> samples) = 0;
    // Returns once everything queued has been heard. Throws std::runtime_error.
    virtual void Drain() = 0;
    // Drops whatever is queued and not yet heard.
    virtual void Discard() = 0;
    // How long until the last sample written is heard: the audio written but not yet played by
    // the sound server or the card. Zero when the output cannot tell.
    virtual std::chrono::microseconds Queued() { return {}; }
};

// Connects to the PulseAudio (or PipeWire) server named by the environment, as every desktop
// program does. Throws std::runtime_error naming the cause when there is none.
std::unique_ptr<AudioOutput> OpenPulseAudioOutput(int sampleRate);

// Opens an ALSA playback device ("default": the card, or whatever the machine's ALSA configuration
// routes it to). Throws std::runtime_error naming the cause, e.g. no such device, or the card is
// held by another program (an error at once, never a wait). Keeps alsa-lib's own messages off stderr.
std::unique_ptr<AudioOutput> OpenAlsaAudioOutput(int sampleRate, const char* device = "default");

// The desktop's sound server when one answers, otherwise ALSA's default device. When neither is
// there, throws one std::runtime_error naming both causes:
// "No sound output for speech: PulseAudio: Connection refused; ALSA: No such file or directory".
std::unique_ptr<AudioOutput> OpenSystemAudioOutput(int sampleRate);

} // namespace pathwend
