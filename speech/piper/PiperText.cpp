/*
 * Turns SAPI markup into sentences of phoneme ids for a Piper voice, and reads the voice's JSON
 * configuration that maps phonemes to those ids. CutForPiper joins the pieces of the markup into
 * ASCII runs that end at a silence. RunCutter has the phonemizer split each run into clauses,
 * matches their IPA words to the words of the text and lets parts of speech and the lexicon
 * replace some of them. SentenceBuilder then writes ids and length factors side by side and
 * appends each closed sentence to the shared output. Every byte of a run remembers where it came
 * from, which lets a word report its place in the original markup.
 */
#include "speech/piper/PiperText.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <stdexcept>

#include "speech/Lexicon.h"
#include "speech/SapiMarkup.h"
#include "speech/TextShaping.h"

namespace pathwend {

// Both kinds of failure leave as std::runtime_error. The JSON library's exceptions do not derive
// from that class, so they need a handler of their own; the errors thrown inside the try are
// caught by the second handler and get its prefix.
PiperConfig ReadPiperConfig(std::string_view json) {
    try {
        const nlohmann::json j = nlohmann::json::parse(json);
        PiperConfig config;
        if (j.value("phoneme_type", std::string("espeak")) != "espeak")
            throw std::runtime_error("the voice takes phonemes of another kind than espeak-ng's");
        config.sampleRate = j.at("audio").at("sample_rate").get<int>();
        if (config.sampleRate < 8000 || config.sampleRate > 96000)
            throw std::runtime_error("its sample rate is wrong");
        config.espeakVoice = j.at("espeak").at("voice").get<std::string>();
        // The inference block and each key in it are optional: what is absent keeps the default
        // PiperConfig starts with. A key of the wrong type still throws.
        if (j.contains("inference")) {
            const nlohmann::json& inference = j.at("inference");
            config.noiseScale = inference.value("noise_scale", config.noiseScale);
            config.lengthScale = inference.value("length_scale", config.lengthScale);
            config.noiseW = inference.value("noise_w", config.noiseW);
        }
        config.speakers = j.value("num_speakers", 1);
        for (const auto& [phoneme, ids] : j.at("phoneme_id_map").items())
            config.ids[phoneme] = ids.get<std::vector<int64_t>>();
        // SentenceBuilder takes ids.at("_").front(), ids.at("^") and ids.at("$") without checking,
        // so a map that lacks one of them, or has it with an empty list, must be refused here.
        for (const char* needed : {"_", "^", "$", " "})
            if (!config.ids.count(needed) || config.ids[needed].empty())
                throw std::runtime_error(std::string("its phoneme map lacks \"") + needed + "\"");
        return config;
    } catch (const nlohmann::json::exception& e) {
        throw std::runtime_error(std::string("The voice's configuration cannot be read: ") + e.what());
    } catch (const std::runtime_error& e) {
        throw std::runtime_error(std::string("The voice's configuration is not a Piper voice's: ") +
                                 e.what());
    }
}

namespace {

// A run of text between two silences, in ASCII, each byte with the SAPI code unit and the piece
// it comes from.
struct Run {
    // The three members run in parallel, one entry per byte of text; whatever appends to one must
    // append to all.
    std::string text;
    std::vector<uint32_t> sources;
    std::vector<size_t> pieces;
};

struct TextWord {
    size_t from = 0, to = 0; // bytes of the run
    size_t piece = 0;        // the piece it starts in
};

bool IsPunctuation(char c) {
    return std::string_view(".,;:!?\"'()[]{}-").find(c) != std::string_view::npos;
}

// Punctuation is stripped at the ends and kept inside. In "Well-known," with its quotes, 13 bytes
// long, the word is bytes 1 to 11: the quotes and the comma go, the hyphen stays.
std::vector<TextWord> WordsOf(const Run& run) {
    std::vector<TextWord> words;
    for (size_t at = 0; at < run.text.size();) {
        if (run.text[at] == ' ') {
            ++at;
            continue;
        }
        size_t end = at;
        while (end < run.text.size() && run.text[end] != ' ')
            ++end;
        // The word without the punctuation around it; none when it is all punctuation.
        size_t from = at, to = end;
        while (from < to && IsPunctuation(run.text[from]))
            ++from;
        while (to > from && IsPunctuation(run.text[to - 1]))
            --to;
        // A word that runs over a piece boundary belongs to the piece of its first kept byte, and
        // so takes that piece's volume, pitch, rate and part of speech as a whole.
        if (from < to) words.push_back({from, to, run.pieces[from]});
        at = end;
    }
    return words;
}

std::vector<std::string> IpaWords(std::string_view ipa) {
    std::vector<std::string> words;
    std::string word;
    for (char c : ipa) {
        if (c == ' ' || c == '\n' || c == '\t') {
            if (!word.empty()) words.push_back(std::move(word));
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

// The clauses are flattened, so the size of the result is the number of IPA words the text is said
// with, whatever its punctuation.
std::vector<std::string> PhonemizedWords(Phonemizer phonemizer, std::string_view text,
                                         std::string_view voice) {
    std::vector<std::string> words;
    for (const PhonemeClause& clause : phonemizer(text, voice))
        for (std::string& w : IpaWords(clause.ipa))
            words.push_back(std::move(w));
    return words;
}

// Builds the sentences: ids with their length factors and the words' first ids.
class SentenceBuilder {
  public:
    SentenceBuilder(const PiperConfig& config, std::vector<PiperSentence>& out)
        : config_(config), out_(out) {}

    bool Empty() const { return current_.ids.empty(); }
    size_t Ids() const { return current_.ids.size(); }

    // Opening comes first so that firstId counts the start ids and their pad. With a single id for
    // "^", the first word of a sentence has firstId 2. The firstId passed in is overwritten.
    void Word(const PiperWord& word) {
        Open();
        current_.words.push_back(word);
        current_.words.back().firstId = current_.ids.size();
    }
    // The phonemes of text (UTF-8), each id of each followed by the pad, at a length factor.
    void Phonemes(std::string_view text, float factor) {
        Open();
        for (size_t at = 0; at < text.size();) {
            const size_t start = at;
            NextCodePoint(text, at);
            const auto it = config_.ids.find(std::string(text.substr(start, at - start)));
            // A code point the voice has no id for is dropped together with its pad. With one id
            // each, "a b" gives a _ space _ b _, six ids; if b were unknown it would give four.
            if (it == config_.ids.end()) continue;
            for (int64_t id : it->second)
                Push(id, factor);
            Push(config_.ids.at("_").front(), factor);
        }
    }
    // Does nothing when no ids are held, so callers may close twice or at the end of a run without
    // making an empty sentence. That matters because an entry without ids stands for a silence.
    void Close(bool pauseAfter = true) {
        if (current_.ids.empty()) return;
        for (int64_t id : config_.ids.at("$"))
            Push(id, 1);
        current_.pauseAfter = pauseAfter;
        out_.push_back(std::move(current_));
        current_ = {};
    }

  private:
    void Open() {
        if (!current_.ids.empty()) return;
        for (int64_t id : config_.ids.at("^"))
            Push(id, 1);
        Push(config_.ids.at("_").front(), 1);
    }
    // The one place ids are added, which keeps lengthFactors exactly as long as ids.
    void Push(int64_t id, float factor) {
        current_.ids.push_back(id);
        current_.lengthFactors.push_back(factor);
    }

    const PiperConfig& config_;
    std::vector<PiperSentence>& out_;
    PiperSentence current_;
};

class RunCutter {
  public:
    // An empty lexicon is stored as null, so a later test of the pointer is enough. The pieces,
    // the configuration and the output are held by reference and must outlive the cutter.
    RunCutter(const std::vector<SpeechPiece>& pieces, const PiperConfig& config, Phonemizer phonemizer,
              const Lexicon* lexicon, std::vector<PiperSentence>& out)
        : pieces_(pieces), config_(config), phonemizer_(phonemizer),
          lexicon_(lexicon && !lexicon->Empty() ? lexicon : nullptr), builder_(config, out) {}

    // firstSentence is shared by all runs of a text and is cleared once a sentence has been made
    // or a run is finished, so at most one early cut happens per text.
    void Cut(const Run& run, bool& firstSentence) {
        const std::vector<TextWord> words = WordsOf(run);
        const std::vector<PhonemeClause> clauses = phonemizer_(run.text, config_.espeakVoice);
        size_t nextWord = 0;
        for (size_t c = 0; c < clauses.size(); ++c) {
            const PhonemeClause& clause = clauses[c];
            size_t wordsEnd = nextWord;
            // A word belongs to the clause in which it begins. nextWord carries on from clause to
            // clause, so no word is given to two of them.
            while (wordsEnd < words.size() && words[wordsEnd].from < clause.end)
                ++wordsEnd;
            std::vector<std::string> ipa = IpaWords(clause.ipa);
            const std::vector<size_t> owners = Owners(run, words, nextWord, wordsEnd, ipa);
            // A first sentence that is long says its first clause alone.
            const bool cutAfter = firstSentence && !clause.sentenceEnd && builder_.Ids() == 0 &&
                                  SentenceIds(clauses, c) > LongFirstSentenceIds;
            size_t owner = SIZE_MAX;
            // The factor stays until the next owned word changes it. The space before a word is
            // therefore written with the factor of the word before it, and an IPA word without an
            // owner keeps the last one.
            float factor = 1;
            for (size_t k = 0; k < ipa.size(); ++k) {
                // Bytes are at least as many as code points, and a code point of one id takes two
                // places with its pad, so twice the bytes is a high estimate; the 4 leaves room
                // for the space and the end. A single IPA word beyond the limit is not split.
                if (builder_.Ids() + 2 * ipa[k].size() + 4 > MaxSentenceIds) builder_.Close();
                if (k > 0) builder_.Phonemes(" ", factor);
                // When one word of the text is said as several IPA words, such as a number, it is
                // announced once, at the first of them.
                if (owners[k] != owner && owners[k] != SIZE_MAX) {
                    owner = owners[k];
                    const TextWord& w = words[owner];
                    const SpeechPiece& piece = pieces_[w.piece];
                    // The end is one past the source of the word's last byte, so it excludes the
                    // punctuation after it. Word fills in the 0.
                    builder_.Word({run.sources[w.from], run.sources[w.to - 1] + 1, 0,
                                   piece.volume * (piece.emphasis ? PiperEmphasisGain : 1.0), piece.pitch});
                    // A word said higher is made longer by its pitch here and its sound shortened
                    // again by as much, which raises it.
                    factor = static_cast<float>((piece.emphasis ? PiperEmphasisStretch : 1.0) * piece.pitch /
                                                piece.rate);
                }
                builder_.Phonemes(ipa[k], factor);
            }
            // A terminator is spoken as a phoneme of its own, and the model makes the pause from
            // it. Inside a sentence it is stretched; at the sentence's end it is not, as the pause
            // after the sentence follows. Without a terminator a plain space keeps the next
            // clause's first word apart.
            if (clause.terminator) {
                const float pause = clause.sentenceEnd ? factor : factor * float(PiperClausePauseStretch);
                builder_.Phonemes(std::string(1, clause.terminator), pause);
                if (!clause.sentenceEnd) builder_.Phonemes(" ", pause);
            } else if (!ipa.empty()) {
                builder_.Phonemes(" ", factor);
            }
            nextWord = wordsEnd;
            if (clause.sentenceEnd || cutAfter) {
                if (!builder_.Empty()) firstSentence = false;
                // A clause cut off early gets no pause after it, because its sentence goes on in
                // the next entry.
                builder_.Close(!cutAfter);
            }
        }
        // The end of a run ends its sentence even without a full stop, and leaves the builder
        // empty for the next run.
        builder_.Close();
        firstSentence = false;
    }

  private:
    // The ids the sentence that clause c opens will have, about.
    static size_t SentenceIds(const std::vector<PhonemeClause>& clauses, size_t c) {
        // Uses the same estimate as the limit per IPA word in Cut, here over whole clauses up to
        // the first that ends a sentence.
        size_t ids = 0;
        for (; c < clauses.size(); ++c) {
            ids += 2 * clauses[c].ipa.size() + 4;
            if (clauses[c].sentenceEnd) break;
        }
        return ids;
    }

    // For each IPA word of a clause, the word of the text [from, end) it says; a word of a part of
    // speech gets the phonemes of that part in ipa.
    std::vector<size_t> Owners(const Run& run, const std::vector<TextWord>& words, size_t from, size_t end,
                               std::vector<std::string>& ipa) const {
        // SIZE_MAX marks an IPA word that no word of the text owns. Until the last loop owners
        // count from the clause's first word, not from the run's.
        std::vector<size_t> owners(ipa.size(), SIZE_MAX);
        const size_t count = end - from;
        if (count == 0 || ipa.empty()) return owners;
        std::vector<size_t> firsts(count); // of each word, its first IPA word
        // Equal counts are taken as one to one, which spares phonemizing each word again.
        if (count == ipa.size()) {
            for (size_t i = 0; i < count; ++i)
                firsts[i] = i;
        } else {
            std::vector<size_t> alone(count);
            size_t sum = 0;
            for (size_t i = 0; i < count; ++i) {
                const TextWord& w = words[from + i];
                sum += alone[i] =
                    PhonemizedWords(phonemizer_, run.text.substr(w.from, w.to - w.from), config_.espeakVoice)
                        .size();
            }
            for (size_t i = 0, at = 0; i < count; ++i) {
                // If the words said alone add up to the clause's IPA words, their counts give the
                // places: counts 1 and 3 start at 0 and 1. Otherwise the IPA words are shared out
                // evenly: 3 words over 5 start at 0, 1 and 3. Two words merged into one both start
                // at 0, and the second owns it.
                firsts[i] = sum == ipa.size() ? at : i * ipa.size() / count;
                at += alone[i];
            }
        }
        for (size_t i = 0; i < count; ++i) {
            const size_t last = i + 1 < count ? firsts[i + 1] : ipa.size();
            for (size_t k = firsts[i]; k < last && k < ipa.size(); ++k)
                owners[k] = i;
        }
        // The parts of speech, from the last word back so that the places stay right.
        for (size_t i = count; i-- > 0;) {
            const TextWord& w = words[from + i];
            const SpeechPiece::Part part = pieces_[w.piece].part;
            const size_t first = firsts[i], last = i + 1 < count ? firsts[i + 1] : ipa.size();
            if (part == SpeechPiece::Part::None || first >= last || last > ipa.size()) continue;
            // The word is phonemized after "the" for a noun and "to" for another part, so that the
            // context picks the pronunciation, and the helper's own IPA word is then removed. If
            // the two come back merged into one, the helper cannot be taken off and the clause's
            // phonemes stay.
            std::vector<std::string> said = PhonemizedWords(
                phonemizer_,
                (part == SpeechPiece::Part::Noun ? "the " : "to ") + run.text.substr(w.from, w.to - w.from),
                config_.espeakVoice);
            if (said.size() < 2) continue;
            said.erase(said.begin());
            ipa.erase(ipa.begin() + long(first), ipa.begin() + long(last));
            ipa.insert(ipa.begin() + long(first), said.begin(), said.end());
            owners.erase(owners.begin() + long(first), owners.begin() + long(last));
            owners.insert(owners.begin() + long(first), said.size(), i);
        }
        // Comes after the parts of speech, so an entry of the lexicon wins over them.
        if (lexicon_) SayByLexicon(run, words, from, end, ipa, owners);
        for (size_t& o : owners)
            if (o != SIZE_MAX) o += from;
        return owners;
    }

    // The words of the lexicon among [from, end) get its phones, from the last match back so that
    // the places stay right; owners (counted from from) follow.
    void SayByLexicon(const Run& run, const std::vector<TextWord>& words, size_t from, size_t end,
                      std::vector<std::string>& ipa, std::vector<size_t>& owners) const {
        // The matches are those of the whole run, so their offsets compare directly with the
        // words'; a match with no word in this clause is passed over.
        const std::vector<Lexicon::Match> matches = lexicon_->Matches(run.text);
        for (size_t m = matches.size(); m-- > 0;) {
            size_t first = SIZE_MAX, last = 0; // the words of the clause inside the match
            for (size_t i = from; i < end; ++i)
                if (words[i].from >= matches[m].from && words[i].to <= matches[m].to) {
                    first = std::min(first, i - from);
                    last = i - from;
                }
            if (first == SIZE_MAX) continue;
            // Where the words' phonemes are now: the first IPA word owned by the first word, up to
            // the first one owned by a word after the last.
            const auto begin = std::find(owners.begin(), owners.end(), first);
            if (begin == owners.end()) continue;
            auto stop = begin;
            // Unowned IPA words in between are taken along. For words 1 to 2 and owners 0 1 2 2 3,
            // the stretch is places 1 to 3; an entry of one IPA word leaves owners 0 1 3.
            while (stop != owners.end() && (*stop == SIZE_MAX || (*stop >= first && *stop <= last)))
                ++stop;
            const size_t at = static_cast<size_t>(begin - owners.begin());
            const size_t count = static_cast<size_t>(stop - begin);
            const std::vector<std::string> said = IpaWords(PiperIpa(matches[m].entry->ipa));
            ipa.erase(ipa.begin() + long(at), ipa.begin() + long(at + count));
            ipa.insert(ipa.begin() + long(at), said.begin(), said.end());
            owners.erase(owners.begin() + long(at), owners.begin() + long(at + count));
            // All the new phones go to the match's first word, so a phrase of the lexicon is
            // announced as one word, with the first word's place and settings.
            owners.insert(owners.begin() + long(at), said.size(), first);
        }
    }

    const std::vector<SpeechPiece>& pieces_;
    const PiperConfig& config_;
    Phonemizer phonemizer_;
    const Lexicon* lexicon_;
    // Each Cut leaves it empty. CutForPiper relies on that when it puts a silence straight into
    // the output between two runs.
    SentenceBuilder builder_;
};

} // namespace

std::string PiperIpa(std::string_view ipa) {
    // The few IPA letters espeak-ng writes otherwise, which the voices have no id of.
    return RewriteIpa(ipa, "ˈ", "ˌ", [](std::string_view symbol) -> std::string_view {
        // The results are literals or the symbol itself, so the returned view never points at a
        // temporary. The "g" and "ɡ" below are different characters, the ASCII letter and the IPA
        // one.
        if (symbol == "ɝ" || symbol == "ɝː") return "ɜː";
        if (symbol == "g") return "ɡ";
        if (symbol == "r") return "ɹ";
        return symbol;
    });
}

// Runs the same cutting as real speech with a made-up map, so the answer includes what parts of
// speech and the lexicon change.
std::string PiperSpokenPhonemes(std::u16string_view sapi, Phonemizer phonemizer, const Lexicon* lexicon) {
    // A map of every phoneme the text and the lexicon can give to an id of its own, read back.
    PiperConfig config;
    std::vector<std::string> phonemes;
    const auto add = [&](std::string_view ipa) {
        for (size_t at = 0; at < ipa.size();) {
            const size_t start = at;
            NextCodePoint(ipa, at);
            const std::string p(ipa.substr(start, at - start));
            if (config.ids.count(p)) continue;
            config.ids[p] = {static_cast<int64_t>(phonemes.size())};
            phonemes.push_back(p);
        }
    };
    // Must come first: it gives the pad, start and end the ids 0, 1 and 2, which the id > 2 test
    // at the end leaves out. The space gets 3 and stays in the result.
    add("_^$ ");
    std::string plain;
    // The markup is phonemized here along with the text. That can add phonemes to the map that are
    // never said, which does no harm to what is read back.
    for (char16_t c : sapi)
        plain += c < 0x80 ? static_cast<char>(c) : ' ';
    if (phonemizer)
        for (const PhonemeClause& clause : phonemizer(plain, config.espeakVoice))
            add(clause.ipa);
    if (lexicon)
        for (const LexiconEntry& entry : lexicon->Entries())
            add(PiperIpa(entry.ipa));
    std::string said;
    for (const PiperSentence& sentence : CutForPiper(sapi, config, phonemizer, lexicon))
        for (int64_t id : sentence.ids)
            if (id > 2) said += phonemes[static_cast<size_t>(id)];
    return said;
}

// Pieces with text are joined into one run, so a change of volume or pitch within a sentence does
// not break it. A null phonemizer throws before anything is cut.
std::vector<PiperSentence> CutForPiper(std::u16string_view sapi, const PiperConfig& config,
                                       Phonemizer phonemizer, const Lexicon* lexicon) {
    if (!phonemizer)
        throw std::runtime_error("Piper's voices need espeak-ng to read the text, and it is missing.");
    const std::vector<SpeechPiece> pieces = SapiXmlToPieces(sapi);
    std::vector<PiperSentence> out;
    RunCutter cutter(pieces, config, phonemizer, lexicon, out);
    bool firstSentence = true;
    Run run;
    const auto flush = [&] {
        // A run of nothing but spaces is dropped, so it neither makes a sentence nor uses up
        // firstSentence.
        if (run.text.find_first_not_of(' ') != std::string::npos) cutter.Cut(run, firstSentence);
        run = {};
    };
    for (size_t p = 0; p < pieces.size(); ++p) {
        const SpeechPiece& piece = pieces[p];
        // A piece without text ends the run even when its silence is 0. The flush must come before
        // the silence is added, or the silence would precede the words it follows.
        if (piece.text.empty()) {
            flush();
            if (piece.silenceMs > 0) out.push_back({{}, {}, {}, piece.silenceMs});
            continue;
        }
        for (size_t at = 0; at < piece.text.size();) {
            const size_t start = at;
            // One code point may become several ASCII characters; each of them gets the source of
            // the code point's first byte, so a word's place still refers to the markup.
            const std::string_view ascii = PlainAscii(NextCodePoint(piece.text, at));
            for (char c : ascii) {
                run.text += c;
                run.sources.push_back(piece.sources[start]);
                run.pieces.push_back(p);
            }
        }
    }
    flush();
    return out;
}

} // namespace pathwend
