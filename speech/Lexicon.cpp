/*
 * Turns pronunciation markup into entries, finds their graphemes in running text and rewrites
 * their IPA for speech engines. Lexicon::Read runs a PlsReader over a document, which tests a
 * lexeme's transcription with ReadIpa before keeping it; Index then builds the sorted keys that
 * Find and Matches scan. Add appends entries and indexes again, so the order of adding decides
 * which entry wins. SpokenLexicon loads one lexicon for the process on first use, behind a mutex
 * shared with UseSpokenLexicon, and hands out shared pointers to it. IpaToCmu and RewriteIpa work
 * on the phones ReadIpa yields, so the way it joins letters settles which symbols they must know.
 */
#include "speech/Lexicon.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <optional>

#include "platform/DataPaths.h"
#include "platform/ProfileFile.h"
#include "platform/WholeFile.h"
#include "speech/TextShaping.h"

namespace pathwend {
namespace {

// ---------------------------------------------------------------------------------------------
// IPA

// The IPA letters an entry may hold, vowels first.
constexpr std::u32string_view IpaVowels = U"aɑæɐʌəɚɝɜɛeɪᵻiɨoɔɒʊuɵyʏøœɯɤ";
// Both the IPA letter ɡ and the keyboard's g are listed, since transcriptions use either; CmuTable
// has a row for each of them too.
constexpr std::u32string_view IpaConsonants = U"bcdðfɡghɦjklɫmɱnɲŋprɹɾɻsʃtθvwʍxχzʒʔçʎʁɣβ";
constexpr char32_t Primary = U'ˈ', Secondary = U'ˌ';
// These follow the letter they modify, except the tie, which stands between two letters. ReadIpa
// therefore looks ahead from a letter to find them.
constexpr char32_t Long = U'ː', HalfLong = U'ˑ', Syllabic = U'\u0329', Tie = U'\u0361';
// Other marks that change nothing the engines can say: the syllable break, nasal and
// non-syllabic diacritics.
constexpr std::u32string_view IgnoredMarks = U".\u0303\u032F";

bool Has(std::u32string_view set, char32_t c) {
    return set.find(c) != std::u32string_view::npos;
}

// Packs the code point's bits six at a time behind the lead byte: ɪ is U+026A, so 0xC0 | 9 gives
// C9 and 0x80 | 0x2A gives AA.
std::string Utf8(char32_t c) {
    std::string s;
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (c >> 18));
        s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
}

// NextCodePoint moves the position on itself, which is why the loop has no step of its own.
std::u32string CodePoints(std::string_view text) {
    std::u32string out;
    for (size_t at = 0; at < text.size();)
        out.push_back(NextCodePoint(text, at));
    return out;
}

bool IsBlank(char32_t c) {
    return c == U' ' || c == U'\t' || c == U'\n' || c == U'\r';
}

// Whether two letters make one sound: a diphthong's glide, an affricate.
bool Joins(char32_t first, char32_t second) {
    // Only these pairs are joined, and CmuTable has a row for each of them; two vowels side by
    // side otherwise stay two phones, each with a stress of its own.
    if (second == U'ɪ') return first == U'a' || first == U'e' || first == U'ɔ' || first == U'o';
    if (second == U'ʊ') return first == U'a' || first == U'o' || first == U'ə';
    if (second == U'ʃ') return first == U't';
    if (second == U'ʒ') return first == U'd';
    return false;
}

// The first character of ipa that is no IPA the engines read; 0 when there is none.
char32_t ForeignCharacter(std::string_view ipa) {
    for (char32_t c : CodePoints(ipa))
        if (!Has(IpaVowels, c) && !Has(IpaConsonants, c) && c != Primary && c != Secondary && c != Long &&
            c != HalfLong && c != Syllabic && c != Tie && !Has(IgnoredMarks, c) && !IsBlank(c))
            return c;
    return 0;
}

// ---------------------------------------------------------------------------------------------
// PLS

std::string DecodeEntities(std::string_view text) {
    static constexpr std::pair<std::string_view, char> Entities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    std::string out;
    // One pass, going on after what was decoded, so that text is never decoded twice: "&amp;lt;"
    // becomes "&lt;" and not "<". An entity outside the table stays as written.
    for (size_t i = 0; i < text.size();) {
        bool decoded = false;
        for (const auto& [entity, c] : Entities)
            if (text.substr(i, entity.size()) == entity) {
                out += c;
                i += entity.size();
                decoded = true;
                break;
            }
        if (!decoded) out += text[i++];
    }
    return out;
}

// Blanks at the ends left out, runs of blanks inside made one.
std::string FoldBlanks(std::string_view text) {
    std::string out;
    bool blank = false;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            // A blank is only remembered here and written before the next character, so blanks at
            // the front are dropped (out is still empty) and those at the end never get written: "
            // New \n York " becomes "New York".
            blank = !out.empty();
            continue;
        }
        if (blank) out += ' ';
        blank = false;
        out += c;
    }
    return out;
}

