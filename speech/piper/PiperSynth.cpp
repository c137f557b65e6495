#include "speech/piper/PiperSynth.h"

#include <sched.h>
#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "speech/Lexicon.h"
#include "speech/TextPauses.h"
#include "speech/TextShaping.h"
#include "speech/VoiceFiles.h"
#include "speech/piper/OnnxGraph.h"
#include "speech/piper/OnnxRuntime.h"
#include "speech/piper/PiperText.h"
#include "speech/piper/PiperVoices.h"
#include "speech/piper/VoiceDownload.h"

namespace pathwend {
namespace {

// The noise every voice draws from: the same for every voice and every run.
constexpr uint64_t NoiseSeed = 0x5049504552ULL;
// The pause after a sentence, as Piper's own program makes it, at the voice's own speed. A text
// opens with a part of it (the model's sound starts at once), which its last sentence leaves out:
// two texts follow each other as two sentences of one text do.
constexpr int SentencePauseMs = 200;
constexpr int LeadMs = 100;
// Samples handed over at a time: a cancelled text stops sooner.
constexpr size_t ChunkSamples = 1024;
// A change of gain between words is spread over this many samples, so it never clicks.
constexpr size_t GainRampSamples = 80;
// The loudest sample of the calibration sentence is brought to this, and every text of the voice
// by the same gain: the voices sound about as loud as each other and every sentence as its voice.
constexpr double CalibrationPeak = 0.8;
const std::u16string CalibrationText = u"The ferry left the landing at noon, and nobody saw it go.";

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("The voice file " + path + " cannot be read.");
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (!in && !in.eof()) throw std::runtime_error("The voice file " + path + " cannot be read.");
    return std::move(bytes).str();
}

// ThreadSanitizer cannot see the runtime's own thread pool synchronise (the library is not built
// with it), so each of the pool's allocations would read as a race.
#if defined(__SANITIZE_THREAD__)
constexpr bool UninstrumentedThreadsAreRaces = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool UninstrumentedThreadsAreRaces = true;
#else
constexpr bool UninstrumentedThreadsAreRaces = false;
#endif
#else
constexpr bool UninstrumentedThreadsAreRaces = false;
#endif

// A batch runs a voice on each core already: one thread each. A window reading waits for its
// first sentence, which threads make sooner (en_GB-cori-high's first sound: 850 ms with one,
// 430 ms with four); they sleep while the voice is idle.
int Threads() {
    const char* named = std::getenv("PATHWEND_ONNX_THREADS");
    const int threads = named ? std::atoi(named) : 0;
    if (threads > 0 && threads <= 64) return threads;
    if (CurrentVoiceFiles().batch || UninstrumentedThreadsAreRaces) return 1;
    cpu_set_t cores;
    const int usable = sched_getaffinity(0, sizeof cores, &cores) == 0 ? CPU_COUNT(&cores) : 1;
    return std::clamp(usable, 1, 4);
}

struct LoadedVoice {
    PiperConfig config;
    std::unique_ptr<VoiceModel> model;
    double gain = 1;
};

std::string NotInstalled(std::string_view voice) {
    // As the hub names it (a voice name reaches the engine in lower case).
    const PiperKnownVoice* known = FindPiperKnownVoice(voice);
    const std::string_view name = known ? known->voice.name : voice;
    return "The voice piper:" + std::string(name) +
           " is not installed: get it with \"Get natural voices...\" in the Voice menu, or with "
           "pathwend-export --get-voice " +
           std::string(name) + ".";
}

// The samples of one sentence and where each of its words starts.
struct SentenceSound {
    std::vector<float> audio;
    std::vector<int64_t> wordStarts;
    bool stopped = false; // its synthesis was stopped: nothing to say
};

// Resamples a stretch of audio to length samples (soxr's high quality), for a raised pitch.
std::vector<float> Stretched(std::span<const float> audio, size_t length) {
    if (audio.empty() || length == 0) return {};
    std::vector<float> out(length + 64);
    size_t done = 0;
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    if (soxr_error_t error = soxr_oneshot(double(audio.size()), double(length), 1, audio.data(), audio.size(),
                                          nullptr, out.data(), out.size(), &done, &io, &quality, nullptr))
        throw std::runtime_error(std::string("The resampler failed: ") + error);
    out.resize(length);
    return out;
}

class PiperSynth final : public Synthesizer {
  public:
    std::string_view EngineName() const override { return "Piper"; }

