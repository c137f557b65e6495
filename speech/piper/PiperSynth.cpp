#include "speech/piper/PiperSynth.h"

#include <stdexcept>
#include <vector>

#include "speech/VoiceFiles.h"
#include "speech/piper/PiperVoices.h"
#include "speech/piper/VoiceDownload.h"

namespace pathwend {
namespace {

std::vector<KnownVoice> KnownList() {
    std::vector<KnownVoice> voices;
    for (const PiperKnownVoice& known : PiperKnownVoices())
        voices.push_back(known.voice);
    return voices;
}

class PiperSynth final : public Synthesizer {
  public:
    std::string_view EngineName() const override { return "Piper"; }
    std::vector<SynthesizerVoice> Voices(bool) override {
        std::vector<SynthesizerVoice> voices;
        for (const std::string& name : InstalledPiperVoices(VoiceFolder())) {
            const PiperKnownVoice* known = FindPiperKnownVoice(name);
            voices.push_back({name, known ? std::string(known->voice.label) : "natural", name});
        }
        return voices;
    }
    std::string VoiceProblem(std::string_view voice) override {
        for (const SynthesizerVoice& v : Voices(false))
            if (v.name == voice) return {};
        return "The voice piper:" + std::string(voice) + " is not installed.";
    }
    int SampleRate(std::string_view) override { return 22050; }
    void Synthesize(std::u16string_view, const VoiceParams&, const SampleSink&, const WordSink*) override {
        throw std::runtime_error("Piper cannot speak yet.");
    }
};

} // namespace

Synthesizer& PiperSynthesizer() {
    static PiperSynth synth;
    return synth;
}

EngineRow PiperRow() {
    static const std::vector<KnownVoice> known = KnownList();
    return {PiperPrefix, PiperSynthesizer, known, nullptr, true, nullptr, &PiperShop()};
}

} // namespace pathwend
