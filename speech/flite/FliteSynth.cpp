#include "speech/flite/FliteSynth.h"

#include <stdlib.h> // initstate, setstate

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <exception>
#include <iterator>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "speech/Lexicon.h"
#include "speech/SapiMarkup.h"
#include "speech/TextShaping.h"
#include "speech/flite/FliteText.h"

extern "C" {
#include <flite/cst_cg.h>
#include <flite/flite.h>
cst_voice* register_cmu_us_slt(const char* voxdir);
cst_voice* register_cmu_us_rms(const char* voxdir);
cst_voice* register_cmu_us_awb(const char* voxdir);
cst_voice* register_cmu_us_kal16(const char* voxdir);
}

namespace pathwend {
namespace {

// The voices known by name and what a listener reads for each: rms narrates by default (a speech
// recogniser gets fewest of the book's words wrong with it, bench/bench-intelligibility.sh), slt
// is the narrator's third choice and the dialogue's second, awb the dialogue's third.
constexpr std::string_view FlitePackage = "libflite1";
constexpr KnownVoice Known[] = {
    {"slt", "English (America), female", FlitePackage, 6, 5, "female"},
    {"rms", "English (America), male", FlitePackage, 4, 0, "male"},
    {"awb", "English (Scotland), male", FlitePackage, 0, 6, "male"},
    {"kal", "English (America), male, an older voice", FlitePackage, 0, 0, "male"},
};
// Samples handed over at a time, about 20 ms: a cancelled text stops sooner.
constexpr int ChunkSamples = 320;
// A change of gain between words is spread over this many samples, so it never clicks.
constexpr int64_t GainRampSamples = 80;
// Frames of a clustergen voice's track (5 ms each) over which a change of f0 between words is
// spread; a diphone voice's f0 runs straight from target to target anyway.
constexpr size_t F0SmoothFrames = 9;

// The functions that register the known voices with Flite, in their order.
cst_voice* (*const RegisterVoice[])(const char* voxdir) = {
    register_cmu_us_slt,
    register_cmu_us_rms,
    register_cmu_us_awb,
    register_cmu_us_kal16,
};
static_assert(std::size(RegisterVoice) == std::size(Known));

std::mutex& FliteMutex() {
    static std::mutex m;
    return m;
}

// The voice of that name (slt for none), registered with Flite when first asked for; nullptr for
// a name Flite has no voice of. The caller holds FliteMutex.
cst_voice* VoiceLocked(std::string_view name) {
    static bool started = false;
    static cst_voice* voices[std::size(Known)] = {};
    if (name.empty()) name = Known[0].name;
    for (size_t i = 0; i < std::size(Known); ++i) {
        if (Known[i].name != name) continue;
        if (!started) flite_init();
        started = true;
        if (!voices[i]) voices[i] = RegisterVoice[i](nullptr);
        return voices[i];
    }
    return nullptr;
}

std::string ProblemOf(std::string_view name) {
    std::string names;
    const size_t count = std::size(Known);
    for (size_t i = 0; i < count; ++i)
        names += (i == 0 ? "" : i + 1 == count ? " and " : ", ") + std::string(Known[i].name);
    return "Flite has no voice called " + std::string(name) + "; it speaks with " + names + " (package " +
           std::string(FlitePackage) + ").";
}

using Utterance = std::unique_ptr<cst_utterance, decltype(&delete_utterance)>;

// The token of ours an item of Flite's Token relation was made from.
const FliteToken* TokenOf(const cst_item* item, const std::vector<FliteToken>& tokens) {
    if (!item || !item_feat_present(item, "pathwend_token")) return nullptr;
    const int index = item_feat_int(item, "pathwend_token");
    return index >= 0 && static_cast<size_t>(index) < tokens.size() ? &tokens[index] : nullptr;
}

// A word as it will be told: where it starts in the utterance's wave, and its SAPI text.
struct PlannedWord {
    int64_t sample;
    uint32_t begin;
    uint32_t end;
};
// The gain of the samples from sample on.
struct GainStep {
    int64_t sample;
    double gain;
};

// Where the samples of one text go: to the sink in order, with each word told before the samples
// that hold its start, as the place in the text's audio moves on.
class Output {
  public:
    Output(const SampleSink& sink, const WordSink* words, double gain)
        : handOver_(sink, words), gain_(gain) {}

