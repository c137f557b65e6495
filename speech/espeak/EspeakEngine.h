#pragma once
// The speech engine on the voices linked as libraries (espeak-ng's, Festival's, Flite's): synthesis
// on a worker thread, straight into a sound stream that stays open between sentences.
#include <functional>
#include <memory>

#include "speech/AudioOutput.h"
#include "speech/SpeechEngine.h"

namespace pathwend {

// Opens the stream the engine plays into, at the given sample rate; throws std::runtime_error.
// Gives up, throwing, once stop is asked.
using AudioOutputFactory = std::function<std::unique_ptr<AudioOutput>(int sampleRate, std::stop_token stop)>;

// A new engine of its own (the window uses RunningOrNewEspeakEngine). Open() starts espeak-ng on
// the calling thread; the engine's worker then connects to the sound output, and every call that
// may wait on the output runs there. When there is no output yet, every Speak tries again and
// throws its cause. An output that fails or stalls during a sentence is reopened for the next one;
// a connection found lost before the output took any sample of a sentence is reopened at once.
// Speak returns within a few milliseconds of Cancel, and Close within as long as the output takes
// to notice its stop token.
std::shared_ptr<SpeechEngine> NewEspeakEngine(AudioOutputFactory openOutput = OpenSystemAudioOutput);

} // namespace pathwend