    std::vector<SynthesizerVoice> Voices(bool englishOnly) override {
        std::vector<SynthesizerVoice> voices;
        const std::vector<std::string> installed = InstalledPiperVoices(VoiceFolder());
        if (installed.empty() || !RuntimeProblem().empty()) return voices;
        for (const std::string& name : installed) {
            if (englishOnly && !name.starts_with("en_")) continue;
            const PiperKnownVoice* known = FindPiperKnownVoice(name);
            voices.push_back({name, known ? std::string(known->voice.label) : "natural", TagOf(name)});
        }
        // The known voices first, in the narrator's order.
        std::stable_sort(voices.begin(), voices.end(),
                         [](const auto& a, const auto& b) { return Place(a.name) < Place(b.name); });
        return voices;
    }

    std::string VoiceProblem(std::string_view voice) override { return CheckVoice(voice).problem; }

    VoiceCheck CheckVoice(std::string_view voice) override {
        for (const std::string& name : InstalledPiperVoices(VoiceFolder()))
            if (LowerAscii(name) == LowerAscii(voice)) {
                std::string problem = RuntimeProblem();
                if (!problem.empty()) return {{}, problem};
                return {name, {}};
            }
        return {{}, NotInstalled(voice)};
    }

    int SampleRate(std::string_view voice) override {
        try {
            return Config(voice).sampleRate;
        } catch (const std::runtime_error&) {
            return 0;
        }
    }

    void Synthesize(std::u16string_view sapiXml, const VoiceParams& params, const SampleSink& sink,
                    const WordSink* words) override {
        std::lock_guard turn(speakMutex_);
        const std::shared_ptr<LoadedVoice> voice = Load(params.voice);
        const double speed = double(ClampedRate(params)) / DefaultRate;
        const double volume = ClampedVolume(params) / 100.0;
        SampleHandOver handOver(sink, words);
        const int rate = voice->config.sampleRate;
        std::vector<int16_t> block;
        const auto hand = [&](std::span<const int16_t> samples) {
            for (size_t at = 0; at < samples.size(); at += ChunkSamples)
                if (!handOver.Hand(samples.subspan(at, std::min(ChunkSamples, samples.size() - at))))
                    return false;
            return true;
        };
        const auto silence = [&](double ms) {
            block.assign(size_t(std::llround(ms * rate / 1000)), 0);
            return hand(block);
        };
        const std::vector<PiperSentence> sentences =
            CutForPiper(sapiXml, voice->config, TablePhonemizer(), SpokenLexicon().get());
        size_t last = 0; // the last that is spoken
        for (size_t i = 0; i < sentences.size(); ++i)
            if (!sentences[i].ids.empty()) last = i;
        bool spoken = false;
        for (size_t i = 0; i < sentences.size(); ++i) {
            const PiperSentence& sentence = sentences[i];
            if (sentence.ids.empty()) {
                if (!silence(sentence.silenceMs)) return;
                continue;
            }
            if (!spoken && !silence(LeadMs / speed)) return;
            spoken = true;
            const SentenceSound sound = Say(*voice, sentence, speed);
            if (sound.stopped) return;
            Samples(sound, sentence, voice->gain * volume, block);
            // Next to a silence of the markup, the model's own quiet at that end is left out: the
            // silence stands for it, as for the sentence's pause.
            const bool silenceBefore = i > 0 && sentences[i - 1].ids.empty();
            const bool silenceNext = i + 1 < sentences.size() && sentences[i + 1].ids.empty();
            const SoundSpan heard = SoundOf(block, rate);
            const size_t from = silenceBefore ? heard.begin : 0;
            const size_t to = silenceNext && heard.end > from ? heard.end : block.size();
            const int64_t start = handOver.Position() - int64_t(from);
            for (size_t w = 0; w < sentence.words.size(); ++w) {
                const PiperWord& word = sentence.words[w];
                handOver.Expect(
                    {word.begin, word.end, std::max(start + sound.wordStarts[w], handOver.Position())});
            }
            if (!hand(std::span<const int16_t>(block).subspan(from, to - from))) return;
            if (sentence.pauseAfter && !silenceNext &&
                !silence((SentencePauseMs - (i == last ? LeadMs : 0)) / speed))
                return;
        }
        handOver.TellRest();
    }

    // Loads a voice in the background, for a sooner first sound.
    void WarmUp(std::string_view name) {
        if (!VoiceProblem(name).empty()) return;
        std::thread([this, voice = std::string(name)] {
            try {
                Load(voice);
            } catch (const std::exception&) {
                // told when the voice is asked to speak
            }
        }).detach();
    }

  private:
    static int Place(const std::string& name) {
        const PiperKnownVoice* known = FindPiperKnownVoice(name);
        return known ? known->voice.narratorPlace : 1000;
    }
    // "ljspeech" of "en_US-ljspeech-medium".
    static std::string TagOf(const std::string& name) {
        const size_t first = name.find('-'), last = name.rfind('-');
        return first != std::string::npos && last > first ? name.substr(first + 1, last - first - 1) : name;
    }

