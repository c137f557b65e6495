#pragma once
// The table of the speech engines linked as libraries: one row per engine folder under speech/,
// as that folder fills it in. Everything above the engines (Voices.h, the player, the export)
// walks the rows and knows no engine by name.
//
// Adding an engine: a folder speech/NAME/ whose Synthesizer and row live there (knowing only the
// top of speech/ and platform/), one line for the folder in speech/CMakeLists.txt, and its row in
// EngineTable.cpp. Its tests go into tests/speech/NAME/; the conformance tests of every engine
// (tests/speech/Synthesizer_test.cpp) take its voices from the row.
#include <span>
#include <string_view>

#include "speech/Synthesizer.h"

namespace pathwend {

// A voice the engine's folder knows by name.
struct KnownVoice {
    std::string_view name;    // the engine's own name of it ("rms")
    std::string_view label;   // what a listener reads for it; empty: the engine's own label
    std::string_view package; // the Debian package that brings it
    // Its place among the voices the narrator's and the dialogue's defaults are chosen from
    // (Voices.h): 1 is tried first; 0, never a default.
    int narratorPlace = 0;
    int dialoguePlace = 0;
};

struct EngineRow {
    // What the names of its voices start with ("flite:"), compared without regard to case. Empty
    // for the one engine whose voices go by the engine's own names, which comes last.
    std::string_view prefix;
    Synthesizer& (*synthesizer)(); // the process's one
    std::span<const KnownVoice> voices;
    // Starts, in the background, what a voice needs before its first text, and returns at once;
    // nullptr when nothing takes long.
    void (*warmUp)(std::string_view voice) = nullptr;
    // The same text gives the same samples every time, whatever was said before it in the process.
    bool repeatable = true;
};

// The rows, in the order their voices are listed before the natural defaults are put first.
std::span<const EngineRow> EngineTable();

} // namespace pathwend
