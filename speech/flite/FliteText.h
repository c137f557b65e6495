#pragma once
// The pieces of a SAPI text cut the way Flite reads text: into tokens (a word with the
// punctuation around it, as Flite's English voices take them apart) that carry the prosody of the
// piece they come from, grouped into utterances, with the silences between them. No Flite here:
// the cuts are plain data.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "speech/SapiMarkup.h"

namespace pathwend {

// How much longer and how much higher an emphasised word is said.
inline constexpr double EmphasisStretch = 1.25;
inline constexpr double EmphasisF0 = 1.15;

struct FliteToken {
    std::string name;           // ASCII, without the punctuation around it
    std::string whitespace;     // before it
    std::string prepunctuation; // before the name
    std::string punctuation;    // after the name
    uint32_t begin = 0;         // the range of the SAPI text (code units) the name comes from
    uint32_t end = 0;
    double stretch = 1; // duration factor: the piece's rate, longer when emphasised
    double f0 = 1;      // f0 factor: the piece's pitch, higher when emphasised
    double gain = 1;    // the piece's volume
    SpeechPiece::Part part = SpeechPiece::Part::None;
    std::string phones; // said by these (Flite's phones, blank-separated) instead of its letters

    bool operator==(const FliteToken&) const = default;
};

// What Flite says in one go: the tokens of one utterance, or a silence.
struct FliteUtterance {
    std::vector<FliteToken> tokens; // empty for a silence
    int silenceMs = 0;
    // The rest of a long sentence whose first clause was said as an utterance of its own (so its
    // first sound comes sooner): its leading pause is left out, the clause's own pause stands.
    bool continuation = false;

    bool operator==(const FliteUtterance&) const = default;
};

// Utterances of more tokens than this have their first clause said on its own.
inline constexpr size_t LongUtteranceTokens = 16;

// Cuts the pieces of sapi (SapiXmlToPieces(sapi)) into utterances, in order. Text between two
// silences is one run of tokens, parted at blanks; characters become the ASCII of
// PlainAscii (TextShaping.h); punctuation alone is joined to the token before it. A run breaks
// into utterances where Flite's own reader breaks a text (after ':', '?', '!', and after '.'
// before a capital that does not follow an abbreviation). An utterance of more than
// LongUtteranceTokens is cut after its first clause (',', ';' or ':' after at least 4 tokens, at
// least 4 tokens before its end), and its rest, while longer than 32 tokens, after each next clause
// of at least 12: Flite makes nothing of an utterance before it has planned all of it. A token
// takes the prosody of the piece its name starts in.
std::vector<FliteUtterance> CutForFlite(std::u16string_view sapi, const std::vector<SpeechPiece>& pieces);

} // namespace pathwend
