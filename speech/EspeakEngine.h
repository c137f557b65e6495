#pragma once
// The speech engine on espeak-ng: synthesis on a worker thread, straight into a sound stream
// that stays open between sentences.
#include <functional>
#include <memory>

#include "speech/AudioOutput.h"
#include "speech/SpeechEngine.h"

namespace pathwend {

// Opens the stream the engine plays into, at the given sample rate; throws std::runtime_error.
using AudioOutputFactory = std::function<std::unique_ptr<AudioOutput>(int sampleRate)>;

// A new engine of its own (the window uses RunningOrNewEspeakEngine). Open() starts espeak-ng and
// tries the sound output; when there is no output yet, every Speak tries again and throws its
// cause. An output that fails during a sentence is reopened for the next one.
std::shared_ptr<SpeechEngine> NewEspeakEngine(AudioOutputFactory openOutput = OpenSystemAudioOutput);

} // namespace pathwend
