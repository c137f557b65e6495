#include "speech/Voices.h"

#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <stdexcept>

#include "speech/EngineTable.h"
#include "speech/SpeechLevel.h"
#include "speech/TextPauses.h"
#include "speech/TextShaping.h"
#include "speech/VoiceChanges.h"

namespace pathwend {
namespace {

// The row a name belongs to, and the engine's own name of the voice: the first row whose prefix
// the name starts with; the row without a prefix takes every other name.
struct Owner {
    const EngineRow* row = nullptr;
    std::string voice;

    Synthesizer& Engine() const { return row->synthesizer(); }
};
Owner OwnerOf(std::string_view name) {
    const std::string lower = LowerAscii(name);
    for (const EngineRow& row : EngineTable())
        if (lower.starts_with(row.prefix)) return {&row, lower.substr(row.prefix.size())};
    throw std::runtime_error("No speech engine has the voice " + std::string(name));
}

// The voices of the rows with a place in one of the natural orders, in that order.
std::vector<std::string> NaturalOrder(int KnownVoice::*place) {
    std::vector<std::pair<int, std::string>> ranked;
    for (const EngineRow& row : EngineTable())
        for (const KnownVoice& voice : row.voices)
            if (voice.*place > 0)
                ranked.emplace_back(voice.*place, std::string(row.prefix) + std::string(voice.name));
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> names;
    for (auto& [place, name] : ranked)
        names.push_back(std::move(name));
    return names;
}

// The sex a row gives the voice of that name; empty when it gives none.
std::string_view SexOf(std::string_view name) {
    const std::string lower = LowerAscii(name);
    for (const EngineRow& row : EngineTable())
        for (const KnownVoice& voice : row.voices)
            if (LowerAscii(std::string(row.prefix) + std::string(voice.name)) == lower) return voice.sex;
    return {};
}

const std::vector<std::string>& NarratorOrder() {
    static const std::vector<std::string> order = NaturalOrder(&KnownVoice::narratorPlace);
    return order;
}
const std::vector<std::string>& DialogueOrder() {
    static const std::vector<std::string> order = NaturalOrder(&KnownVoice::dialoguePlace);
    return order;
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

    // Moves a word's start to the new rate: from 16000 to 22050, sample 8000 becomes 11025.
    int64_t Scale(int64_t sample) const { return std::llround(static_cast<double>(sample) * ratio_); }

    // Resamples samples (empty: the end, the rest flushed) and hands the result to sink.
    bool Push(std::span<const int16_t> samples, const SampleSink& sink) {
        const bool flush = samples.empty();
        size_t offered = 0;
        do {
            out_.resize(static_cast<size_t>((samples.size() - offered) * ratio_) + 256);
            size_t used = 0, made = 0;
            if (soxr_error_t error =
                    soxr_process(soxr_, flush ? nullptr : samples.data() + offered, samples.size() - offered,
                                 &used, out_.data(), out_.size(), &made))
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

// Every voice is brought to one active speech level, so that a change of voice (the narrator's to
// the dialogue's) is no change of loudness: the engines' voices differ by several dB as they come.
// The level is measured once a process on a passage of the book's kind, at the voice's own speed
// and full volume; the gain holds for every text of the voice. The level chosen leaves the loudest
// voices' peaks room below full scale.
constexpr double LevelOfEveryVoice = -21.0; // dB of full scale, active speech
constexpr double MostGain = 4.0;            // a voice whose level cannot be measured stays near its own
const std::u16string LevelPassage =
    u"The ferry crossed the river at dusk, and the lamps came on one by one along the bank. "
    u"Nobody on the landing spoke; they listened to the water and waited for the bell. "
    u"\"Is that the boat?\" asked the miller's daughter, pulling her shawl about her. "
    u"Her father said nothing at first. Then he laughed, a short dry sound, and shook his head. "
    u"\"It is only the wind in the reeds, child. Go home and sleep; the boat will come in the morning.\"";

double MeasureGain(const Owner& owner) {
    std::vector<int16_t> samples;
    VoiceParams plain;
    plain.voice = owner.voice;
    owner.Engine().Synthesize(LevelPassage, plain, [&](std::span<const int16_t> some) {
        samples.insert(samples.end(), some.begin(), some.end());
        return true;
    });
    const double level = ActiveSpeechLevel(samples, owner.Engine().SampleRate(owner.voice));
    return std::clamp(std::pow(10.0, (LevelOfEveryVoice - level) / 20), 1 / MostGain, MostGain);
}

// The gain that brings the voice to LevelOfEveryVoice, measured when first asked for.
// Never destroyed: the player's worker may still be measuring a voice while the program exits.
double GainOf(const Owner& owner) {
    static std::mutex* const mutex = new std::mutex;
    static std::map<std::string, double>* const gains = new std::map<std::string, double>;
    const std::string key = std::string(owner.row->prefix) + owner.voice;
    {
        std::lock_guard lock(*mutex);
        if (auto it = gains->find(key); it != gains->end()) return it->second;
    }
    const double gain = MeasureGain(owner); // the same on any thread: a voice's sound is its text's
    std::lock_guard lock(*mutex);
    return gains->emplace(key, gain).first->second;
}

void Synthesize(const Owner& owner, std::u16string_view sapiXml, const VoiceParams& voice,
                const SampleSink& sink, const WordSink* words) {
    VoiceParams own = voice;
    own.voice = owner.voice;
    const double gain = GainOf(owner);
    std::vector<int16_t> scaled;
    owner.Engine().Synthesize(
        sapiXml, own,
        [&](std::span<const int16_t> samples) {
            scaled.resize(samples.size());
            for (size_t i = 0; i < samples.size(); ++i)
                scaled[i] = static_cast<int16_t>(std::clamp(std::lround(samples[i] * gain), -32768L, 32767L));
            return sink(scaled);
        },
        words);
}

} // namespace

std::vector<CastableVoice> CastableVoices() {
    std::vector<CastableVoice> voices;
    for (const VoiceEntry& entry : SpeakingVoices(true)) {
        std::string sex(SexOf(entry.name));
        if (sex.empty() && entry.label.find(", female") != std::string::npos) sex = "female";
        if (sex.empty() && entry.label.find(", male") != std::string::npos) sex = "male";
        voices.push_back({entry.name, sex});
    }
    return voices;
}

std::vector<VoiceEntry> SpeakingVoices(bool englishOnly) {
    std::vector<VoiceEntry> voices;
    for (const EngineRow& row : EngineTable()) {
        Synthesizer& synthesizer = row.synthesizer();
        const std::string engine(synthesizer.EngineName());
        for (const SynthesizerVoice& voice : synthesizer.Voices(englishOnly))
            voices.push_back({std::string(row.prefix) + voice.name, engine,
                              voice.label + " (" + engine + " " + (voice.tag.empty() ? voice.name : voice.tag) +
                                  ")"});
    }
    const std::vector<std::string>& order = NarratorOrder();
    const auto rank = [&](const VoiceEntry& v) {
        return std::find(order.begin(), order.end(), v.name) - order.begin();
    };
    std::stable_sort(voices.begin(), voices.end(),
                     [&](const VoiceEntry& a, const VoiceEntry& b) { return rank(a) < rank(b); });
    return voices;
}

std::string NaturalNarrator() {
    for (const std::string& name : NarratorOrder())
        if (!CheckVoice(name).name.empty()) return name;
    return std::string(DefaultNarratorVoice);
}

std::string NaturalDialogue(std::string_view narrator) {
    const std::string_view sex = SexOf(narrator);
    std::string same; // the first that can speak, should none be of the other sex
    for (const std::string& name : DialogueOrder()) {
        if (LowerAscii(name) == LowerAscii(narrator) || CheckVoice(name).name.empty()) continue;
        if (sex.empty() || SexOf(name) != sex) return name;
        if (same.empty()) same = name;
    }
    return same;
}

VoiceSettings NaturalVoiceSettings() {
    VoiceSettings settings;
    settings.narrator = NaturalNarrator();
    settings.dialogue = NaturalDialogue(settings.narrator);
    return settings;
}

VoiceCheck CheckVoice(std::string_view name) {
    const Owner owner = OwnerOf(name);
    VoiceCheck check = owner.Engine().CheckVoice(owner.voice);
    if (!check.name.empty()) check.name.insert(0, owner.row->prefix);
    return check;
}

std::string EngineOfVoice(std::string_view name) {
    return std::string(OwnerOf(name).Engine().EngineName());
}

int VoiceSampleRate(std::string_view name) {
    const Owner owner = OwnerOf(name);
    return owner.Engine().SampleRate(owner.voice);
}

void WarmUpVoice(std::string_view name) {
    const Owner owner = OwnerOf(name);
    if (owner.row->warmUp) owner.row->warmUp(owner.voice);
}

int PlaybackSampleRate() {
    int rate = 0;
    for (const EngineRow& row : EngineTable())
        rate = std::max(rate, row.synthesizer().HighestSampleRate());
    return rate;
}

void SpeakToSamples(std::u16string_view sapiXml, const VoiceParams& voice, int sampleRate,
                    const SampleSink& sink, const WordSink* words) {
    if (voice.pauseMs >= 0) {
        // The pause is the listener's at the voice's own speed, shorter as the voice speaks faster.
        const int pauseMs = std::min(voice.pauseMs, MaxPause) * DefaultRate / ClampedRate(voice);
        TextPauses pauses(sink, words, sampleRate, pauseMs, EdgeSilencesOf(sapiXml));
        VoiceParams own = voice;
        own.pauseMs = -1;
        bool going = true;
        const WordSink word = [&](const SpokenWord& w) { pauses.Word(w); };
        SpeakToSamples(
            sapiXml, own, sampleRate,
            [&](std::span<const int16_t> samples) { return going = pauses.Samples(samples); },
            words ? &word : nullptr);
        if (going) pauses.Finish();
        return;
    }
    if (!voice.changes.empty()) {
        // One piece after another, each in its voice; their words told in places of the whole text
        // and samples counted from its start.
        int64_t done = 0;
        bool going = true;
        for (const VoicePiece& piece : SplitAtVoiceChanges(sapiXml, voice)) {
            const int64_t pieceStart = done;
            const WordSink inWhole = [&](const SpokenWord& word) {
                (*words)({piece.InWhole(word.begin), piece.InWhole(word.end), pieceStart + word.sample});
            };
            SpeakToSamples(
                piece.sapiXml, VoiceParams{piece.voice, voice.rate, voice.volume}, sampleRate,
                [&](std::span<const int16_t> samples) {
                    done += static_cast<int64_t>(samples.size());
                    return going = sink(samples);
                },
                words ? &inWhole : nullptr);
            if (!going) return;
        }
        return;
    }
    const Owner owner = OwnerOf(voice.voice);
    const int own = owner.Engine().SampleRate(owner.voice);
    if (own <= 0) throw std::runtime_error(CheckVoice(voice.voice).problem);
    if (own == sampleRate) return Synthesize(owner, sapiXml, voice, sink, words);
    Resampler resampler(own, sampleRate);
    const WordSink scaled = [&](const SpokenWord& word) {
        (*words)({word.begin, word.end, resampler.Scale(word.sample)});
    };
    bool going = true;
    Synthesize(
        owner, sapiXml, voice,
        [&](std::span<const int16_t> samples) { return going = resampler.Push(samples, sink); },
        words ? &scaled : nullptr);
    if (going) resampler.Push({}, sink);
}

} // namespace pathwend