    // The next utterance starts: its words, its gains, how many samples at its start are left
    // out, and the sample of its wave from which the rest is left out.
    void Begin(const std::vector<PlannedWord>& words, std::vector<GainStep> gains, int64_t skip,
               int64_t end = INT64_MAX) {
        const int64_t base = handOver_.Position();
        for (const PlannedWord& word : words)
            handOver_.Expect({word.begin, word.end, base + std::max<int64_t>(0, word.sample - skip)});
        gains_ = std::move(gains);
        step_ = 0;
        skip_ = skip;
        end_ = end;
        done_ = 0;
    }

    // Hands on samples [start, start + count) of the utterance's wave, the first at samples;
    // false once the text stops. Never throws: what the sink throws is kept for Rethrow.
    bool Samples(const short* samples, int64_t start, int64_t count) {
        if (stopped_) return false;
        try {
            const int64_t from = std::max(start, skip_), to = std::min(start + count, end_);
            done_ = std::max(done_, start + count);
            if (from >= to) return true;
            buffer_.resize(static_cast<size_t>(to - from));
            for (int64_t p = from; p < to; ++p) {
                const double scaled = std::round(samples[p - start] * GainAt(p));
                buffer_[static_cast<size_t>(p - from)] =
                    static_cast<int16_t>(std::clamp(scaled, -32768.0, 32767.0));
            }
            if (!handOver_.Hand(buffer_)) stopped_ = true;
        } catch (...) {
            error_ = std::current_exception();
            stopped_ = true;
        }
        return !stopped_;
    }

    // The utterance's wave is made: what did not stream is handed on, and the words not yet told
    // are told (a word the wave ended before, at its end).
    void Finish(const cst_wave* wave) {
        if (wave && wave->num_samples > done_)
            Samples(wave->samples + done_, done_, wave->num_samples - done_);
        if (stopped_) return;
        try {
            handOver_.TellRest();
        } catch (...) {
            error_ = std::current_exception();
            stopped_ = true;
        }
    }

    void Silence(int64_t count) {
        const std::vector<short> zeros(ChunkSamples, 0);
        Begin({}, {}, 0);
        for (int64_t at = 0; at < count && !stopped_; at += ChunkSamples)
            Samples(zeros.data(), at, std::min<int64_t>(ChunkSamples, count - at));
    }

    bool Stopped() const { return stopped_; }
    void Rethrow() const {
        if (error_) std::rethrow_exception(error_);
    }

  private:
    double GainAt(int64_t p) {
        while (step_ + 1 < gains_.size() && gains_[step_ + 1].sample <= p)
            ++step_;
        if (gains_.empty()) return gain_;
        const GainStep& step = gains_[step_];
        if (step_ == 0 || p >= step.sample + GainRampSamples) return gain_ * step.gain;
        const double before = gains_[step_ - 1].gain;
        return gain_ *
               (before + (step.gain - before) * static_cast<double>(p - step.sample) / GainRampSamples);
    }

    SampleHandOver handOver_;
    const double gain_; // the listener's volume
    std::vector<GainStep> gains_;
    std::vector<int16_t> buffer_;
    size_t step_ = 0;  // the gain step in force
    int64_t skip_ = 0; // samples of the utterance's wave left out at its start
    int64_t end_ = INT64_MAX; // and from this one on
    int64_t done_ = 0; // samples of the utterance's wave seen
    bool stopped_ = false;
    std::exception_ptr error_;
};

int StreamSamples(const cst_wave* wave, int start, int size, int, cst_audio_streaming_info* asi) {
    Output* output = static_cast<Output*>(asi->userdata);
    return output->Samples(wave->samples + start, start, size) ? CST_AUDIO_STREAM_CONT
                                                               : CST_AUDIO_STREAM_STOP;
}

int StopAtOnce(const cst_wave*, int, int, int, cst_audio_streaming_info*) {
    return CST_AUDIO_STREAM_STOP;
}

cst_audio_streaming_info*
NewStream(int (*callback)(const cst_wave*, int, int, int, cst_audio_streaming_info*), void* userdata) {
    cst_audio_streaming_info* asi = new_audio_streaming_info();
    asi->asc = callback;
    asi->min_buffsize = ChunkSamples;
    asi->userdata = userdata;
    return asi;
}

// Flite's clustergen vocoder draws the noise of its mixed excitation from rand(). While one
// exists, rand() draws from a state of its own, seeded afresh: an utterance always sounds the
// same, and the process' own sequence of rand() goes on untouched afterwards.
class OwnRandomState {
  public:
    OwnRandomState() : previous_(initstate(1, state_, sizeof state_)) {}
    ~OwnRandomState() { setstate(previous_); }
    OwnRandomState(const OwnRandomState&) = delete;
    OwnRandomState& operator=(const OwnRandomState&) = delete;

