#pragma once
// Festival's HTS voices without a sound device: SAPI 5 XML to 16-bit mono samples, through
// Festival's library (its text analysis and lexicons) and the HTS engine inside it.
// Festival's interpreter keeps global state and is not thread-safe: one thread of ours owns it
// for the whole process, started on the first synthesis; callers on any thread hand it their
// texts and receive the samples and words on their own thread. A sentence is one utterance of
// Festival's, voiced by the HTS engine in one piece; a long one has its first phrase (up to its
// first pause) voiced alone, so its first samples come once that phrase is made. Same text, same
// samples.
#include <memory>
#include <string>
#include <string_view>

#include "speech/EngineTable.h"
#include "speech/Synthesizer.h"

namespace pathwend {

// Where Festival's data and its voices are looked for.
struct FestivalPlaces {
    std::string library = "/usr/share/festival";       // init.scm, dicts/ (festival, festlex-*)
    std::string voices = "/usr/share/festival/voices"; // LANGUAGE/VOICE/ (festvox-*)
};

// Festival's row of the table of engines: its voices named "festival:VOICE", the HTS voice
// second for the narrator and first for quoted speech, warmed up by StartFestival.
EngineRow FestivalRow();

// The process's Festival synthesizer, with the installed data.
Synthesizer& FestivalSynthesizer();

// The phones the installed Festival says for a text of SAPI 5 XML with voice, without making a
// sound: each utterance's segments by name, blank-separated, utterances parted by " | "
// ("pau ay r ax k ao r d pau"). For checking pronunciations. Throws as Synthesize does.
std::string FestivalPhones(std::u16string_view sapiXml, const VoiceParams& voice = {});

// Starts Festival's thread and has it load the voice (one of Voices(), empty for the first),
// which takes about a second, and returns at once: the first text is then spoken without that
// wait. Does nothing when the voice cannot speak.
void StartFestival(std::string_view voice);

// One that judges which voices are installed by the files in places (for trying a machine
// without them); it speaks through the same thread and the installed data as the one above.
std::unique_ptr<Synthesizer> NewFestivalSynthesizer(FestivalPlaces places);

} // namespace pathwend
