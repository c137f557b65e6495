#pragma once
// A speech engine linked as a library that turns SAPI 5 XML into samples, without a sound device:
// espeak-ng, Festival and Flite each give one. The window's engine plays what it makes, and the
// export writes it to files, so both say a text alike.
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

class Synthesizer {
  public:
    virtual ~Synthesizer() = default;

    // The engine's name as the listener knows it ("Festival").
    virtual std::string_view EngineName() const = 0;
    // The engine's own names of the voices it can speak with here, most natural first. Starts
    // nothing that takes long; a voice whose data is missing is not among them.
    virtual std::vector<std::string> Voices() = 0;
    // Empty when the voice can speak; else why not, in a sentence that names the Debian package
    // to install ("The voice cmu_us_slt_arctic_hts needs the package festvox-us-slt-hts.").
    virtual std::string VoiceProblem(std::string_view voice) = 0;
    // Samples per second of the voice's audio (mono, signed 16-bit); 0 for a voice it lacks.
    virtual int SampleRate(std::string_view voice) = 0;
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