  private:
    char state_[256] = {};
    char* previous_;
};

// Flite's modules from the words to their times and f0, less the tagger that comes before.
const cst_synth_module Tagging[] = {
    {"textanalysis_func", default_textanalysis},
    {"pos_tagger_func", default_pos_tagger},
    {nullptr, nullptr},
};
const cst_synth_module Prosody[] = {
    {"phrasing_func", default_phrasing},
    {"lexical_insertion_func", default_lexical_insertion},
    {"pause_insertion_func", default_pause_insertion},
    {"intonation_func", cart_intonation},
    {"postlex_func", nullptr},
    {"duration_model_func", cart_duration},
    {"f0_model_func", nullptr},
    {nullptr, nullptr},
};
const cst_synth_module WaveSynthesis = {"wave_synth_func", nullptr};

// An utterance of Flite's with our tokens in its Token relation, each with its duration stretch,
// taken through to its segments' times and its f0 (for a diphone voice, the Target relation),
// with the markup's part of speech in place of the tagger's guess.
Utterance Prepare(cst_voice* voice, const std::vector<FliteToken>& tokens, double stretch) {
    Utterance utt(new_utterance(), delete_utterance);
    utt_init(utt.get(), voice);
    feat_set_float(utt->features, "duration_stretch", static_cast<float>(stretch));
    cst_relation* relation = utt_relation_create(utt.get(), "Token");
    for (size_t i = 0; i < tokens.size(); ++i) {
        cst_item* item = relation_append(relation, nullptr);
        item_set_string(item, "name", tokens[i].name.c_str());
        item_set_string(item, "whitespace", tokens[i].whitespace.c_str());
        item_set_string(item, "prepunctuation", tokens[i].prepunctuation.c_str());
        item_set_string(item, "punc", tokens[i].punctuation.c_str());
        item_set_int(item, "pathwend_token", static_cast<int>(i));
        // Flite's lexical insertion gives the token's first word these phones, the others none.
        if (!tokens[i].phones.empty()) item_set_string(item, "phones", tokens[i].phones.c_str());
        if (tokens[i].stretch != 1)
            item_set_float(item, "local_duration_stretch", static_cast<float>(tokens[i].stretch));
    }
    apply_synth_method(utt.get(), Tagging);
    // The lexicon keeps an entry for each part of speech where they differ ("n" noun, "v" verb).
    for (cst_item* word = utt_rel_head(utt.get(), "Word"); word; word = item_next(word)) {
        const FliteToken* token = TokenOf(item_parent(item_as(word, "Token")), tokens);
        if (token && token->part != SpeechPiece::Part::None)
            item_set_string(word, "pos", token->part == SpeechPiece::Part::Noun ? "n" : "v");
    }
    apply_synth_method(utt.get(), Prosody);
    return utt;
}

// Multiplies f0 values by the f0 factor of the token each belongs to (nullptr: none, as in a
// pause, which takes its neighbours'), each change spread over smooth values.
template <typename At> void ScaleF0(const std::vector<const FliteToken*>& owners, size_t smooth, At&& f0At) {
    const size_t n = owners.size();
    std::vector<double> factor(n, 0);
    double last = 0;
    for (size_t i = 0; i < n; ++i)
        factor[i] = last = owners[i] ? owners[i]->f0 : last;
    for (size_t i = n; i-- > 0;) // the pause before the first word
        if (factor[i] == 0) factor[i] = i + 1 < n && factor[i + 1] != 0 ? factor[i + 1] : 1;
    for (size_t i = 0; i < n; ++i) {
        double sum = 0;
        int count = 0;
        for (size_t k = i >= smooth / 2 ? i - smooth / 2 : 0; k < n && k <= i + smooth / 2; ++k, ++count)
            sum += factor[k];
        float& f0 = f0At(i);
        if (f0 > 0) f0 = static_cast<float>(f0 * sum / count);
    }
}

// A clustergen voice predicts the whole track of the utterance's parameters (and with them its
// segments' times) and hands it straight to its vocoder, which is stopped here at its first
// samples.
void PredictParameters(cst_utterance* utt) {
    feat_set(utt->features, "streaming_info", audio_streaming_info_val(NewStream(StopAtOnce, nullptr)));
    apply_synth_module(utt, &WaveSynthesis);
    feat_remove(utt->features, "streaming_info");
}

// Each word's frames of the predicted track take the word's f0; the track is smoothed and vocoded
// as Flite's own synthesis does, streaming into output.
void ClustergenWave(cst_utterance* utt, const std::vector<FliteToken>& tokens, Output& output) {
    cst_cg_db* db = val_cg_db(utt_feat_val(utt, "cg_db"));
    cst_track* track = val_track(utt_feat_val(utt, "param_track"));
    const cst_track* strengths =
        feat_present(utt->features, "str_track") ? val_track(utt_feat_val(utt, "str_track")) : nullptr;
    std::vector<const FliteToken*> owners;
    for (cst_item* frame = utt_rel_head(utt, "mcep");
         frame && owners.size() < static_cast<size_t>(track->num_frames); frame = item_next(frame))
        owners.push_back(TokenOf(
            path_to_item(frame,
                         "R:mcep_link.parent.R:segstate.parent.R:SylStructure.parent.parent.R:Token.parent"),
            tokens));
    ScaleF0(owners, F0SmoothFrames, [&](size_t i) -> float& { return track->frames[i][0]; });
    std::unique_ptr<cst_track, decltype(&delete_track)> smoothed(db->do_mlpg ? mlpg(track, db) : nullptr,
                                                                 delete_track);
    cst_audio_streaming_info* stream = NewStream(StreamSamples, &output);
    cst_wave* wave = mlsa_resynthesis(smoothed ? smoothed.get() : track, strengths, db, stream,
                                      get_param_int(utt->features, "mlsa_speed_param", 0));
    delete_audio_streaming_info(stream);
    output.Finish(wave);
    delete_wave(wave);
}

// The first sample of each token's first word that says anything, and the gain of each
// token's segments from where they start.
void PlanTimes(cst_utterance* utt, const std::vector<FliteToken>& tokens, int rate,
               std::vector<PlannedWord>& words, std::vector<GainStep>& gains) {
    const auto sampleAt = [&](const cst_item* segment) {
        const cst_item* before = item_prev(segment);
        return before ? std::llround(item_feat_float(before, "end") * rate) : 0LL;
    };
    const FliteToken* last = nullptr;
    for (cst_item* word = utt_rel_head(utt, "Word"); word; word = item_next(word)) {
        const FliteToken* token = TokenOf(item_parent(item_as(word, "Token")), tokens);
        const cst_item* first = path_to_item(word, "R:SylStructure.daughter1.daughter1.R:Segment");
        if (!token || token == last || !first) continue;
        last = token;
        words.push_back({sampleAt(first), token->begin, token->end});
    }
    for (cst_item* segment = utt_rel_head(utt, "Segment"); segment; segment = item_next(segment)) {
        const FliteToken* token =
            TokenOf(path_to_item(segment, "R:SylStructure.parent.parent.R:Token.parent"), tokens);
        if (token && (gains.empty() || gains.back().gain != token->gain))
            gains.push_back({gains.empty() ? 0 : sampleAt(segment), token->gain});
    }
}

// A diphone voice's f0 targets take the f0 of the word each falls in.
void ScaleTargets(cst_utterance* utt, const std::vector<FliteToken>& tokens) {
    std::vector<const FliteToken*> owners;
    std::vector<cst_item*> targets;
    const cst_item* segment = utt_rel_head(utt, "Segment");
    for (cst_item* t = utt_rel_head(utt, "Target"); t; t = item_next(t)) {
        const float at = item_feat_float(t, "pos");
        while (segment && item_feat_float(segment, "end") < at)
            segment = item_next(segment);
        owners.push_back(
            segment ? TokenOf(path_to_item(segment, "R:SylStructure.parent.parent.R:Token.parent"), tokens)
                    : nullptr);
        targets.push_back(t);
    }
    std::vector<float> f0(targets.size());
    for (size_t i = 0; i < targets.size(); ++i)
        f0[i] = item_feat_float(targets[i], "f0");
    ScaleF0(owners, 1, [&](size_t i) -> float& { return f0[i]; });
    for (size_t i = 0; i < targets.size(); ++i)
        item_set_float(targets[i], "f0", f0[i]);
}

// The sample where the last sound of the utterance ends, before its closing pause.
int64_t EndOfLastSound(cst_utterance* utt, int rate) {
    for (cst_item* s = relation_tail(utt_relation(utt, "Segment")); s; s = item_prev(s))
        if (std::string_view(item_feat_string(s, "name")) != "pau")
            return std::llround(item_feat_float(s, "end") * rate);
    return INT64_MAX;
}

// Says one utterance into output with a voice at a duration stretch; phones, when given, receives
// the utterance's phones instead and nothing is said. Next to a silence of the markup, the pause
// Flite makes at that side of the utterance is left out: the silence stands for it.
void SpeakLocked(cst_voice* voice, const FliteUtterance& utterance, double stretch, Output& output,
                 std::string* phones = nullptr, bool silenceBefore = false, bool silenceAfter = false) {
    OwnRandomState random;
    Utterance utt = Prepare(voice, utterance.tokens, stretch);
    if (phones) {
        for (cst_item* s = utt_rel_head(utt.get(), "Segment"); s; s = item_next(s))
            *phones += std::string(phones->empty() ? "" : " ") + item_feat_string(s, "name");
        return;
    }
    const int rate = get_param_int(voice->features, "sample_rate", 16000);
    const bool clustergen = feat_present(utt->features, "cg_db");
    if (clustergen)
        PredictParameters(utt.get());
    else
        ScaleTargets(utt.get(), utterance.tokens);
    std::vector<PlannedWord> words;
    std::vector<GainStep> gains;
    PlanTimes(utt.get(), utterance.tokens, rate, words, gains);
    const int64_t skip =
        (utterance.continuation || silenceBefore) && !words.empty() ? words.front().sample : 0;
    output.Begin(words, std::move(gains), skip, silenceAfter ? EndOfLastSound(utt.get(), rate) : INT64_MAX);
    if (clustergen) {
        ClustergenWave(utt.get(), utterance.tokens, output);
    } else {
        feat_set(utt->features, "streaming_info",
                 audio_streaming_info_val(NewStream(StreamSamples, &output)));
        apply_synth_module(utt.get(), &WaveSynthesis);
        output.Finish(utt_wave(utt.get()));
    }
}

// The tokens of each utterance that a lexicon entry matches made one token said by its phones:
// its name the letters of theirs in lower case (so that it is one word, never spelled), its text
// theirs, its prosody the first one's.
void SayByLexicon(std::vector<FliteUtterance>& utterances, const Lexicon& lexicon) {
    if (lexicon.Empty()) return;
    for (FliteUtterance& utterance : utterances) {
        std::vector<FliteToken>& tokens = utterance.tokens;
        std::string text;
        std::vector<size_t> owner; // of each byte of text, its token
        for (size_t i = 0; i < tokens.size(); ++i) {
            const std::string said =
                (i ? " " : "") + tokens[i].prepunctuation + tokens[i].name + tokens[i].punctuation;
            text += said;
            owner.insert(owner.end(), said.size(), i);
        }
        const std::vector<Lexicon::Match> matches = lexicon.Matches(text);
        for (size_t m = matches.size(); m-- > 0;) {
            const size_t first = owner[matches[m].from], last = owner[matches[m].to - 1];
            FliteToken& token = tokens[first];
            std::string name;
            for (size_t k = first; k <= last; ++k)
                for (char c : LowerAscii(tokens[k].name))
                    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) name += c;
            if (name.empty()) continue;
            std::string phones;
            for (std::string phone : IpaToCmu(matches[m].entry->ipa)) {
                // Flite's lexicon knows no secondary stress.
                if (phone.back() == '2') phone.back() = '0';
                phones += (phones.empty() ? "" : " ") + phone;
            }
            token.name = name;
            token.phones = phones;
            token.punctuation = tokens[last].punctuation;
            token.end = tokens[last].end;
            tokens.erase(tokens.begin() + long(first) + 1, tokens.begin() + long(last) + 1);
        }
    }
}

// The utterances Flite says for a text of SAPI 5 XML.
std::vector<FliteUtterance> UtterancesOf(std::u16string_view sapiXml) {
    std::vector<FliteUtterance> utterances = CutForFlite(sapiXml, SapiXmlToPieces(sapiXml));
    SayByLexicon(utterances, *SpokenLexicon());
    return utterances;
}

class FliteSynth final : public Synthesizer {
  public:
    std::string_view EngineName() const override { return "Flite"; }

