#pragma once
// The speech engines as the window program loads them: the table of engines, the player, the speech
// service and the sound outputs, with the system libraries under them, are a module of their own
// (pathwend-engines.so), opened once something first asks for an engine or its voices, which is
// after the window has shown the book. Loading those libraries with the program would make every
// start wait for them. The export tool and the tests link the engines directly.
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "speech/EngineTable.h"
#include "speech/SpeechEngine.h"
#include "speech/SpeechService.h"
#include "speech/VoiceFiles.h"
#include "speech/VoicePlayer.h"

namespace pathwend {

// What the rest of the program calls in the engines: the table of the engines linked as libraries,
// the player that makes their voices heard, and the desktop's speech service. Each behaves as its
// declaration in the header of speech/ says. A new engine is a row of the table, not an entry here.
struct EngineEntries {
    std::span<const EngineRow> (*engineTable)();
    std::shared_ptr<SpeechEngine> (*runningOrNewVoicePlayer)();
    std::shared_ptr<SpeechEngine> (*newSpeechServiceEngine)(SpeechServiceChoice choice);
    std::vector<SpeechServiceVoice> (*listSpeechServiceVoices)(std::string* defaultModule);
    // The module keeps a voice folder of its own (VoiceFiles.h): the loader hands it the
    // program's as the module opens.
    void (*setVoiceFiles)(const VoiceFiles& files);
};

// The module's one exported symbol.
#define PATHWEND_ENGINE_ENTRIES "pathwend_engine_entries"
extern "C" const EngineEntries* pathwend_engine_entries();

// The module's file name, and where the program looks for it: beside the executable (a build or a
// portable folder), then in <prefix>/lib/pathwend/speech/ for an installed <prefix>/bin/pathwend.
inline constexpr const char* EngineModuleName = "pathwend-engines.so";
std::vector<std::string> EngineModuleCandidates(const std::string& executablePath);

} // namespace pathwend
