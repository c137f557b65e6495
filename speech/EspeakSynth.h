#pragma once
// espeak-ng without a sound device: SAPI 5 XML to 16-bit mono samples. The window's engine and
// the audio export both come through here, so they share the markup translation and the voices.
// espeak-ng keeps one state per process; these functions take turns on it and may be called
// from any thread.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace pathwend {

// Receives the samples of a text in pieces, in order; returns false to stop synthesis early.
using SampleSink = std::function<bool(std::span<const int16_t> samples)>;

// A word espeak-ng is about to speak: the range of the SAPI 5 XML it comes from (code units) and
// the sample of the text's audio where it starts.
struct SpokenWord {
    size_t begin = 0;
    size_t end = 0;
    int64_t sample = 0;
};
// Receives the words of a text in order, each before the samples that hold its start.
using WordSink = std::function<void(const SpokenWord& word)>;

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

// The phonemes espeak-ng says for a text of SAPI 5 XML, in its mnemonics (as "espeak-ng -x"
// prints them, clauses separated by newlines). For checking pronunciations.
std::string SpokenPhonemes(std::u16string_view sapiXml);

} // namespace pathwend
