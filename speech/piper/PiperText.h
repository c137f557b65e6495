#pragma once
// A text of SAPI 5 XML made ready for a Piper voice: its pieces (SapiMarkup.h) in ASCII, cut into
// runs between silences, each run turned into IPA by a phonemizer clause by clause and cut into
// the sentences the model says in one go; each sentence's phonemes become ids by the voice's map,
// with a factor of each id's length (the markup's rate and emphasis) and the id each word starts
// at. No runtime here: the cuts are plain data.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "speech/EngineTable.h"

namespace pathwend {

class Lexicon;

// What a voice's .onnx.json says that the synthesis needs.
struct PiperConfig {
    int sampleRate = 22050;
    std::string espeakVoice = "en-us";
    float noiseScale = 0.667f;
    float lengthScale = 1;
    float noiseW = 0.8f;
    int speakers = 1;
    // The ids of each phoneme (one code point, UTF-8), and of the pad, the start and the end.
    std::map<std::string, std::vector<int64_t>> ids;
};

// Reads a voice's configuration; throws std::runtime_error for one that is not a Piper voice's
// of espeak-ng phonemes.
PiperConfig ReadPiperConfig(std::string_view json);

// How much longer and how much louder an emphasised word is said.
inline constexpr double PiperEmphasisStretch = 1.25;
inline constexpr double PiperEmphasisGain = 1.2;
// How much longer the pause of a clause's comma, colon or semicolon is than the voice makes it:
// a listener of a long book follows its clauses by their pauses.
inline constexpr double PiperClausePauseStretch = 1.5;

// A word of a sentence: its range of the SAPI text, the id its sound starts at, and its prosody.
struct PiperWord {
    uint32_t begin = 0;
    uint32_t end = 0;
    size_t firstId = 0;
    double gain = 1;  // the volume of its piece, louder when emphasised
    double pitch = 1; // the f0 factor of its piece
    bool operator==(const PiperWord&) const = default;
};

// What the model says in one go: the ids of one sentence (or of its first clause, said alone so
// that a text's first sound comes sooner), or a silence.
struct PiperSentence {
    std::vector<int64_t> ids;
    std::vector<float> lengthFactors; // one per id
    std::vector<PiperWord> words;
    int silenceMs = 0; // a silence: no ids
    // The voice's pause follows it: it ends a sentence (or the text), not a first clause said alone.
    bool pauseAfter = true;
    bool operator==(const PiperSentence&) const = default;
};

// Sentences of more ids than this are said in parts, cut between clauses or words.
inline constexpr size_t MaxSentenceIds = 600;
// A text's first sentence of more ids than this has its first clause said on its own.
inline constexpr size_t LongFirstSentenceIds = 160;

// Cuts one text of SAPI 5 XML into what the voice says, in order. Characters become the ASCII of
// PlainAscii (TextShaping.h); a word is a run of non-blanks holding more than punctuation. The
// phonemes of a clause are those of the phonemizer, followed by its ending punctuation (and a
// blank after , : ;) as Piper's own phonemizer gives them; a clause's words are matched to its
// phonemes' words in order (each word phonemized alone where the counts differ). A word of a part
// of speech takes the phonemes the phonemizer gives it after "the" (a noun) or "to" (a verb).
// Phonemes the voice has no id of are left out. lexicon, when given, has each of its words in a run
// (Lexicon::Matches) said by its phones (PiperIpa): the first word of a match takes them, the
// others of it say nothing.
std::vector<PiperSentence> CutForPiper(std::u16string_view sapi, const PiperConfig& config,
                                       Phonemizer phonemizer, const Lexicon* lexicon = nullptr);

// The phonemes a Piper voice of espeak-ng's en-us phonemes says for a text of SAPI 5 XML, as
// CutForPiper gives them (pads and the ends of sentences left out, a blank between words): for
// checking pronunciations.
std::string PiperSpokenPhonemes(std::u16string_view sapi, Phonemizer phonemizer, const Lexicon* lexicon);

// An IPA transcription as the phonemizer writes it for a Piper voice: each stress mark just before
// its vowel, one blank between words ("ˈlaɪv" -> "lˈaɪv"), the letters espeak-ng writes otherwise
// as it writes them ("ɝ" -> "ɜː", "g" -> "ɡ", "r" -> "ɹ").
std::string PiperIpa(std::string_view ipa);

} // namespace pathwend
