#pragma once
// The speech engines as the window program loads them: espeak-ng, Festival, Flite, the speech
// service and the sound outputs, with the system libraries under them, are a module of their own
// (pathwend-engines.so), opened once something first asks for an engine or its voices, which is
// after the window has shown the book. Loading those libraries with the program would make every
// start wait for them. The export tool and the tests link the engines directly.
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "speech/SpeechEngine.h"
#include "speech/Synthesizer.h"
#include "speech/VoiceParams.h"
#include "speech/service/SpeechDispatcherEngine.h"

namespace pathwend {

// What the rest of the program calls in the engines: one entry for each function of the engines'
// headers that code outside them uses. Every function behaves as its declaration in the engine's
// header says.
struct EngineEntries {
    int (*espeakSampleRate)();
    std::vector<std::pair<std::string, std::string>> (*espeakVoiceLabels)(bool englishOnly);
    std::string (*knownVoiceName)(std::string_view name);
    std::string (*voiceLoadProblem)(std::string_view name);
    void (*synthesizeToSamples)(std::u16string_view sapiXml, const VoiceParams& voice, const SampleSink& sink,
                                const WordSink* words);
    std::shared_ptr<SpeechEngine> (*runningOrNewEspeakEngine)();
    Synthesizer& (*festivalSynthesizer)();
    void (*startFestival)(std::string_view voice);
    Synthesizer& (*fliteSynthesizer)();
    std::shared_ptr<SpeechEngine> (*newSpeechDispatcherEngine)(SpeechServiceChoice choice);
    std::vector<SpeechServiceVoice> (*listSpeechServiceVoices)(std::string* defaultModule);
};

// The module's one exported symbol.
#define PATHWEND_ENGINE_ENTRIES "pathwend_engine_entries"
extern "C" const EngineEntries* pathwend_engine_entries();

// The module's file name, and where the program looks for it: beside the executable (a build or a
// portable folder), then in <prefix>/lib/pathwend/speech/ for an installed <prefix>/bin/pathwend.
inline constexpr const char* EngineModuleName = "pathwend-engines.so";
std::vector<std::string> EngineModuleCandidates(const std::string& executablePath);

} // namespace pathwend
