#pragma once
// Every voice the reader can speak with, whichever engine of the table (EngineTable.h) has it,
// under one kind of name: the engine's prefix and its own name of the voice. The settings file,
// the voice menus and the export's options all take these names:
//   festival:cmu_us_slt_arctic_hts   Festival's HTS voice
//   flite:slt, flite:rms, ...        Flite's voices
//   piper:en_US-ljspeech-medium, ...  the neural voices downloaded into the voice folder
//   en-us, en-gb-scotland, ...       espeak-ng's voices, as espeak-ng names them (no prefix)
#include <string>
#include <string_view>
#include <vector>

#include "speech/Cast.h"
#include "speech/Synthesizer.h"
#include "speech/VoiceParams.h"
#include "speech/VoiceSettings.h"

namespace pathwend {

struct VoiceEntry {
    std::string name;   // as above
    std::string engine; // "Festival", "Flite", "espeak-ng"
    std::string label;  // what a listener reads in a menu: "English (America), female (Flite slt)"
    bool operator==(const VoiceEntry&) const = default;
};

// The voices a cast is made of: SpeakingVoices(true) with each one's sex ("female", "male", or
// empty), as its row or its label tells.
std::vector<CastableVoice> CastableVoices();

// The voices that can speak here: the natural ones in the order the narrator's default is chosen
// from (the default first), then the others by the table's rows (only the English ones when
// englishOnly). A voice whose package is missing is not among them. Throws std::runtime_error when
// an engine that must start to know its voices cannot start.
std::vector<VoiceEntry> SpeakingVoices(bool englishOnly);

// The natural voice installed that a listener understands best: the first of the rows' voices by
// their narrator's place that can speak (an installed neural voice, else Flite's rms, else
// Festival's HTS voice, else Flite's slt), else DefaultNarratorVoice.
std::string NaturalNarrator();
// A natural voice for quoted speech that is not the narrator's, the first by the dialogue's place
// that can speak and is of the other sex than the narrator's; else the first that can speak (with
// no neural voice: Festival's HTS voice, else Flite's slt, else Flite's awb); empty when there is
// none (the narrator's voice speaks it).
std::string NaturalDialogue(std::string_view narrator);
// The voice settings a listener who chose nothing hears.
VoiceSettings NaturalVoiceSettings();

// Any engine's voice: the name it is known by ("FLITE:SLT" -> "flite:slt"), or why it cannot speak
// (a missing package named). Throws std::runtime_error when its engine cannot start.
VoiceCheck CheckVoice(std::string_view name);

// The name of the engine a voice belongs to ("Festival"), without starting it.
std::string EngineOfVoice(std::string_view name);

// Samples per second the voice speaks at (an empty name: the rate of the engine whose voices have
// no prefix, which speaks a text in the voice its markup names); 0 for a voice that cannot speak.
int VoiceSampleRate(std::string_view name);

// Starts, in the background, what the voice needs before its first text (Festival's start takes
// a second: its row's warm-up); returns at once.
void WarmUpVoice(std::string_view name);

// The rate the window's engine plays every voice at: the highest any installed voice speaks at.
int PlaybackSampleRate();

// Synthesizes one text of SAPI 5 XML with voice.voice (any engine's; empty: the voice the markup
// names, through the engine whose voices have no prefix) at sampleRate, resampled when the voice
// speaks at another rate; the words' samples are counted at sampleRate too. Every voice is heard
// at one active speech level (SpeechLevel.h), the gain of each measured on its first text (which
// takes that much longer). With voice.pauseMs of 0 or more, the text ends with that pause (at
// DefaultRate; shorter at a faster rate) in place of the quiet the voice makes at its ends
// (TextPauses.h). Otherwise as Synthesizer::Synthesize.
void SpeakToSamples(std::u16string_view sapiXml, const VoiceParams& voice, int sampleRate,
                    const SampleSink& sink, const WordSink* words = nullptr);

} // namespace pathwend
