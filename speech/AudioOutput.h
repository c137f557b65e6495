#pragma once
// Where the engine's samples are heard: one open stream to the sound server or the sound card,
// kept from one sentence to the next. Used from one thread at a time, except Queued.
//
// Nothing here waits without an end: every wait also ends as soon as its stop token is asked to
// stop, so the caller decides how long a sound output that has stopped moving is waited for.
#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <stop_token>

namespace pathwend {

// The connection to the sound output is gone (the server was restarted, the device unplugged);
// a new output may work. The message names the cause.
class AudioOutputLost : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class AudioOutput {
  public:
    virtual ~AudioOutput() = default;
    // Queues as many samples (mono, signed 16-bit) as the stream takes now, without waiting;
    // returns how many. At most a fraction of a second is queued. Throws AudioOutputLost or
    // std::runtime_error naming the cause.
    virtual size_t WriteSome(std::span<const int16_t> samples) = 0;
    // Returns once WriteSome takes samples again, or stop is asked. Throws like WriteSome.
    virtual void WaitForRoom(std::stop_token stop) = 0;
    // Returns once everything queued has been heard, or stop is asked. Throws like WriteSome.
    virtual void Drain(std::stop_token stop) = 0;
    // Drops whatever is queued and not yet heard, without waiting for the server or the card.
    virtual void Discard() = 0;
    // How long the audio written and not yet heard lasts; zero when the output cannot tell.
    // May be called from any thread while the output exists.
    virtual std::chrono::microseconds Queued() { return {}; }
};

// Connects to the PulseAudio (or PipeWire) server named by the environment, as every desktop
// program does. Throws std::runtime_error naming the cause when there is none, or when stop is
// asked before the server answered.
std::unique_ptr<AudioOutput> OpenPulseAudioOutput(int sampleRate, std::stop_token stop = {});

// Opens an ALSA playback device ("default": the card, or whatever the machine's ALSA configuration
// routes it to). Throws std::runtime_error naming the cause, e.g. no such device, or the card is
// held by another program (an error at once, never a wait). Keeps alsa-lib's own messages off stderr.
std::unique_ptr<AudioOutput> OpenAlsaAudioOutput(int sampleRate, const char* device = "default");

// The desktop's sound server when one answers, otherwise ALSA's default device. When neither is
// there, throws one std::runtime_error naming both causes:
// "No sound output for speech: PulseAudio: Connection refused; ALSA: No such file or directory".
std::unique_ptr<AudioOutput> OpenSystemAudioOutput(int sampleRate, std::stop_token stop = {});

// Writes all of samples, waiting for room as needed; returns early when stop is asked.
void WriteAll(AudioOutput& output, std::span<const int16_t> samples, std::stop_token stop);

} // namespace pathwend
