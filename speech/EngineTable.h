#pragma once
// The table of the speech engines linked as libraries: one row per engine folder under speech/,
// as that folder fills it in. Everything above the engines (Voices.h, the player, the export)
// walks the rows and knows no engine by name.
//
// Adding an engine: a folder speech/NAME/ whose Synthesizer and row live there (knowing only the
// top of speech/ and platform/), one line for the folder in speech/CMakeLists.txt, and its row in
// EngineTable.cpp. Its tests go into tests/speech/NAME/; the conformance tests of every engine
// (tests/speech/Synthesizer_test.cpp) take its voices from the row.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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
    // "female" or "male"; empty when it does not matter. The dialogue's default is of the other
    // sex than the narrator's where such a voice can speak.
    std::string_view sex = {};
};

// One clause of a text as a phonemizer says it: IPA, the words parted by blanks.
struct PhonemeClause {
    std::string ipa;     // UTF-8
    size_t begin = 0;    // the bytes of the text it says: [begin, end)
    size_t end = 0;
    char terminator = 0; // the punctuation that ends it: '.', '?', '!', ',', ':', ';'; 0 for none
    bool sentenceEnd = false; // it ends a sentence (after '.', '?' or '!')
};
// Turns text (UTF-8, no markup) into IPA clause by clause, in order, as the language's voice of
// the phonemizer says it ("en-us"). Throws std::runtime_error when the phonemizer fails.
using Phonemizer = std::vector<PhonemeClause> (*)(std::string_view text, std::string_view language);

// A voice that is not installed with the program but can be fetched from the network.
struct OfferedVoice {
    std::string name;     // as the voice is named once installed ("piper:en_US-ljspeech-medium")
    std::string label;    // what a listener reads for it in a menu, as in Voices()
    std::string language; // "English (United States)"
    std::string sex;      // "female", "male"; empty when not known
    std::string quality;  // "low", "medium", "high"
    int64_t bytes = 0;    // what a download fetches; 0 when not known
    std::string licence;  // as the voice's model card gives it; empty when not known
    bool installed = false;
};
// Told while a voice downloads: the bytes fetched so far and in all (0 when not known); returns
// false to cancel.
using DownloadProgress = std::function<bool(int64_t done, int64_t total)>;

// An engine's voices that are fetched only when the listener asks.
struct VoiceShop {
    // The voices it offers, the installed ones marked; with askNetwork, their sizes and licences
    // as the network says (else what is known without it). Throws std::runtime_error with a plain
    // sentence when askNetwork and the network cannot be reached.
    std::vector<OfferedVoice> (*offered)(bool askNetwork);
    // Fetches a voice of offered() into VoiceFolder() (VoiceFiles.h), checked against the size and
    // digest the voice's source gives, and installs it; a download that was cut off goes on where
    // it stopped. Throws std::runtime_error with a plain sentence (no network, a wrong digest, a
    // full disk, cancelled) and leaves no half-written voice behind.
    void (*get)(std::string_view name, const DownloadProgress& progress);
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
    // Its phonemizer, which other engines may use; nullptr for none.
    Phonemizer phonemizer = nullptr;
    // The voices it offers to fetch; nullptr when all of them come with their packages.
    const VoiceShop* shop = nullptr;
    // For checking a pronunciation lexicon (Lexicon.h): the phones it says for a text of SAPI 5 XML,
    // read back without a sound, and the phones it is to say for an IPA transcription, both in one
    // notation of its own without stress, pauses and word breaks. nullptr for an engine that takes
    // no phones.
    std::string (*spokenPhones)(std::u16string_view sapiXml) = nullptr;
    std::string (*lexiconPhones)(std::string_view ipa) = nullptr;
};

// The rows, in the order their voices are listed before the natural defaults are put first.
std::span<const EngineRow> EngineTable();

// The phonemizer of the first row that has one; nullptr when none has.
Phonemizer TablePhonemizer();

} // namespace pathwend