    // The name a voice is installed under, looked for in the voice folder once: every sentence
    // asks for its rate and its voice.
    std::string InstalledName(std::string_view voice) {
        const std::string key = VoiceFolder() + "/" + LowerAscii(voice);
        {
            std::lock_guard lock(loadMutex_);
            if (auto it = names_.find(key); it != names_.end()) return it->second;
        }
        const VoiceCheck check = CheckVoice(voice);
        if (check.name.empty()) throw std::runtime_error(check.problem);
        std::lock_guard lock(loadMutex_);
        return names_.emplace(key, check.name).first->second;
    }

    const PiperConfig& Config(std::string_view voice) {
        const std::string name = InstalledName(voice);
        std::lock_guard lock(loadMutex_);
        auto it = configs_.find(name);
        if (it == configs_.end())
            it =
                configs_.emplace(name, ReadPiperConfig(ReadFile(PiperConfigPath(VoiceFolder(), name)))).first;
        return it->second;
    }

    std::shared_ptr<LoadedVoice> Load(std::string_view voice) {
        const std::string name = InstalledName(voice);
        const PiperConfig& config = Config(name);
        std::lock_guard lock(loadMutex_);
        if (auto it = voices_.find(name); it != voices_.end()) return it->second;
        auto loaded = std::make_shared<LoadedVoice>();
        loaded->config = config;
        {
            PreparedModel prepared;
            try {
                prepared = PrepareModel(ReadFile(PiperModelPath(VoiceFolder(), name)), NoiseSeed);
            } catch (const ModelError& e) {
                throw std::runtime_error("The voice piper:" + name + " cannot be used: " + e.what());
            }
            loaded->model = std::make_unique<VoiceModel>(prepared.bytes, prepared.durationsOutput, Threads(),
                                                         CurrentVoiceFiles().batch);
        }
        // Its gain, from the loudest sample of a sentence said with it.
        float peak = 0;
        for (const PiperSentence& sentence : CutForPiper(CalibrationText, loaded->config, TablePhonemizer()))
            if (!sentence.ids.empty())
                for (float s : Say(*loaded, sentence, 1).audio)
                    peak = std::max(peak, std::abs(s));
        loaded->gain = CalibrationPeak / std::max(peak, 0.05f);
        voices_[name] = loaded;
        return loaded;
    }

    // The model's sound of a sentence at a speed, with each word's first sample; the words of a
    // raised pitch shortened by their factor, which raises them.
    static SentenceSound Say(const LoadedVoice& voice, const PiperSentence& sentence, double speed) {
        const PiperConfig& c = voice.config;
        const float scales[3] = {c.noiseScale, static_cast<float>(c.lengthScale / speed), c.noiseW};
        ModelOutput out =
            voice.model->Run(sentence.ids, scales, sentence.lengthFactors, 0, SynthesisStop::Current());
        SentenceSound sound;
        if (out.stopped) {
            sound.stopped = true;
            return sound;
        }
        // The samples of each frame: the audio is the frames' lengths times the hop.
        double frames = 0;
        std::vector<int64_t> idStarts;
        for (float d : out.durations) {
            idStarts.push_back(int64_t(frames));
            frames += std::max(0.0f, d);
        }
        const int64_t hop = frames > 0 ? std::llround(double(out.audio.size()) / frames) : 256;
        std::vector<int64_t> starts; // of each word in the model's sound
        for (const PiperWord& word : sentence.words)
            starts.push_back(std::min(int64_t(out.audio.size()),
                                      word.firstId < idStarts.size() ? idStarts[word.firstId] * hop : 0));
        StartsAtOnsets(out.audio, hop, starts);
        if (sentence.words.empty()) {
            sound.audio = std::move(out.audio);
            return sound;
        }
        sound.audio.assign(out.audio.begin(), out.audio.begin() + starts.front());
        sound.wordStarts.resize(starts.size());
        // Each run of words of one pitch, from its first word's start to the next run's.
        for (size_t w = 0, i = 1; w < starts.size(); w = i++) {
            const double pitch = sentence.words[w].pitch;
            while (i < starts.size() && sentence.words[i].pitch == pitch)
                ++i;
            const int64_t from = starts[w];
            const int64_t to = i < starts.size() ? starts[i] : int64_t(out.audio.size());
            const int64_t begin = int64_t(sound.audio.size());
            const std::span<const float> part(out.audio.data() + from,
                                              size_t(std::max<int64_t>(0, to - from)));
            if (pitch == 1) {
                sound.audio.insert(sound.audio.end(), part.begin(), part.end());
            } else {
                const std::vector<float> raised =
                    Stretched(part, size_t(std::llround(double(part.size()) / pitch)));
                sound.audio.insert(sound.audio.end(), raised.begin(), raised.end());
            }
            for (size_t k = w; k < i; ++k)
                sound.wordStarts[k] = begin + std::llround(double(starts[k] - from) / pitch);
        }
        return sound;
    }

