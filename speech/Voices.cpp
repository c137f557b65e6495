#include "speech/Voices.h"

#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>

#include "speech/espeak/EspeakSynth.h"
#include "speech/festival/FestivalSynth.h"
#include "speech/flite/FliteSynth.h"

namespace pathwend {
namespace {

// The engines linked as libraries whose voice names carry the engine's name in front, the most
// natural first. espeak-ng's voices go by their own names and come after them.
struct EngineRow {
    std::string_view prefix;
    Synthesizer& (*synthesizer)();
};
const std::vector<EngineRow>& LibraryEngines() {
    static const std::vector<EngineRow> engines = {{"festival:", FestivalSynthesizer}, {"flite:", FliteSynthesizer}};
    return engines;
}

// What a listener reads for a voice of the library engines.
struct LabelRow {
    std::string_view name;
    std::string_view label;
};
constexpr LabelRow Labels[] = {
    {"festival:cmu_us_slt_arctic_hts", "English (America), female"},
    {"flite:slt", "English (America), female"},
    {"flite:rms", "English (America), male"},
    {"flite:awb", "English (Scotland), male"},
    {"flite:kal", "English (America), male, an older voice"},
    {"flite:kal16", "English (America), male, an older voice"},
};

// The narrator's default is the first of these installed: the natural voices, the one a listener
// understands best first. Flite's rms gets fewest of the book's words wrong with a speech
// recogniser (bench/bench-intelligibility.sh: 19.4 % of 320 sentences, Festival's HTS voice
// 21.3 %; Flite's slt 26 % of 160); Festival's voice comes next. Quoted speech takes the first of
// the other list that is not the narrator's, so that it is heard as another voice.
constexpr std::string_view NarratorOrder[] = {"flite:rms", "festival:cmu_us_slt_arctic_hts", "flite:slt"};
constexpr std::string_view DialogueOrder[] = {"festival:cmu_us_slt_arctic_hts", "flite:slt", "flite:awb"};

std::string Lower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return lower;
}

// The library engine a name belongs to, and the engine's own name of the voice.
struct Owner {
    const EngineRow* engine = nullptr;
    std::string voice;
};
Owner OwnerOf(std::string_view name) {
    const std::string lower = Lower(name);
    for (const EngineRow& engine : LibraryEngines())
        if (lower.starts_with(engine.prefix)) return {&engine, lower.substr(engine.prefix.size())};
    return {};
}

std::string LabelOf(std::string_view name) {
    for (const LabelRow& row : Labels)
        if (row.name == name) return std::string(row.label);
    return "English";
}

// A voice's samples on their way to the sink at another rate.
class Resampler {
  public:
    Resampler(int from, int to) : ratio_(static_cast<double>(to) / from) {
        // Rounded, not dithered: soxr seeds its dither afresh for each resampler, and the same
        // text must give the same samples.
        soxr_io_spec_t io = soxr_io_spec(SOXR_INT16_I, SOXR_INT16_I);
        io.flags |= SOXR_NO_DITHER;
        const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
        soxr_error_t error = nullptr;
        soxr_ = soxr_create(from, to, 1, &error, &io, &quality, nullptr);
        if (error) throw std::runtime_error(std::string("The resampler could not start: ") + error);
    }
    ~Resampler() { soxr_delete(soxr_); }
    Resampler(const Resampler&) = delete;
    Resampler& operator=(const Resampler&) = delete;

    int64_t Scale(int64_t sample) const { return std::llround(static_cast<double>(sample) * ratio_); }

    // Resamples samples (empty: the end, the rest flushed) and hands the result to sink.
    bool Push(std::span<const int16_t> samples, const SampleSink& sink) {
        const bool flush = samples.empty();
        size_t offered = 0;
        do {
            out_.resize(static_cast<size_t>((samples.size() - offered) * ratio_) + 256);
            size_t used = 0, made = 0;
            if (soxr_error_t error = soxr_process(soxr_, flush ? nullptr : samples.data() + offered,
                                                  samples.size() - offered, &used, out_.data(), out_.size(), &made))
                throw std::runtime_error(std::string("The resampler failed: ") + error);
            offered += used;
            if (made > 0 && !sink(std::span<const int16_t>(out_.data(), made))) return false;
            if (flush && made == 0) break;
        } while (flush || offered < samples.size());
        return true;
    }