// Whether the start tag holds attribute name, and its value (entities decoded) in value.
bool Attribute(std::string_view tag, std::string_view name, std::string& value) {
    // A hit counts only when a blank stands before the name and '=' follows it, blanks allowed;
    // otherwise the search goes on one byte further. So "x-alphabet=" is passed over when
    // "alphabet" is asked for.
    for (size_t at = tag.find(name); at != std::string_view::npos; at = tag.find(name, at + 1)) {
        const bool startsWord = at > 0 && (tag[at - 1] == ' ' || tag[at - 1] == '\t' || tag[at - 1] == '\n' ||
                                           tag[at - 1] == '\r');
        size_t i = at + name.size();
        while (i < tag.size() && (tag[i] == ' ' || tag[i] == '\t' || tag[i] == '\n' || tag[i] == '\r'))
            ++i;
        if (!startsWord || i >= tag.size() || tag[i] != '=') continue;
        ++i;
        while (i < tag.size() && (tag[i] == ' ' || tag[i] == '\t' || tag[i] == '\n' || tag[i] == '\r'))
            ++i;
        // A value must be quoted, and it ends at the same kind of quote it began with, so the
        // other kind may stand inside it. On failure, value keeps what it held.
        if (i >= tag.size() || (tag[i] != '"' && tag[i] != '\'')) return false;
        const size_t close = tag.find(tag[i], i + 1);
        if (close == std::string_view::npos) return false;
        value = DecodeEntities(tag.substr(i + 1, close - i - 1));
        return true;
    }
    return false;
}

