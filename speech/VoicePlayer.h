#pragma once
// The player of the voices linked as libraries: the speech engine that makes any voice of the
// table of engines (Voices.h) heard. Synthesis on a worker thread, straight into a sound stream
// that stays open between sentences, the next text made while one plays, and each word told when
// its first sample is heard. It knows no engine: every voice comes through SpeakToSamples.
#include <functional>
#include <memory>

#include "speech/AudioOutput.h"
#include "speech/SpeechEngine.h"

namespace pathwend {

// Opens the stream the engine plays into, at the given sample rate; throws std::runtime_error.
// Gives up, throwing, once stop is asked.
using AudioOutputFactory = std::function<std::unique_ptr<AudioOutput>(int sampleRate, std::stop_token stop)>;

// A new player of its own (the window uses RunningOrNewVoicePlayer). Open() asks the engines for
// the rate their voices speak at on the calling thread (so that an engine that cannot start is an
// error at once), and plays every voice at the highest; the player's worker then connects to the sound
// output, and every call that may wait on the output runs there. When there is no output yet, every Speak
// tries again and throws its cause. An output that fails or stalls during a sentence is reopened for the next
// one; a connection found lost before the output took any sample of a sentence is reopened at once. Speak
// returns within a few milliseconds of Cancel, and Close within as long as the output takes to notice its
// stop token.
std::shared_ptr<SpeechEngine> NewVoicePlayer(AudioOutputFactory openOutput = OpenSystemAudioOutput);

// The process's one player ("running or new": every caller shares it).
std::shared_ptr<SpeechEngine> RunningOrNewVoicePlayer();

} // namespace pathwend
