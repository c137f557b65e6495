#pragma once
// Where the engine's samples are heard: one open stream to the sound server, kept from one
// sentence to the next. Used from one thread at a time.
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
};

// Connects to the PulseAudio (or PipeWire) server named by the environment, as every desktop
// program does. Throws std::runtime_error naming the cause when there is none.
std::unique_ptr<AudioOutput> OpenPulseAudioOutput(int sampleRate);

} // namespace pathwend