    std::vector<SynthesizerVoice> Voices(bool) override {
        std::vector<SynthesizerVoice> voices;
        for (const KnownVoice& known : Known)
            voices.push_back({std::string(known.name), std::string(known.label)});
        return voices;
    }

    std::string VoiceProblem(std::string_view voice) override {
        std::lock_guard lock(FliteMutex());
        return VoiceLocked(voice) ? std::string() : ProblemOf(voice);
    }

    int SampleRate(std::string_view voice) override {
        std::lock_guard lock(FliteMutex());
        cst_voice* v = VoiceLocked(voice);
        return v ? get_param_int(v->features, "sample_rate", 0) : 0;
    }

    void Synthesize(std::u16string_view sapiXml, const VoiceParams& voice, const SampleSink& sink,
                    const WordSink* words) override {
        const std::vector<FliteUtterance> utterances = UtterancesOf(sapiXml);
        std::lock_guard lock(FliteMutex());
        cst_voice* v = VoiceLocked(voice.voice);
        if (!v) throw std::runtime_error(ProblemOf(voice.voice));
        const int rate = get_param_int(v->features, "sample_rate", 16000);
        Output output(sink, words, ClampedVolume(voice) / 100.0);
        const double stretch = static_cast<double>(DefaultRate) / ClampedRate(voice);
        const auto silenceAt = [&](size_t i) {
            return i < utterances.size() && utterances[i].tokens.empty();
        };
        for (size_t i = 0; i < utterances.size(); ++i) {
            if (utterances[i].tokens.empty())
                output.Silence(static_cast<int64_t>(utterances[i].silenceMs) * rate / 1000);
            else
                SpeakLocked(v, utterances[i], stretch, output, nullptr, i > 0 && silenceAt(i - 1),
                            silenceAt(i + 1));
            if (output.Stopped()) break;
        }
        output.Rethrow();
    }
};

} // namespace

Synthesizer& FliteSynthesizer() {
    static FliteSynth synth;
    return synth;
}

EngineRow FliteRow() {
    EngineRow row{"flite:", FliteSynthesizer, Known};
    row.spokenPhones = [](std::u16string_view sapiXml) { return PlainCmu(FliteSpokenPhones(sapiXml)); };
    row.lexiconPhones = PlainCmuOfIpa;
    return row;
}

std::string FliteSpokenPhones(std::u16string_view sapiXml, std::string_view voice) {
    const std::vector<FliteUtterance> utterances = UtterancesOf(sapiXml);
    std::lock_guard lock(FliteMutex());
    cst_voice* v = VoiceLocked(voice);
    if (!v) throw std::runtime_error(ProblemOf(voice));
    const SampleSink none = [](std::span<const int16_t>) { return true; };
    Output output(none, nullptr, 1);
    std::string phones;
    for (const FliteUtterance& utterance : utterances) {
        std::string said;
        if (!utterance.tokens.empty()) SpeakLocked(v, utterance, 1, output, &said);
        phones += std::string(phones.empty() || said.empty() ? "" : " ") + said;
    }
    return phones;
}

} // namespace pathwend