    // The model's lengths say where a word's phonemes are, not exactly where its sound is: after a
    // pause its sound may begin a few frames before its first phoneme (in the pad before it), or
    // late in it (a voice that puts the pause into the vowel after it). A word after quiet frames
    // starts where its sound does: at most OnsetLead frames sooner, or later up to the next
    // word's start, where its sound is still quiet at its phonemes' start.
    static void StartsAtOnsets(const std::vector<float>& audio, int64_t hop, std::vector<int64_t>& starts) {
        constexpr int64_t OnsetLead = 4;
        double energy = 0;
        for (float s : audio)
            energy += double(s) * s;
        // Quiet is a tenth of the sentence's level; a lead into a word is louder than a fifth.
        const double level = std::sqrt(energy / double(std::max<size_t>(1, audio.size())));
        const auto loud = [&](int64_t from, double part = 0.1) {
            double e = 0;
            for (int64_t k = from; k < from + hop && k < int64_t(audio.size()); ++k)
                e += double(audio[size_t(k)]) * audio[size_t(k)];
            return std::sqrt(e / double(hop)) >= part * level;
        };
        for (size_t w = 0; w < starts.size(); ++w) {
            const int64_t floor = w > 0 ? starts[w - 1] + hop : 0;
            const int64_t ceiling = (w + 1 < starts.size() ? starts[w + 1] : int64_t(audio.size())) - hop;
            if (!loud(starts[w])) {
                for (int64_t at = starts[w] + hop; at <= ceiling; at += hop)
                    if (loud(at)) {
                        starts[w] = at;
                        break;
                    }
                continue;
            }
            for (int64_t f = 1; f <= OnsetLead; ++f) {
                const int64_t from = starts[w] - f * hop;
                if (from < floor) break;
                if (!loud(from, 0.2)) {
                    starts[w] = from + hop;
                    break;
                }
            }
        }
    }

    // The sound as 16-bit samples at gain, each word at its own gain too.
    static void Samples(const SentenceSound& sound, const PiperSentence& sentence, double gain,
                        std::vector<int16_t>& out) {
        out.resize(sound.audio.size());
        double current = sentence.words.empty() ? 1 : sentence.words.front().gain;
        size_t word = 0;
        for (size_t i = 0; i < sound.audio.size(); ++i) {
            while (word + 1 < sentence.words.size() && int64_t(i) >= sound.wordStarts[word + 1])
                ++word;
            const double target = sentence.words.empty() ? 1 : sentence.words[word].gain;
            if (current != target) {
                const double step = 1.0 / GainRampSamples;
                current =
                    current < target ? std::min(target, current + step) : std::max(target, current - step);
            }
            const double v = sound.audio[i] * gain * current * 32767.0;
            out[i] = static_cast<int16_t>(std::lrint(std::clamp(v, -32768.0, 32767.0)));
        }
    }

    std::mutex speakMutex_;
    std::mutex loadMutex_;
    std::map<std::string, std::string> names_; // the folder and the name asked for, in lower case
    std::map<std::string, PiperConfig> configs_;
    std::map<std::string, std::shared_ptr<LoadedVoice>> voices_;
};

PiperSynth& Instance() {
    static PiperSynth* synth = new PiperSynth; // never destroyed: a warm-up may still be loading at exit
    return *synth;
}

void WarmUpPiper(std::string_view voice) {
    Instance().WarmUp(voice);
}

std::vector<KnownVoice> KnownList() {
    std::vector<KnownVoice> voices;
    for (const PiperKnownVoice& known : PiperKnownVoices())
        voices.push_back(known.voice);
    return voices;
}

} // namespace

Synthesizer& PiperSynthesizer() {
    return Instance();
}

EngineRow PiperRow() {
    static const std::vector<KnownVoice> known = KnownList();
    EngineRow row{PiperPrefix, PiperSynthesizer, known, WarmUpPiper, true, nullptr, &PiperShop()};
    row.spokenPhones = [](std::u16string_view sapiXml) {
        return PlainIpa(PiperSpokenPhonemes(sapiXml, TablePhonemizer(), SpokenLexicon().get()));
    };
    row.lexiconPhones = [](std::string_view ipa) { return PlainIpa(PiperIpa(ipa)); };
    return row;
}

} // namespace pathwend
