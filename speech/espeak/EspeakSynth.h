#pragma once
// espeak-ng without a sound device: SAPI 5 XML to 16-bit mono samples, as a Synthesizer of the
// table of engines. Its voices go by espeak-ng's own names, without a prefix. espeak-ng keeps one
// state per process; these functions take turns on it and may be called from any thread.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "speech/EngineTable.h"
#include "speech/Synthesizer.h"
#include "speech/VoiceParams.h"

namespace pathwend {

// espeak-ng's row of the table of engines, and its Synthesizer: the functions below behind the
// engine interface (a voice it has no voice of: "espeak-ng has no voice of that name").
EngineRow EspeakRow();
Synthesizer& EspeakSynthesizer();

// Samples per second of what SynthesizeToSamples delivers (mono, signed 16-bit).
// Throws std::runtime_error when espeak-ng cannot start (its data missing, for instance).
int EspeakSampleRate();

// Synthesizes one text of SAPI 5 XML (see SapiXmlToSsml), handing the samples to sink as they
// are made, and returns when the text is done or sink returned false. A sentence ends with
// espeak-ng's sentence pause, so sentences played one after another sound like a paragraph.
// Throws std::runtime_error when espeak-ng fails; an exception thrown by sink stops synthesis
// and is rethrown. Other callers wait for sink too: it should never wait long itself. words, when
// given, is told of every word as espeak-ng reaches it.
void SynthesizeToSamples(std::u16string_view sapiXml, const SampleSink& sink,
                         const WordSink* words = nullptr);
// The same, voiced as voice says: its voice in place of the one the markup names (left out when
// espeak-ng cannot load it), at its rate and volume. VoiceParams{} sounds as the call above.
void SynthesizeToSamples(std::u16string_view sapiXml, const VoiceParams& voice, const SampleSink& sink,
                         const WordSink* words = nullptr);

// The voices espeak-ng has installed, by the names it takes them by ("en-us", "en-gb-scotland"),
// in lower case and sorted: every language's, or only English ones. Voices that need the separate
// MBROLA program and the variants are not among them. Throws std::runtime_error as
// EspeakSampleRate does.
std::vector<std::string> InstalledVoices(bool englishOnly);
// The same voices with espeak-ng's own name for each ("en-us" -> "English (America)").
std::vector<std::pair<std::string, std::string>> EspeakVoiceLabels(bool englishOnly);
// The installed name of a voice that espeak-ng knows ("EN-US" -> "en-us", an MBROLA voice among
// them, "NAME+VARIANT" when both parts are known); empty when it knows none of that name.
std::string KnownVoiceName(std::string_view name);
// Empty when espeak-ng loads the voice; else a message naming it ("espeak-ng could not load the
// voice mb-en1"). The
// result is remembered: a voice is tried once per process. Throws as EspeakSampleRate does.
std::string VoiceLoadProblem(std::string_view name);

// The phonemes espeak-ng says for a text of SAPI 5 XML, in its mnemonics (as "espeak-ng -x"
// prints them, clauses separated by newlines). For checking pronunciations.
std::string SpokenPhonemes(std::u16string_view sapiXml);

} // namespace pathwend
