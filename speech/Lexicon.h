#pragma once
// Pronunciation lexicons in the W3C's lexicon format (PLS 1.0) with IPA: the
// book's own, shipped beside it, and a listener's, read after it. An engine that takes phonemes
// says a word (or a run of words) that a lexicon holds by the lexicon's phones instead of its own
// reading of the letters; the text it is handed stays as it is. Words are matched whole and without
// regard to case; a blank in a grapheme matches any run of blanks.
//
// The subset read: <lexicon ... alphabet="ipa"> holding <lexeme> elements, each with one or more
// <grapheme> and a first <phoneme> (further phonemes, <alias> and <example> are ignored), the
// entities &amp; &lt; &gt; &quot; &apos; in their text, comments anywhere.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pathwend {

struct LexiconEntry {
    std::vector<std::string> graphemes; // UTF-8, blanks folded to one
    std::string ipa;                    // UTF-8, as written (stress marks, blanks between words)
    std::string source;                 // "pronunciations.pls:12", for reports
};

// One IPA phone of an entry, as the engines convert it: a vowel carries the stress it is said with.
struct IpaPhone {
    std::string symbol;     // "aɪ", "tʃ", "ɑː", "n̩": a base letter with its length and diacritics
    bool vowel = false;     // a syllable's nucleus (a syllabic consonant counts)
    int stress = 0;         // of a vowel: 1 primary, 2 secondary, 0 none
    bool wordStart = false; // the first phone of a word of the entry (a blank before it)
};

// The phones of an IPA transcription, in order; syllable marks and unknown marks are left out.
std::vector<IpaPhone> ReadIpa(std::string_view ipa);

class Lexicon {
  public:
    // A match of an entry in a text: bytes [from, to) of it, the whole words the entry's grapheme
    // names.
    struct Match {
        size_t from = 0;
        size_t to = 0;
        const LexiconEntry* entry = nullptr;
    };

    // Reads one PLS document; name is how reports call it ("pronunciations.pls"). An entry that
    // cannot be read is left out, and problems (when given) receives "name:LINE: what is wrong";
    // a document that is not a PLS lexicon in IPA gives no entries and one problem.
    static Lexicon Read(std::string_view pls, std::string_view name, std::vector<std::string>* problems);

    // This lexicon with later's entries after its own: where both hold a grapheme, later's wins.
    void Add(const Lexicon& later);

    bool Empty() const { return entries_.empty(); }
    const std::vector<LexiconEntry>& Entries() const { return entries_; }

    // The entry of a grapheme (matched as in a text), nullptr for none.
    const LexiconEntry* Find(std::string_view grapheme) const;

    // Every match in text (UTF-8 or ASCII), left to right, never overlapping: at each word the
    // longest grapheme that matches whole words there (not followed by a letter, a digit or an
    // apostrophe and a letter, nor preceded by a letter, a digit or an apostrophe).
    std::vector<Match> Matches(std::string_view text) const;

  private:
    std::vector<LexiconEntry> entries_;
    // Graphemes folded for matching (lower case, one blank between words), with their entries,
    // sorted; a later entry replaces an earlier one of the same grapheme.
    std::vector<std::pair<std::string, size_t>> keys_;
    size_t longestWords_ = 0; // the most words of a grapheme
    void Index();
};

// The file name of the book's lexicon, found as the book is, and of a listener's, found in the
// folder of the settings file.
inline constexpr std::string_view BookLexiconName = "Pathwend.pls";
inline constexpr std::string_view ListenerLexiconName = "pronunciations.pls";

// The lexicons of the files, in order, each entry of a later one in the place of an earlier one's
// of the same grapheme; a file that cannot be read is left out, a file's problems are reported
// (Lexicon::Read, named by their paths).
Lexicon ReadLexiconFiles(const std::vector<std::string>& paths, std::vector<std::string>* problems);

// Where a listener's own lexicon is: ListenerLexiconName in the folder of the settings file
// (SettingsPathForProgram, DataPaths.h); empty where there is no settings file.
std::string ListenerLexiconPath(const std::string& settingsPath);

// The lexicon the engines of this process speak by: the book's (looked up as the book is), then the
// listener's beside the settings file, read on first use; problems are written to standard error,
// one a line. Never throws: a lexicon that cannot be read counts as empty.
std::shared_ptr<const Lexicon> SpokenLexicon();
// Puts another in its place (an empty one: the engines say every word by their own reading), for
// the programs that compare the engines with and without it.
void UseSpokenLexicon(std::shared_ptr<const Lexicon> lexicon);

} // namespace pathwend

namespace pathwend {

// An IPA transcription in the phones of CMU's American English dictionary, which Festival's and
// Flite's English lexicons share ("ˈɑːnɪst" -> "aa1 n ih0 s t"): each vowel with its stress (0
// none, 1 primary, 2 secondary), blanks between the phones; a phone CMU lacks becomes its nearest
// (a flap a t, a glottal stop a t, a syllabic n "ax n").
std::vector<std::string> IpaToCmu(std::string_view ipa);

// CMU phones as an engine reads them back ("pau aa1 n ih0 s t pau") without stress digits,
// pauses and utterance marks, blank-separated ("aa n ih s t"): for comparing pronunciations.
std::string PlainCmu(std::string_view phones);
// IpaToCmu's phones of ipa, as PlainCmu writes them.
std::string PlainCmuOfIpa(std::string_view ipa);

// IPA without its stress marks, blanks and the punctuation of a phonemizer's clauses: for
// comparing pronunciations.
std::string PlainIpa(std::string_view ipa);

// An IPA transcription written phone by phone in another notation: each phone as symbol(phone's
// IPA symbol), a vowel's stress mark (primary or secondary) just before it, a blank between words.
std::string RewriteIpa(std::string_view ipa, std::string_view primary, std::string_view secondary,
                       std::string_view (*symbol)(std::string_view ipaSymbol));

} // namespace pathwend