  private:
    double ratio_;
    soxr_t soxr_ = nullptr;
    std::vector<int16_t> out_;
};

void Synthesize(const Owner& owner, std::u16string_view sapiXml, const VoiceParams& voice, const SampleSink& sink,
                const WordSink* words) {
    if (!owner.engine) return SynthesizeToSamples(sapiXml, voice, sink, words);
    VoiceParams own = voice;
    own.voice = owner.voice;
    owner.engine->synthesizer().Synthesize(sapiXml, own, sink, words);
}

} // namespace

std::vector<VoiceEntry> SpeakingVoices(bool englishOnly) {
    std::vector<VoiceEntry> voices;
    for (const EngineRow& engine : LibraryEngines()) {
        Synthesizer& synthesizer = engine.synthesizer();
        for (const std::string& voice : synthesizer.Voices()) {
            const std::string name = std::string(engine.prefix) + voice;
            voices.push_back({name, std::string(synthesizer.EngineName()),
                              LabelOf(name) + " (" + std::string(synthesizer.EngineName()) + " " + voice + ")"});
        }
    }
    const auto rank = [](const VoiceEntry& v) {
        return std::find(std::begin(NarratorOrder), std::end(NarratorOrder), v.name) -
               std::begin(NarratorOrder);
    };
    std::stable_sort(voices.begin(), voices.end(),
                     [&](const VoiceEntry& a, const VoiceEntry& b) { return rank(a) < rank(b); });
    for (const auto& [name, label] : EspeakVoiceLabels(englishOnly))
        voices.push_back({name, "espeak-ng", label + " (espeak-ng " + name + ")"});
    return voices;
}

std::string NaturalNarrator() {
    for (std::string_view name : NarratorOrder)
        if (!CheckVoice(name).name.empty()) return std::string(name);
    return std::string(DefaultNarratorVoice);
}

std::string NaturalDialogue(std::string_view narrator) {
    for (std::string_view name : DialogueOrder)
        if (name != narrator && !CheckVoice(name).name.empty()) return std::string(name);
    return {};
}

VoiceSettings NaturalVoiceSettings() {
    VoiceSettings settings;
    settings.narrator = NaturalNarrator();
    settings.dialogue = NaturalDialogue(settings.narrator);
    return settings;
}

VoiceCheck CheckVoice(std::string_view name) {
    const Owner owner = OwnerOf(name);
    if (!owner.engine) return CheckEspeakVoice(name);
    Synthesizer& synthesizer = owner.engine->synthesizer();
    const std::vector<std::string> voices = synthesizer.Voices();
    if (std::find(voices.begin(), voices.end(), owner.voice) != voices.end())
        return {std::string(owner.engine->prefix) + owner.voice, {}};
    std::string problem = synthesizer.VoiceProblem(owner.voice);
    if (problem.empty()) problem = std::string(synthesizer.EngineName()) + " has no voice of that name";
    return {{}, problem};
}

std::string EngineOfVoice(std::string_view name) {
    const Owner owner = OwnerOf(name);
    return owner.engine ? std::string(owner.engine->synthesizer().EngineName()) : "espeak-ng";
}

int VoiceSampleRate(std::string_view name) {
    const Owner owner = OwnerOf(name);
    return owner.engine ? owner.engine->synthesizer().SampleRate(owner.voice) : EspeakSampleRate();
}

void WarmUpVoice(std::string_view name) {
    const Owner owner = OwnerOf(name);
    if (owner.engine && owner.engine->prefix == "festival:") StartFestival(owner.voice);
}

int PlaybackSampleRate() {
    int rate = EspeakSampleRate();
    for (const EngineRow& engine : LibraryEngines()) {
        Synthesizer& synthesizer = engine.synthesizer();
        for (const std::string& voice : synthesizer.Voices())
            rate = std::max(rate, synthesizer.SampleRate(voice));
    }
    return rate;
}

void SpeakToSamples(std::u16string_view sapiXml, const VoiceParams& voice, int sampleRate, const SampleSink& sink,
                    const WordSink* words) {
    const Owner owner = OwnerOf(voice.voice);
    const int own = owner.engine ? owner.engine->synthesizer().SampleRate(owner.voice) : EspeakSampleRate();
    if (own <= 0) throw std::runtime_error(CheckVoice(voice.voice).problem);
    if (own == sampleRate) return Synthesize(owner, sapiXml, voice, sink, words);
    Resampler resampler(own, sampleRate);
    const WordSink scaled = [&](const SpokenWord& word) {
        (*words)({word.begin, word.end, resampler.Scale(word.sample)});
    };
    bool going = true;
    Synthesize(owner, sapiXml, voice,
               [&](std::span<const int16_t> samples) { return going = resampler.Push(samples, sink); },
               words ? &scaled : nullptr);
    if (going) resampler.Push({}, sink);
}

} // namespace pathwend