// The local name of a tag's element ("lexeme" of "<pls:lexeme ...>"), and whether it closes.
std::string_view ElementName(std::string_view tag, bool& closing) {
    // The tag is handed over with its '<', so the name begins at 1, or at 2 after a '/'.
    size_t i = 1;
    closing = i < tag.size() && tag[i] == '/';
    if (closing) ++i;
    size_t end = i;
    while (end < tag.size() && tag[end] != ' ' && tag[end] != '>' && tag[end] != '/' && tag[end] != '\t' &&
           tag[end] != '\n' && tag[end] != '\r')
        ++end;
    std::string_view name = tag.substr(i, end - i);
    const size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// Reads a document in one pass, keeping its place in a few flags: sawRoot_ once the root is
// accepted, lexeme_ inside a lexeme, inText_ inside a grapheme or phoneme. An instance serves for
// one Read, which moves the entries out. It holds only a view of the document, which must outlive
// it; the name is copied, as entries and reports are built from it.
class PlsReader {
  public:
    PlsReader(std::string_view pls, std::string_view name, std::vector<std::string>* problems)
        : pls_(pls), name_(name), problems_(problems) {}

    std::vector<LexiconEntry> Read() {
        size_t at = 0;
        while (at < pls_.size()) {
            const size_t open = pls_.find('<', at);
            if (open == std::string_view::npos) break;
            // Text is appended and not assigned because a comment can split it: "to<!-- x -->mato"
            // arrives in two parts and is read as "tomato".
            if (inText_) text_ += pls_.substr(at, open - at);
            // Tested before "<!" below, since a comment begins with that too but may hold a '>'
            // that does not end it.
            if (pls_.substr(open, 4) == "<!--") {
                at = Skip(open, "-->");
                continue;
            }
            if (pls_.substr(open, 2) == "<?" || pls_.substr(open, 2) == "<!") {
                at = Skip(open, pls_[open + 1] == '?' ? "?>" : ">");
                continue;
            }
            const size_t close = pls_.find('>', open);
            if (close == std::string_view::npos) {
                // Without a '>' there is no telling where the markup goes on, so reading stops
                // here; the lexemes already finished are kept.
                Problem(LineOf(open), "a tag is not closed");
                break;
            }
            // False means a wrong root or alphabet. The result is then empty, and Tag has already
            // reported why.
            if (!Tag(pls_.substr(open, close - open + 1), LineOf(open))) return {};
            at = close + 1;
        }
        if (!sawRoot_) {
            Problem(1, "it is no pronunciation lexicon (no <lexicon> element)");
            return {};
        }
        // An entry is stored only by EndLexeme, so one cut off by the end of the document is
        // reported and never reaches entries_.
        if (lexeme_) Problem(lexemeLine_, "the lexeme is not closed; left out");
        return std::move(entries_);
    }

  private:
    // The offset just after end, or the document's size when end is missing, which makes Read's
    // loop finish.
    size_t Skip(size_t from, std::string_view end) {
        const size_t at = pls_.find(end, from);
        return at == std::string_view::npos ? pls_.size() : at + end.size();
    }

    // Counts newlines on from where the last call stopped, so the whole document is counted once.
    // Offsets must therefore be asked for in rising order; an earlier one would get the line of
    // the furthest offset so far.
    int LineOf(size_t offset) {
        for (; counted_ < offset && counted_ < pls_.size(); ++counted_)
            if (pls_[counted_] == '\n') ++line_;
        return line_;
    }

    void Problem(int line, const std::string& what) {
        if (problems_) problems_->push_back(name_ + ":" + std::to_string(line) + ": " + what);
    }

    // Reads one tag; false when the document is not one to read further.
    bool Tag(std::string_view tag, int line) {
        // Expects the tag with both its angle brackets: ElementName skips the first byte, and the
        // '/' of an empty element is looked for just before the last.
        bool closing = false;
        const std::string_view element = ElementName(tag, closing);
        const bool empty = tag.size() >= 2 && tag[tag.size() - 2] == '/';
        if (!sawRoot_) {
            if (closing || element != "lexicon") {
                Problem(line, "it is no pronunciation lexicon (its first element is not <lexicon>)");
                return false;
            }
            sawRoot_ = true;
            std::string alphabet;
            // The root has to name the alphabet, and exactly as "ipa", because every phoneme that
            // names none of its own is taken to be in it.
            if (!Attribute(tag, "alphabet", alphabet) || alphabet != "ipa") {
                Problem(line, "its alphabet is not \"ipa\"; the lexicon is left out");
                return false;
            }
            return true;
        }
        if (element == "lexeme") {
            if (closing) {
                EndLexeme();
            } else if (!empty) {
                // A new lexeme ends one left open, which is then checked and stored like any other
                // before its state is cleared for the new one.
                if (lexeme_) EndLexeme();
                lexeme_ = true;
                lexemeLine_ = line;
                entry_ = {};
                phonemeSeen_ = false;
                bad_.clear();
            }
            return true;
        }
        // Other elements in a lexeme are passed over, and so are graphemes and phonemes outside
        // one. Their text is not collected, as inText_ is set only below.
        if (!lexeme_ || (element != "grapheme" && element != "phoneme")) return true;
        if (!closing) {
            // An empty element has no closing tag to come, so setting inText_ for it would collect
            // the text that follows. An empty <phoneme/> thus does not count as the first phoneme
            // either.
            if (empty) return true;
            inText_ = true;
            text_.clear();
            if (element == "phoneme") {
                std::string alphabet;
                if (Attribute(tag, "alphabet", alphabet) && alphabet != "ipa")
                    bad_ = "its phoneme is not in IPA";
            }
            return true;
        }
        inText_ = false;
        // Entities are decoded only now, after the tags were told apart, so a "&lt;" in a grapheme
        // cannot be taken for the start of a tag.
        const std::string text = FoldBlanks(DecodeEntities(text_));
        if (element == "grapheme") {
            if (!text.empty()) entry_.graphemes.push_back(text);
        } else if (!phonemeSeen_) {
            // Set even when the text is blank: the first phoneme with a closing tag decides, and a
            // later one does not stand in for it.
            phonemeSeen_ = true;
            entry_.ipa = text;
        }
        return true;
    }

    // Checks the finished lexeme and stores or reports it. Each check runs only while bad_ is
    // empty, so one report gives the first reason, and the later checks can count on a non-empty
    // transcription of known characters.
    void EndLexeme() {
        lexeme_ = false;
        inText_ = false;
        if (bad_.empty() && entry_.graphemes.empty()) bad_ = "it has no grapheme";
        if (bad_.empty() && entry_.ipa.empty()) bad_ = "it has no phoneme";
        if (bad_.empty())
            if (const char32_t c = ForeignCharacter(entry_.ipa))
                bad_ = "its phoneme holds \"" + Utf8(c) + "\", which is no IPA letter or mark read here";
        if (bad_.empty()) {
            // ReadIpa silently passes over characters it does not know, which is why
            // ForeignCharacter is asked first. A vowel is needed as the carrier of stress; a
            // syllabic consonant such as "n̩" counts as one.
            const std::vector<IpaPhone> phones = ReadIpa(entry_.ipa);
            if (std::none_of(phones.begin(), phones.end(), [](const IpaPhone& p) { return p.vowel; }))
                bad_ = "its phoneme has no vowel";
        }
        if (!bad_.empty()) {
            Problem(lexemeLine_, "the lexeme is left out: " + bad_);
            return;
        }
        // The line is that of the lexeme's start tag, the same one its problems are reported with.
        entry_.source = name_ + ":" + std::to_string(lexemeLine_);
        entries_.push_back(std::move(entry_));
    }

    std::string_view pls_;
    std::string name_;
    std::vector<std::string>* problems_;
    std::vector<LexiconEntry> entries_;
    // How far LineOf has counted newlines; line_ is the line at that offset.
    size_t counted_ = 0;
    int line_ = 1;
    bool sawRoot_ = false;
    bool lexeme_ = false;
    int lexemeLine_ = 0;
    LexiconEntry entry_;
    bool phonemeSeen_ = false;
    // Why the current lexeme must be left out; empty while nothing is wrong with it.
    std::string bad_;
    bool inText_ = false;
    // The raw text of the open grapheme or phoneme, its entities not yet decoded.
    std::string text_;
};

// ---------------------------------------------------------------------------------------------
// Matching

bool IsWordByte(unsigned char c) {
    // Bytes from 0x80 up belong to multi-byte UTF-8 characters. Counting them as word bytes keeps
    // "café" one word, so that "caf" does not match inside it.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c >= 0x80;
}

bool IsBlankByte(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Index and Find must fold alike, or Find would miss keys that are there. MatchAt relies on the
// result too: it compares the key as it stands and folds only the text.
std::string FoldForMatching(std::string_view grapheme) {
    return LowerAscii(FoldBlanks(grapheme));
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The end of key matched at text[at], or npos.
size_t MatchAt(std::string_view text, size_t at, std::string_view key) {
    size_t i = at;
    for (char k : key) {
        // One blank of the key takes in one or more of the text: "new york" matches "New \n York"
        // from 0 and gives 10. No blank at all is a mismatch.
        if (k == ' ') {
            if (i >= text.size() || !IsBlankByte(text[i])) return std::string_view::npos;
            while (i < text.size() && IsBlankByte(text[i]))
                ++i;
            continue;
        }
        if (i >= text.size() || Lower(text[i]) != k) return std::string_view::npos;
        ++i;
    }
    return i;
}

// An apostrophe parts words only when no word byte stands before it: the t of "don't" starts no
// word, but the t of "'tis" does.
bool StartsWord(std::string_view text, size_t at) {
    if (at == 0) return true;
    const unsigned char before = static_cast<unsigned char>(text[at - 1]);
    if (IsWordByte(before)) return false;
    // The letters after the apostrophe of "don't" are no word of their own.
    return !(before == '\'' && at >= 2 && IsWordByte(static_cast<unsigned char>(text[at - 2])));
}

// The counterpart for the end: "cat" does not end in "cat's", where a letter follows the
// apostrophe, but "cats" does in "cats' ", where none does.
bool EndsWord(std::string_view text, size_t end) {
    if (end >= text.size()) return true;
    if (IsWordByte(static_cast<unsigned char>(text[end]))) return false;
    return !(text[end] == '\'' && end + 1 < text.size() &&
             IsWordByte(static_cast<unsigned char>(text[end + 1])));
}

} // namespace

// Walks the code points once, making a phone of each base letter and what belongs to it. A stress
// mark is held until the next vowel, since IPA writes it before the syllable: in "ˈstɑː" the s and
// t stay at 0 and ɑː gets 1.
std::vector<IpaPhone> ReadIpa(std::string_view ipa) {
    const std::u32string s = CodePoints(ipa);
    std::vector<IpaPhone> phones;
    int stress = 0;
    bool wordStart = true;
    for (size_t i = 0; i < s.size(); ++i) {
        const char32_t c = s[i];
        if (IsBlank(c)) {
            wordStart = true;
            continue;
        }
        if (c == Primary || c == Secondary) {
            stress = c == Primary ? 1 : 2;
            continue;
        }
        const bool vowel = Has(IpaVowels, c);
        if (!vowel && !Has(IpaConsonants, c)) continue; // marks, handled with their letter
        IpaPhone phone;
        phone.symbol = Utf8(c);
        phone.vowel = vowel;
        phone.wordStart = wordStart;
        wordStart = false;
        size_t next = i + 1;
        // The tie is stepped over and not put in the symbol, so affricates written with and
        // without it both give "tʃ". If the letters do not join, i has not moved, and the tie is
        // skipped as a mark on the next round.
        if (next < s.size() && s[next] == Tie) ++next;
        if (next < s.size() && Joins(c, s[next])) {
            phone.symbol += Utf8(s[next]);
            i = next;
        }
        // Each mark taken in moves i on, so the outer loop resumes after the last. Half-long is
        // written as long, which spares the tables that look symbols up a second spelling.
        for (; i + 1 < s.size() && (s[i + 1] == Long || s[i + 1] == HalfLong || s[i + 1] == Syllabic); ++i) {
            if (s[i + 1] == Syllabic) phone.vowel = true;
            phone.symbol += Utf8(s[i + 1] == HalfLong ? Long : s[i + 1]);
        }
        if (phone.vowel) {
            phone.stress = stress;
            stress = 0;
        }
        phones.push_back(std::move(phone));
    }
    return phones;
}

Lexicon Lexicon::Read(std::string_view pls, std::string_view name, std::vector<std::string>* problems) {
    Lexicon lexicon;
    lexicon.entries_ = PlsReader(pls, name, problems).Read();
    lexicon.Index();
    return lexicon;
}

// Appending gives later's entries the higher indices, which is what makes them win in Index's
// order.
void Lexicon::Add(const Lexicon& later) {
    entries_.insert(entries_.end(), later.entries_.begin(), later.entries_.end());
    Index();
}

// Rebuilds the keys from scratch and must run after any change to entries_. Keys hold indices and
// not pointers, so they stay right when the vector moves its storage or the lexicon is copied.
void Lexicon::Index() {
    keys_.clear();
    longestWords_ = 0;
    for (size_t i = 0; i < entries_.size(); ++i)
        for (const std::string& grapheme : entries_[i].graphemes) {
            std::string key = FoldForMatching(grapheme);
            // An empty key would match anywhere with no length, and Matches would never get past
            // that place.
            if (key.empty()) continue;
            longestWords_ = std::max<size_t>(longestWords_, 1 + std::count(key.begin(), key.end(), ' '));
            keys_.emplace_back(std::move(key), i);
        }
    // The longest first, so that the first key matching at a place is the longest; of one
    // grapheme the latest entry first, so that it wins.
    std::stable_sort(keys_.begin(), keys_.end(), [](const auto& a, const auto& b) {
        if (a.first.size() != b.first.size()) return a.first.size() > b.first.size();
        if (a.first != b.first) return a.first < b.first;
        return a.second > b.second;
    });
}

const LexiconEntry* Lexicon::Find(std::string_view grapheme) const {
    const std::string key = FoldForMatching(grapheme);
    // Of equal keys the latest entry's comes first, so the first hit is the one that wins. The
    // pointer leads into entries_ and does not outlast the lexicon or a later Add.
    for (const auto& [k, index] : keys_)
        if (k == key) return &entries_[index];
    return nullptr;
}

std::vector<Lexicon::Match> Lexicon::Matches(std::string_view text) const {
    std::vector<Match> matches;
    if (keys_.empty()) return matches;
    for (size_t at = 0; at < text.size();) {
        if (!IsWordByte(static_cast<unsigned char>(text[at])) || !StartsWord(text, at)) {
            ++at;
            continue;
        }
        const Match* found = nullptr;
        Match match;
        // Keys come longest first and a failed one gives way to the next: in "New Yorkers", "new
        // york" fails EndsWord, and "new" can still match.
        for (const auto& [key, index] : keys_) {
            const size_t end = MatchAt(text, at, key);
            if (end == std::string_view::npos || !EndsWord(text, end)) continue;
            match = {at, end, &entries_[index]};
            found = &match;
            break;
        }
        if (found) {
            matches.push_back(match);
            // Going on from the match's end keeps matches from overlapping. It always moves
            // forward, as no key is empty.
            at = match.to;
        } else {
            // No key fits at this word, so the rest of it is skipped; a match could not start
            // inside it anyway.
            while (at < text.size() && IsWordByte(static_cast<unsigned char>(text[at])))
                ++at;
        }
    }
    return matches;
}

// ---------------------------------------------------------------------------------------------

namespace {

std::mutex& LexiconMutex() {
    static std::mutex m;
    return m;
}

// Null means not loaded yet, as opposed to an empty lexicon, which means there is nothing to say
// differently. Use it only while holding LexiconMutex.
std::shared_ptr<const Lexicon>& Current() {
    static std::shared_ptr<const Lexicon> current;
    return current;
}

std::shared_ptr<const Lexicon> LoadSpokenLexicon() {
    std::vector<std::string> paths;
    // Only the first readable candidate is taken, so copies of the book's lexicon in several
    // places are not merged.
    for (const std::string& path : BookCandidates(std::string(BookLexiconName), ExecutablePath()))
        if (IsReadableFile(path)) {
            paths.push_back(path);
            break;
        }
    // Last in the list, so that the listener's entries win over the book's. The path may be empty,
    // which ReadLexiconFiles passes over.
    paths.push_back(ListenerLexiconPath(ProgramSettingsPath()));
    std::vector<std::string> problems;
    auto lexicon = std::make_shared<Lexicon>(ReadLexiconFiles(paths, &problems));
    for (const std::string& problem : problems)
        std::fprintf(stderr, "%s\n", problem.c_str());
    return lexicon;
}

} // namespace

Lexicon ReadLexiconFiles(const std::vector<std::string>& paths, std::vector<std::string>* problems) {
    Lexicon lexicon;
    for (const std::string& path : paths)
        if (!path.empty() && IsReadableFile(path))
            if (const std::optional<std::string> text = ReadWholeFile(path))
                lexicon.Add(Lexicon::Read(*text, path, problems));
    return lexicon;
}

std::string ListenerLexiconPath(const std::string& settingsPath) {
    if (settingsPath.empty()) return {};
    // The folder keeps its slash: "conf/settings.ini" gives "conf/pronunciations.pls". A path
    // without a slash gives the bare file name, relative to the working directory.
    const size_t slash = settingsPath.rfind('/');
    return (slash == std::string::npos ? std::string() : settingsPath.substr(0, slash + 1)) +
           std::string(ListenerLexiconName);
}

std::shared_ptr<const Lexicon> SpokenLexicon() {
    // Held while loading too, so threads asking at the same time wait for one load. Nothing in the
    // load may call SpokenLexicon, since the mutex is not recursive.
    std::lock_guard lock(LexiconMutex());
    std::shared_ptr<const Lexicon>& current = Current();
    if (!current) {
        try {
            current = LoadSpokenLexicon();
        } catch (...) {
            // An empty lexicon and not null, so that a failed load is not tried again at each
            // call.
            current = std::make_shared<Lexicon>();
        }
    }
    // The caller gets a pointer of its own, so a lexicon in use lives on after UseSpokenLexicon
    // has put another in its place.
    return current;
}

void UseSpokenLexicon(std::shared_ptr<const Lexicon> lexicon) {
    std::lock_guard lock(LexiconMutex());
    // Null is turned into an empty lexicon, because a null Current would make the next
    // SpokenLexicon read the files again.
    Current() = lexicon ? std::move(lexicon) : std::make_shared<Lexicon>();
}

} // namespace pathwend

namespace pathwend {
namespace {

struct CmuRow {
    std::string_view ipa;
    std::string_view cmu; // a vowel's phone takes its stress digit; two phones parted by a blank
    bool vowel;
};
// Longest first where one symbol begins another.
constexpr CmuRow CmuTable[] = {
    {"ɑː", "aa", true},  {"ɑ", "aa", true},  {"ɒ", "aa", true},   {"æ", "ae", true},   {"a", "ae", true},
    {"ʌ", "ah", true},   {"ɐ", "ax", true},  {"ə", "ax", true},   {"ɔː", "ao", true},  {"ɔ", "ao", true},
    {"aʊ", "aw", true},  {"aɪ", "ay", true}, {"ɛ", "eh", true},   {"e", "eh", true},   {"ɜː", "er", true},
    {"ɜ", "er", true},   {"ɝ", "er", true},  {"ɚ", "er", true},   {"eɪ", "ey", true},  {"ɪ", "ih", true},
    {"ᵻ", "ih", true},   {"ɨ", "ih", true},  {"iː", "iy", true},  {"i", "iy", true},   {"oʊ", "ow", true},
    {"əʊ", "ow", true},  {"o", "ow", true},  {"ɔɪ", "oy", true},  {"ʊ", "uh", true},   {"uː", "uw", true},
    {"u", "uw", true},   {"y", "uw", true},  {"ʏ", "uh", true},   {"ɯ", "uw", true},   {"ø", "er", true},
    {"œ", "er", true},   {"ɤ", "ah", true},  {"ɵ", "ax", true},   {"n̩", "ax n", true}, {"l̩", "ax l", true},
    {"m̩", "ax m", true}, {"b", "b", false},  {"tʃ", "ch", false}, {"d", "d", false},   {"ð", "dh", false},
    {"f", "f", false},   {"ɡ", "g", false},  {"g", "g", false},   {"h", "hh", false},  {"dʒ", "jh", false},
    {"k", "k", false},   {"x", "k", false},  {"l", "l", false},   {"ɫ", "l", false},   {"m", "m", false},
    {"n", "n", false},   {"ŋ", "ng", false}, {"p", "p", false},   {"ɹ", "r", false},   {"r", "r", false},
    {"ɾ", "t", false},   {"ɻ", "r", false},  {"s", "s", false},   {"ʃ", "sh", false},  {"t", "t", false},
    {"ʔ", "t", false},   {"θ", "th", false}, {"v", "v", false},   {"w", "w", false},   {"ʍ", "w", false},
    {"j", "y", false},   {"z", "z", false},  {"ʒ", "zh", false},
};

// A symbol without its length mark, which CMU's phones do not show (but for the vowels that are
// long by themselves: ɑː, ɔː, iː, uː, ɜː are found whole first).
const CmuRow* CmuOf(std::string_view symbol) {
    // The whole symbol is tried first, then the symbol without its length mark: "iː" has a row of
    // its own, while "eː" falls back to "e" and gives "eh".
    for (const CmuRow& row : CmuTable)
        if (row.ipa == symbol) return &row;
    constexpr std::string_view LongMark = "ː";
    if (symbol.ends_with(LongMark)) return CmuOf(symbol.substr(0, symbol.size() - LongMark.size()));
    return nullptr;
}

} // namespace

std::string PlainCmu(std::string_view phones) {
    std::string out, phone;
    const auto end = [&] {
        // Stress digits are cut from the end before the comparison with "pau" and "|"; a phone
        // made only of digits disappears.
        while (!phone.empty() && phone.back() >= '0' && phone.back() <= '9')
            phone.pop_back();
        if (!phone.empty() && phone != "pau" && phone != "|") out += (out.empty() ? "" : " ") + phone;
        phone.clear();
    };
    for (char c : phones) {
        if (c == ' ' || c == '\n' || c == '\t')
            end();
        else
            phone += c;
    }
    // The last phone has no blank after it to end it.
    end();
    return out;
}

std::string PlainCmuOfIpa(std::string_view ipa) {
    std::string joined;
    for (const std::string& phone : IpaToCmu(ipa))
        joined += (joined.empty() ? "" : " ") + phone;
    // Goes through PlainCmu so that both sides of a comparison are stripped by the same rules.
    return PlainCmu(joined);
}

std::string PlainIpa(std::string_view ipa) {
    std::string out;
    for (char32_t c : CodePoints(ipa))
        if (c != Primary && c != Secondary && !IsBlank(c) &&
            std::u32string_view(U".,;:!?").find(c) == std::u32string_view::npos)
            out += Utf8(c);
    return out;
}

std::string RewriteIpa(std::string_view ipa, std::string_view primary, std::string_view secondary,
                       std::string_view (*symbol)(std::string_view ipaSymbol)) {
    std::string out;
    for (const IpaPhone& phone : ReadIpa(ipa)) {
        if (phone.wordStart && !out.empty()) out += ' ';
        if (phone.stress == 1) out += primary;
        if (phone.stress == 2) out += secondary;
        // The view returned is copied at once, while phone is still alive, so symbol may return
        // its own argument.
        out += symbol(phone.symbol);
    }
    return out;
}

std::vector<std::string> IpaToCmu(std::string_view ipa) {
    std::vector<std::string> phones;
    const std::vector<IpaPhone> read = ReadIpa(ipa);
    for (size_t i = 0; i < read.size(); ++i) {
        const IpaPhone& phone = read[i];
        const CmuRow* row = CmuOf(phone.symbol);
        // A symbol with no row adds no phone, and the rest of the transcription is still
        // converted.
        if (!row) continue;
        std::string_view cmu = row->cmu;
        // An r after er is part of it ("ɜːɹ" is CMU's "er").
        if (cmu == "r" && !phones.empty() && phones.back().starts_with("er")) continue;
        // A stressed schwa is CMU's "ah".
        const std::string digit = row->vowel ? std::to_string(phone.stress) : std::string();
        // Only the bare schwa changes: "ˈə" becomes "ah1". The rows of two phones, such as "ax n",
        // keep their "ax" whatever the stress.
        if (cmu == "ax" && phone.stress != 0) cmu = "ah";
        const size_t blank = cmu.find(' ');
        if (blank == std::string_view::npos) {
            phones.push_back(std::string(cmu) + digit);
        } else {
            // The digit goes to the vowel, the first of the two: "ˈbʌtn̩" gives b, ah1, t, ax0, n.
            phones.push_back(std::string(cmu.substr(0, blank)) + digit);
            phones.push_back(std::string(cmu.substr(blank + 1)));
        }
    }
    return phones;
}

} // namespace pathwend
