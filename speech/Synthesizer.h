#pragma once
// A speech engine linked as a library that turns SAPI 5 XML into samples, without a sound device.
// Every engine folder under speech/ fills in one and registers it in the table of engines
// (EngineTable.h); the window's player (VoicePlayer.h) plays what any of them makes, and the export
// writes it to files, so both say a text alike.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "speech/VoiceParams.h"

namespace pathwend {

// Receives the samples of a text in pieces, in order; returns false to stop synthesis early.
using SampleSink = std::function<bool(std::span<const int16_t> samples)>;

// A word about to be spoken: the range of the SAPI 5 XML it comes from (code units) and the sample
// of the text's audio where it starts.
struct SpokenWord {
    size_t begin = 0;
    size_t end = 0;
    int64_t sample = 0;
};
// Receives the words of a text in order, each before the samples that hold its start.
using WordSink = std::function<void(const SpokenWord& word)>;

// A voice an engine can speak with: the engine's own name of it, and what a listener reads for it
// in a menu ("English (America), female").
struct SynthesizerVoice {
    std::string name;
    std::string label;
    std::string tag = {}; // how a menu names it after the engine ("ljspeech"); empty: by its name
    bool operator==(const SynthesizerVoice&) const = default;
};

// What an engine says of a voice name: the name it has the voice under ("SLT" -> "slt"), or, when
// it cannot be used, an empty name and why (a missing package named, or the load failure).
struct VoiceCheck {
    std::string name;
    std::string problem;
};

// Whether the engines keep the working memory of a text for the next one. By default they give it
// back (the window holds a voice for hours, mostly idle); a process that speaks text after text
// and then ends, as an export's worker does, keeps it and spares the system the pages it would
// otherwise map, clear and unmap again for every text. Set before the first synthesis.
void KeepSynthesisMemory(bool keep);
bool KeepsSynthesisMemory();

class Synthesizer {
  public:
    virtual ~Synthesizer() = default;

    // The engine's name as the listener knows it ("Festival").
    virtual std::string_view EngineName() const = 0;
    // The voices it can speak with here, most natural first; only the English ones when
    // englishOnly. Starts nothing that takes long, except an engine that must start to know its
    // voices (which then throws std::runtime_error when it cannot start); a voice whose data is
    // missing is not among them.
    virtual std::vector<SynthesizerVoice> Voices(bool englishOnly) = 0;
    // Empty when the voice can speak; else why not, in a sentence that names the Debian package
    // to install ("The voice cmu_us_slt_arctic_hts needs the package festvox-us-slt-hts.").
    virtual std::string VoiceProblem(std::string_view voice) = 0;
    // The name the engine has a voice under, or why it cannot speak with it. By default: a voice
    // of Voices(false) by its name in lower case, else VoiceProblem's sentence (or "<engine> has
    // no voice of that name" when that is empty).
    virtual VoiceCheck CheckVoice(std::string_view voice);
    // Samples per second of the voice's audio (mono, signed 16-bit); 0 for a voice it lacks.
    virtual int SampleRate(std::string_view voice) = 0;
    // The highest rate any of its voices speaks at (by default, of Voices(false)); 0 for none.
    virtual int HighestSampleRate();
    // Synthesizes one text of SAPI 5 XML with voice.voice (one of Voices()) at voice.rate and
    // voice.volume, handing the samples to sink as they are made (the first ones after the first
    // phrase, not after the whole text), and returns when the text is done or sink returned false.
    // The text ends with the voice's own pause after a sentence, so texts played one after another
    // sound like a paragraph. words, when given, is told of every word before the samples that
    // hold its start. Callers on any thread take turns. Throws std::runtime_error when the engine
    // fails or the voice cannot speak (VoiceProblem's sentence); an exception thrown by sink stops
    // synthesis and is rethrown.
    virtual void Synthesize(std::u16string_view sapiXml, const VoiceParams& voice, const SampleSink& sink,
                            const WordSink* words = nullptr) = 0;
};

} // namespace pathwend
