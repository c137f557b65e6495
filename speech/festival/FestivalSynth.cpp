#include "speech/festival/FestivalSynth.h"

#include <festival.h>
#include <lexicon.h>
#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include "speech/Lexicon.h"
#include "speech/SapiMarkup.h"
#include "speech/TextShaping.h"
#include "speech/festival/HtsEngine.h"
#include "speech/festival/Stretches.h"

namespace pathwend {
namespace {

namespace fs = std::filesystem;

// The voices known by name: the most natural first, the voice of quoted speech beside the default
// narrator. The others installed follow it by name.
constexpr KnownVoice Known[] = {
    {"cmu_us_slt_arctic_hts", "English (America), female", "festvox-us-slt-hts", 5, 4, "female"},
};
constexpr std::string_view PreferredVoice = Known[0].name;
constexpr std::string_view PreferredVoicePackage = Known[0].package;

// Syllables of an emphasised word take this much longer than the voice would give them, and are
// said this many half tones higher (f0 x1.15, as Flite's voices say them).
constexpr double EmphasisStretch = 1.3;
constexpr double EmphasisHalfTones = 2.42;
// The raised voice of an emphasised word is faded in and out over this long at its ends.
constexpr double EmphasisFadeSeconds = 0.015;
// An utterance of up to this many sounds is made in one piece; one of more has its first phrase
// made alone, so that its first sound is not kept waiting for the rest: making the voice's
// parameters and samples takes about 2.5 ms a sound on a busy core, a quarter of a second for the
// longest utterance made in one piece.
constexpr size_t WholeUtteranceSounds = 100;
// The pause the voice makes at a comma, kept where a sentence was cut.
constexpr double ClausePauseSeconds = 0.15;
// Samples handed to the sink at a time: a cancelled text stops after one of these.
constexpr double BlockSeconds = 0.05;
// Cells of Festival's Lisp heap, all of which it touches when it starts. The voice and its
// lexicon need about half a million; Festival's own default of ten million costs 300 MB and two
// seconds.
constexpr int HeapCells = 2000000;

// ---------------------------------------------------------------------------------------------
// What is installed, judged by its files alone: Festival is never started for it.

struct VoiceFiles {
    std::string name;
    fs::path htsVoice;
};

std::vector<VoiceFiles> InstalledVoiceFiles(const FestivalPlaces& places) {
    std::vector<VoiceFiles> voices;
    std::error_code error;
    for (const fs::directory_entry& language : fs::directory_iterator(places.voices, error)) {
        std::error_code inner;
        for (const fs::directory_entry& dir : fs::directory_iterator(language.path(), inner)) {
            const std::string name = dir.path().filename().string();
            const bool plain = std::all_of(name.begin(), name.end(), [](unsigned char c) {
                return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
            });
            if (!plain || !name.ends_with("_hts") ||
                !fs::is_regular_file(dir.path() / "festvox" / (name + ".scm")))
                continue;
            const fs::path model = dir.path() / "hts" / (name + ".htsvoice");
            if (fs::is_regular_file(model)) voices.push_back({name, model});
        }
    }
    std::sort(voices.begin(), voices.end(), [](const VoiceFiles& a, const VoiceFiles& b) {
        return std::pair(a.name != PreferredVoice, a.name) < std::pair(b.name != PreferredVoice, b.name);
    });
    voices.erase(std::unique(voices.begin(), voices.end(),
                             [](const VoiceFiles& a, const VoiceFiles& b) { return a.name == b.name; }),
                 voices.end());
    return voices;
}

// The package that brings Festival's own data when a file of it is missing; else empty.
std::string MissingFestivalPackage(const FestivalPlaces& places) {
    const fs::path library = places.library;
    if (!fs::is_regular_file(library / "init.scm") || !fs::is_regular_file(library / "hts.scm"))
        return "festival";
    if (!fs::is_regular_file(library / "dicts" / "cmu" / "cmudict-0.4.out")) return "festlex-cmu";
    if (!fs::is_regular_file(library / "dicts" / "wsj.wp39.poslexR")) return "festlex-poslex";
    return {};
}

std::string ProblemOf(const FestivalPlaces& places, std::string_view voice) {
    const std::string name(voice.empty() ? PreferredVoice : voice);
    const std::string festival = MissingFestivalPackage(places);
    // The voice's package brings the whole of Festival with it: one install mends all.
    if (!festival.empty())
        return "The voice " + name + " needs the package " + std::string(PreferredVoicePackage) +
               " (it brings " + festival + " and the rest of Festival).";
    for (const VoiceFiles& v : InstalledVoiceFiles(places))
        if (v.name == name) return {};
    if (name == PreferredVoice)
        return "The voice " + name + " needs the package " + std::string(PreferredVoicePackage) + ".";
    return "Festival has no HTS voice " + name + " here; its voices come in packages such as " +
           std::string(PreferredVoicePackage) + ".";
}

// What a listener reads for a voice: an HTS voice we do not know is at least English.
std::string LabelOf(std::string_view voice) {
    for (const KnownVoice& known : Known)
        if (known.name == voice) return std::string(known.label);
    return "English";
}

int SampleRateOf(const fs::path& htsVoice) {
    std::ifstream in(htsVoice);
    std::string line;
    for (int i = 0; i < 16 && std::getline(in, line); ++i)
        if (line.starts_with("SAMPLING_FREQUENCY:")) return std::atoi(line.c_str() + 19);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Festival's thread and what it hands back.

struct Output {
    std::string phones; // of a job that asks for phones only
    std::vector<int16_t> samples;
    std::vector<SpokenWord> words; // samples counted from the text's start
};

struct Job {
    std::vector<Stretch> stretches;
    std::string voice;
    bool phonesOnly = false; // the segments' names, no sound
    // Guarded by the worker's mutex.
    std::deque<Output> outputs;
    bool done = false;
    bool cancelled = false;
    std::exception_ptr error;
};

// The text quoted as a Lisp string.
std::string LispString(const std::string& text) {
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

// The steps of Festival's Text utterance type up to its waveform, in three parts so that we can
// choose the lexicon's entries and mark the accents in between; then the HTS labels of the sounds
// from first to last (their indices), of the whole utterance or a part of it.
constexpr const char* Definitions = R"((begin
  (define (pathwend_tokens utt)
    (Initialize utt) (Text utt) (Token_POS utt) (Token utt) (POS utt) utt)
  (define (pathwend_words utt)
    (Phrasify utt) (Word utt) (Pauses utt) (Intonation utt) utt)
  (define (pathwend_sounds utt)
    (PostLex utt) (Duration utt) (Int_Targets utt)
    (set! pathwend_totals (list (length (utt.relation.items utt 'Syllable)) (length (utt.relation.items utt 'Word))
                                (length (utt.relation_tree utt 'Phrase))))
    utt)
  (define (pathwend_labels utt first last)
    (let ((segments (utt.relation.items utt 'Segment)) (labels nil) (i 0))
      (while (<= i last)
        (if (>= i first) (set! labels (cons (hts_feats_output_string (car segments)) labels)))
        (set! segments (cdr segments))
        (set! i (+ i 1)))
      (set! pathwend_label_list (reverse labels))))))";

// The HTS voices' labels give every sound the utterance's numbers of syllables, words and
// phrases, which hts.scm counts again for each sound: the time of a long clause's labels grows
// with its square, and dwarfs the rest of the front end. Loaded after each voice (whose hts.scm
// defines them), these take the numbers pathwend_labels counts once.
constexpr const char* UtteranceTotals = R"((begin
  (define (total_syls s) (car pathwend_totals))
  (define (total_words w) (cadr pathwend_totals))
  (define (total_phrases s) (car (cddr pathwend_totals)))))";

class FestivalWorker {
  public:
    static FestivalWorker& Instance() {
        static FestivalWorker worker;
        return worker;
    }

    ~FestivalWorker() {
        {
            std::lock_guard lock(mutex_);
            quit_ = true;
        }
        jobsChanged_.notify_all();
        if (thread_.joinable()) thread_.join();
    }

    void Run(const std::shared_ptr<Job>& job) {
        {
            std::lock_guard lock(mutex_);
            jobs_.push_back(job);
            if (!thread_.joinable()) thread_ = std::thread([this] { Loop(); });
        }
        jobsChanged_.notify_all();
    }

    // The next output of job; false when the job is done (its error, if any, is then set).
    bool Next(Job& job, Output& output) {
        std::unique_lock lock(mutex_);
        outputsChanged_.wait(lock, [&] { return job.done || !job.outputs.empty(); });
        if (job.outputs.empty()) return false;
        output = std::move(job.outputs.front());
        job.outputs.pop_front();
        return true;
    }

    void Cancel(Job& job) {
        std::lock_guard lock(mutex_);
        job.cancelled = true;
    }

  private:
    FestivalWorker() = default;

    void Loop() {
        for (;;) {
            std::shared_ptr<Job> job;
            {
                std::unique_lock lock(mutex_);
                jobsChanged_.wait(lock, [&] { return quit_ || !jobs_.empty(); });
                if (quit_) {
                    for (const std::shared_ptr<Job>& left : jobs_)
                        left->done = true;
                    outputsChanged_.notify_all();
                    return;
                }
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            std::exception_ptr error;
            try {
                Speak(*job);
            } catch (...) {
                error = std::current_exception();
            }
            GiveBack();
            {
                std::lock_guard lock(mutex_);
                job->error = error;
                job->done = true;
            }
            outputsChanged_.notify_all();
        }
    }

    bool Cancelled(const Job& job) {
        std::lock_guard lock(mutex_);
        return job.cancelled || quit_;
    }

    void Eval(const std::string& command) {
        if (!festival_eval_command(command.c_str()))
            throw std::runtime_error("The Festival speech engine failed at " + command.substr(0, 60));
    }

    // Festival is started once, on this thread; a failed start is the answer to every job.
    void Start() {
        if (!startFailure_.empty()) throw std::runtime_error(startFailure_);
        if (started_) return;
        started_ = true;
        festival_initialize(1, HeapCells);
        if (!festival_eval_command(Definitions)) {
            startFailure_ = "The Festival speech engine could not start";
            throw std::runtime_error(startFailure_);
        }
    }

    // Festival frees its utterances and the strings of its Lisp only when it collects its
    // garbage, which its large heap makes rare: left alone, what many minutes of texts leave
    // piles up first. And the voice's working memory for a piece of speech, some 4 KB a frame in
    // many small blocks, stays with this thread's part of the C heap once freed, kept from being
    // trimmed by what was allocated after it: the longest piece said so far would set the
    // program's size for good. So after each text the garbage is collected and the free memory
    // given back to the system, some 7 ms of this thread's time.
    void GiveBack() {
        if (!started_ || !startFailure_.empty()) return;
        festival_eval_command("(gc)");
        malloc_trim(0);
    }

    HtsEngine& SelectVoice(const std::string& voice) {
        if (voice != voice_) {
            voice_.clear();
            Eval("(voice_" + voice + ")");
            Eval(UtteranceTotals);
            Eval("(set! pathwend_voice_file (cadr (assoc_string \"-m\" hts_engine_params)))");
            const std::string file = get_c_string(siod_get_lval("pathwend_voice_file", "no HTS voice file"));
            auto& engine = engines_[voice];
            if (!engine) engine = std::make_unique<HtsEngine>(file);
            voice_ = voice;
        }
        return *engines_[voice_];
    }

    void Speak(Job& job) {
        Start();
        HtsEngine& engine = SelectVoice(job.voice);
        int64_t position = 0;
        for (const Stretch& stretch : job.stretches) {
            if (Cancelled(job)) return;
            if (!stretch.text.empty()) {
                SpeakStretch(stretch, engine, job, position);
                continue;
            }
            Output silence;
            silence.samples.assign(static_cast<size_t>(stretch.silenceSamples), 0);
            position += stretch.silenceSamples;
            Emit(job, std::move(silence));
        }
    }

    void Emit(Job& job, Output&& output) {
        {
            std::lock_guard lock(mutex_);
            job.outputs.push_back(std::move(output));
        }
        outputsChanged_.notify_all();
    }

    // Says one stretch, in one piece or two (see there), each piece's samples and words counted
    // from position on, which it advances.
    void SpeakStretch(const Stretch& stretch, HtsEngine& engine, Job& job, int64_t& position);
    // The words of the utterance's tokens that a lexicon entry matches said by its phones: the
    // first word takes a name of ours that the voice's lexicon holds with them, the others go.
    void SayByLexicon(EST_Utterance& utt, const Lexicon& lexicon);
    // The name of ours for phones (CMU's, blank-separated) in the current voice's lexicon, which
    // is told of it the first time.
    std::string LexiconName(const std::string& phones);

    std::mutex mutex_;
    std::condition_variable jobsChanged_, outputsChanged_;
    std::deque<std::shared_ptr<Job>> jobs_;
    bool quit_ = false;
    std::thread thread_;
    // Only Festival's thread touches these.
    bool started_ = false;
    std::string startFailure_;
    std::string voice_;
    std::map<std::string, std::unique_ptr<HtsEngine>> engines_;
    std::map<std::string, std::string> lexiconNames_; // of a voice and phones, our name for them
};

// The item of the relation that holds it in the Token relation's tree above it.
EST_Item* TokenOf(EST_Item* word) {
    EST_Item* inToken = word->as_relation("Token");
    return inToken ? parent(inToken) : nullptr;
}

EST_Item* WordOfSegment(EST_Item* segment) {
    EST_Item* inSyllable = segment->as_relation("SylStructure");
    EST_Item* syllable = inSyllable ? parent(inSyllable) : nullptr;
    EST_Item* word = syllable ? parent(syllable) : nullptr;
    return word ? word->as_relation("Word") : nullptr;
}

void Accent(EST_Utterance& utt, EST_Item* word) {
    if (!utt.relation_present("Intonation") || !utt.relation_present("IntEvent")) return;
    EST_Item* inSyllables = word->as_relation("SylStructure");
    for (EST_Item* syllable = inSyllables ? daughter1(inSyllables) : nullptr; syllable;
         syllable = inext(syllable)) {
        if (syllable->I("stress", 0) != 1) continue;
        EST_Item* accent = syllable->as_relation("Intonation");
        if (!accent) accent = utt.relation("Intonation")->append(syllable);
        if (daughter1(accent)) continue;
        EST_Item* event = utt.relation("IntEvent")->append();
        event->set_name("H*");
        accent->append_daughter(event);
    }
}

// The HTS voice gives no word an f0 of its own: the phrase is made again with the same lengths,
// higher, and each emphasised sound is taken from that, faded in and out at the word's ends.
template <class Emphasised>
void RaiseEmphasis(HtsEngine& engine, const std::vector<std::string>& labels, const Stretch& stretch,
                   HtsEngine::Result& voiced, Emphasised emphasised) {
    const HtsEngine::Result raised =
        engine.Synthesize(labels, voiced.frames, stretch.speed, stretch.halfTones + EmphasisHalfTones);
    if (raised.samples.size() != voiced.samples.size()) return;
    const size_t period = static_cast<size_t>(engine.FramePeriod());
    std::vector<double> weight(voiced.samples.size(), 0);
    for (size_t i = 0, at = 0; i < voiced.frames.size(); at += voiced.frames[i] * period, ++i)
        if (emphasised(i))
            std::fill(weight.begin() + static_cast<std::ptrdiff_t>(std::min(at, weight.size())),
                      weight.begin() + static_cast<std::ptrdiff_t>(
                                           std::min(at + voiced.frames[i] * period, weight.size())),
                      1.0);
    // Each change of weight spread over the fade, so that the join never clicks.
    const size_t fade = static_cast<size_t>(std::max(1.0, EmphasisFadeSeconds * engine.SampleRate()));
    std::vector<double> smooth(weight.size());
    double sum = 0;
    for (size_t k = 0; k < weight.size() + fade / 2; ++k) {
        if (k < weight.size()) sum += weight[k];
        if (k >= fade) sum -= weight[k - fade];
        if (k >= fade / 2) smooth[k - fade / 2] = sum / double(fade);
    }
    for (size_t k = 0; k < voiced.samples.size(); ++k)
        voiced.samples[k] += smooth[k] * (raised.samples[k] - voiced.samples[k]);
}

std::string FestivalWorker::LexiconName(const std::string& phones) {
    const std::string key = voice_ + "\n" + phones;
    if (auto it = lexiconNames_.find(key); it != lexiconNames_.end()) return it->second;
    // Letters only, which no word of the book's has: Festival takes it as one word.
    std::string name = "pathwendlex";
    for (size_t n = lexiconNames_.size() + 1; n > 0; n /= 26)
        name += static_cast<char>('a' + n % 26);
    LISP syllables = lex_syllabify_phstress(read_from_lstring(strintern(("(" + phones + ")").c_str())));
    Eval("(lex.add.entry '(\"" + name + "\" nil " + std::string(siod_sprint(syllables)) + "))");
    lexiconNames_[key] = name;
    return name;
}

void FestivalWorker::SayByLexicon(EST_Utterance& utt, const Lexicon& lexicon) {
    if (lexicon.Empty()) return;
    std::string text;
    std::vector<EST_Item*> owner; // of each byte of text, its token
    for (EST_Item* token = utt.relation("Token")->head(); token; token = inext(token)) {
        const std::string said =
            std::string(text.empty() ? "" : " ") + static_cast<const char*>(token->S("prepunctuation", "")) +
            static_cast<const char*>(token->name()) + static_cast<const char*>(token->S("punc", ""));
        text += said;
        owner.insert(owner.end(), said.size(), token);
    }
    for (const Lexicon::Match& match : lexicon.Matches(text)) {
        std::vector<EST_Item*> words;
        for (EST_Item* token = owner[match.from];; token = inext(token)) {
            for (EST_Item* word = daughter1(token); word; word = inext(word))
                if (EST_Item* inWords = word->as_relation("Word")) words.push_back(inWords);
            if (token == owner[match.to - 1]) break;
        }
        if (words.empty()) continue;
        std::string phones;
        for (const std::string& phone : IpaToCmu(match.entry->ipa))
            phones += (phones.empty() ? "" : " ") + phone;
        words.front()->set_name(LexiconName(phones).c_str());
        for (size_t k = 1; k < words.size(); ++k)
            words[k]->unref_all();
    }
}

void FestivalWorker::SpeakStretch(const Stretch& stretch, HtsEngine& engine, Job& job, int64_t& position) {
    auto* utt = new EST_Utterance; // Lisp owns it from here on, through pathwend_utt
    utt->f.set("type", "Text");
    utt->f.set("iform", LispString(stretch.text).c_str());
    setvar(rintern("pathwend_utt"), siod(utt), NIL);
    struct Release {
        ~Release() { setvar(rintern("pathwend_utt"), NIL, NIL); }
    } release;
    Eval("(pathwend_tokens pathwend_utt)");
    SayByLexicon(*utt, *SpokenLexicon());

    // Each token's bytes of the stretch: Festival keeps its name, without the blanks and the
    // punctuation around it, in order.
    std::map<EST_Item*, std::pair<size_t, size_t>> tokens;
    size_t cursor = 0;
    for (EST_Item* token = utt->relation("Token")->head(); token; token = inext(token)) {
        const std::string name(static_cast<const char*>(token->name()));
        if (name.empty()) continue;
        const size_t at = stretch.text.find(name, cursor);
        if (at == std::string::npos) continue;
        tokens[token] = {at, at + name.size()};
        cursor = at + name.size();
    }
    const auto marksOf = [&](EST_Item* word) {
        uint8_t marks = 0;
        if (auto it = tokens.find(TokenOf(word)); it != tokens.end())
            for (size_t i = it->second.first; i < it->second.second; ++i)
                marks |= stretch.marks[i];
        return marks;
    };
    for (EST_Item* word = utt->relation("Word")->head(); word; word = inext(word)) {
        const uint8_t marks = marksOf(word);
        if (marks & (SaidAsNoun | SaidAsVerb)) word->set("hg_pos", marks & SaidAsNoun ? "n" : "v");
    }
    Eval("(pathwend_words pathwend_utt)");
    for (EST_Item* word = utt->relation("Word")->head(); word; word = inext(word))
        if (marksOf(word) & Emphasised) Accent(*utt, word);
    Eval("(pathwend_sounds pathwend_utt)");
    std::vector<EST_Item*> segments;
    for (EST_Item* segment = utt->relation("Segment")->head(); segment; segment = inext(segment))
        segments.push_back(segment);
    if (job.phonesOnly) {
        Output output;
        for (EST_Item* segment : segments)
            output.phones +=
                (output.phones.empty() ? "" : " ") + std::string(static_cast<const char*>(segment->name()));
        Emit(job, std::move(output));
        return;
    }
    if (segments.empty()) return;

    // The HTS engine smooths the voice's parameters over all it is given at once, and gives
    // them their natural spread (their global variance) over that whole: a phrase made alone
    // comes out less clear than within its sentence, as a speech recogniser hears plainly. So
    // an utterance is made in one piece, as Festival's own programs make it. Only a long one,
    // whose making would keep its first sound waiting, has its first phrase made alone, heard
    // while the rest is made in one piece. Each label carries its context, so the pause
    // between the two ends the one and starts the other, and is said once.
    const auto isPause = [&](size_t i) { return segments[i]->name() == "pau"; };
    std::vector<size_t> cuts = {0};
    // The pause that ends the first phrase, neither the first sound nor the last.
    const size_t firstPause = FirstClauseCut(0, segments.size(), WholeUtteranceSounds, 1, 2,
                                             [&](size_t k) { return isPause(k + 1); });
    if (firstPause < segments.size()) cuts.push_back(firstPause);
    cuts.push_back(segments.size() - 1);
    const int period = engine.FramePeriod();
    std::set<EST_Item*> told;
    for (size_t phrase = 0; phrase + 1 < cuts.size(); ++phrase) {
        if (Cancelled(job)) return;
        const size_t first = cuts[phrase], last = cuts[phrase + 1], count = last - first + 1;
        if (last == first) continue;
        Eval("(pathwend_labels pathwend_utt " + std::to_string(first) + " " + std::to_string(last) + ")");
        std::vector<std::string> phraseLabels;
        for (LISP l = siod_get_lval("pathwend_label_list", nullptr); l != NIL; l = cdr(l))
            phraseLabels.emplace_back(get_c_string(car(l)));
        if (phraseLabels.size() != count)
            throw std::runtime_error(
                "The Festival speech engine gave labels that do not match the utterance");
        HtsEngine::Result voiced = engine.Synthesize(phraseLabels, {}, stretch.speed, stretch.halfTones);
        if (voiced.frames.size() != count)
            throw std::runtime_error("The Festival speech engine lost track of an utterance's sounds");
        std::vector<int> frames = voiced.frames;
        bool emphasis = false;
        for (size_t i = first; i <= last; ++i) {
            EST_Item* word = WordOfSegment(segments[i]);
            if (!word || !(marksOf(word) & Emphasised)) continue;
            // Emphasised words again, longer, everything else as the voice first said it.
            frames[i - first] = static_cast<int>(std::lround(frames[i - first] * EmphasisStretch));
            emphasis = true;
        }
        if (emphasis) voiced = engine.Synthesize(phraseLabels, frames, stretch.speed, stretch.halfTones);
        if (voiced.frames.size() != count)
            throw std::runtime_error("The Festival speech engine lost track of an utterance's sounds");
        if (emphasis)
            RaiseEmphasis(engine, phraseLabels, stretch, voiced, [&](size_t i) {
                EST_Item* word = WordOfSegment(segments[first + i]);
                return word && (marksOf(word) & Emphasised);
            });

        // The pause before the first sound is left out (a text starts with its first word, a
        // stretch follows the last one's pause, a phrase the pause that ended the one before);
        // the pause after the last sound is the voice's own after a sentence, a short one where
        // a sentence was cut, none where a silence of the markup stands for it.
        const int64_t total = static_cast<int64_t>(voiced.samples.size());
        const int64_t begin =
            isPause(first) ? std::min<int64_t>(int64_t(voiced.frames[0]) * period, total) : 0;
        int64_t end = total;
        if (phrase + 2 == cuts.size() && isPause(last) && (stretch.silenceFollows || !stretch.endsSentence)) {
            const int64_t lastSound = std::max(begin, total - int64_t(voiced.frames.back()) * period);
            const int64_t keep =
                stretch.silenceFollows ? 0 : std::lround(ClausePauseSeconds * engine.SampleRate());
            end = std::min(total, lastSound + keep);
        }
        Output output;
        output.samples.reserve(static_cast<size_t>(end - begin));
        for (int64_t i = begin; i < end; ++i)
            output.samples.push_back(static_cast<int16_t>(std::clamp<double>(
                std::round(voiced.samples[static_cast<size_t>(i)] * stretch.gain), -32768, 32767)));

        // A word for each token, where its first sound starts.
        int64_t frame = 0;
        for (size_t i = first; i <= last; frame += voiced.frames[i - first], ++i) {
            EST_Item* word = WordOfSegment(segments[i]);
            EST_Item* token = word ? TokenOf(word) : nullptr;
            auto range = tokens.find(token);
            if (range == tokens.end() || !told.insert(token).second) continue;
            const auto [from, to] = range->second;
            SpokenWord spoken;
            spoken.begin = stretch.sources[from];
            spoken.end = std::max<size_t>(spoken.begin, stretch.sources[to - 1]) + 1;
            spoken.sample = position + std::clamp<int64_t>(frame * period - begin, 0, end - begin);
            output.words.push_back(spoken);
        }
        position += static_cast<int64_t>(output.samples.size());
        Emit(job, std::move(output));
    }
}

// ---------------------------------------------------------------------------------------------

class FestivalSynth final : public Synthesizer {
  public:
    explicit FestivalSynth(FestivalPlaces places) : places_(std::move(places)) {}

    std::string_view EngineName() const override { return "Festival"; }

    std::vector<SynthesizerVoice> Voices(bool) override {
        std::vector<SynthesizerVoice> voices;
        if (!MissingFestivalPackage(places_).empty()) return voices;
        for (const VoiceFiles& v : InstalledVoiceFiles(places_))
            voices.push_back({v.name, LabelOf(v.name)});
        return voices;
    }

    std::string VoiceProblem(std::string_view voice) override { return ProblemOf(places_, voice); }

    int SampleRate(std::string_view voice) override {
        if (!ProblemOf(places_, voice).empty()) return 0;
        const std::string name(voice.empty() ? PreferredVoice : voice);
        for (const VoiceFiles& v : InstalledVoiceFiles(places_))
            if (v.name == name) return SampleRateOf(v.htsVoice);
        return 0;
    }

    void Synthesize(std::u16string_view sapiXml, const VoiceParams& voice, const SampleSink& sink,
                    const WordSink* words) override {
        const int rate = SampleRate(voice.voice);
        const std::shared_ptr<Job> job = NewJob(sapiXml, voice, rate);
        FestivalWorker& worker = FestivalWorker::Instance();
        worker.Run(job);
        const size_t block = static_cast<size_t>(std::max(1.0, BlockSeconds * rate));
        SampleHandOver handOver(sink, words);
        try {
            for (Output output; worker.Next(*job, output);) {
                for (const SpokenWord& word : output.words)
                    handOver.Expect(word);
                for (size_t at = 0; at < output.samples.size(); at += block)
                    if (!handOver.Hand(std::span<const int16_t>(output.samples)
                                           .subspan(at, std::min(block, output.samples.size() - at)))) {
                        worker.Cancel(*job);
                        return;
                    }
                handOver.TellRest();
            }
        } catch (...) {
            worker.Cancel(*job);
            throw;
        }
        if (job->error) std::rethrow_exception(job->error);
    }

    // A job for Festival's thread; throws when the voice cannot speak.
    std::shared_ptr<Job> NewJob(std::u16string_view sapiXml, const VoiceParams& voice, int rate) {
        const std::string problem = VoiceProblem(voice.voice);
        if (!problem.empty()) throw std::runtime_error(problem);
        auto job = std::make_shared<Job>();
        job->voice = voice.voice.empty() ? std::string(PreferredVoice) : voice.voice;
        job->stretches = CutIntoStretches(SapiXmlToPieces(sapiXml), voice, rate);
        return job;
    }

  private:
    const FestivalPlaces places_;
};

} // namespace

void StartFestival(std::string_view voice) {
    if (!ProblemOf(FestivalPlaces{}, voice).empty()) return;
    auto job = std::make_shared<Job>();
    job->voice = voice.empty() ? std::string(PreferredVoice) : std::string(voice);
    FestivalWorker::Instance().Run(job);
}

namespace {
FestivalSynth& Installed() {
    static FestivalSynth synth{FestivalPlaces{}};
    return synth;
}
} // namespace

Synthesizer& FestivalSynthesizer() {
    return Installed();
}

std::string FestivalPhones(std::u16string_view sapiXml, const VoiceParams& voice) {
    const std::shared_ptr<Job> job = Installed().NewJob(sapiXml, voice, Installed().SampleRate(voice.voice));
    job->phonesOnly = true;
    FestivalWorker& worker = FestivalWorker::Instance();
    worker.Run(job);
    std::string phones;
    for (Output output; worker.Next(*job, output);)
        if (!output.phones.empty()) phones += (phones.empty() ? "" : " | ") + output.phones;
    if (job->error) std::rethrow_exception(job->error);
    return phones;
}

EngineRow FestivalRow() {
    EngineRow row{"festival:", FestivalSynthesizer, Known, StartFestival};
    row.spokenPhones = [](std::u16string_view sapiXml) { return PlainCmu(FestivalPhones(sapiXml)); };
    row.lexiconPhones = PlainCmuOfIpa;
    return row;
}

std::unique_ptr<Synthesizer> NewFestivalSynthesizer(FestivalPlaces places) {
    return std::make_unique<FestivalSynth>(std::move(places));
}

} // namespace pathwend
