#pragma once
// A text's pieces cut into what Festival says as one utterance each: sentences of one prosody,
// and the silences between them.
#include <cstdint>
#include <string>
#include <vector>

#include "speech/SapiMarkup.h"
#include "speech/VoiceParams.h"

namespace pathwend {

// What a byte of a stretch's text is said as.
enum StretchMark : uint8_t { Emphasised = 1, SaidAsNoun = 2, SaidAsVerb = 4 };

struct Stretch {
    std::string text;              // printable ASCII; empty for a silence
    std::vector<uint32_t> sources; // for each byte of text, the SAPI code unit it comes from
    std::vector<uint8_t> marks;    // for each byte of text, its StretchMarks
    double speed = 1;              // the piece's rate factor times the listener's
    double halfTones = 0;          // the piece's pitch factor
    double gain = 1;               // the piece's volume times the listener's
    int silenceSamples = 0;        // a silence's length
    bool endsSentence = false;     // ends with the voice's pause after a sentence (or the text)
    bool silenceFollows = false;   // the next stretch is a silence, which stands for its pause

    bool operator==(const Stretch&) const = default;
};

// Cuts the pieces into stretches, in order. Text is cut after a sentence's end (. ! ?, before
// closing quotes or brackets) that a blank follows, except the full stop of a title ("Mr.",
// "Dr."); where the prosody changes; at every silence; after a clause mark (, ; :) that a
// blank follows once a sentence grows past 300 bytes, and at any blank past 450. A stretch with no letter or
// digit is left out. Characters become the ASCII of PlainAscii (TextShaping.h). silenceSamples are the
// pieces' milliseconds at sampleRate. voice gives the listener's rate (a speed of rate/DefaultRate) and
// volume (a gain of volume/DefaultVolume).
std::vector<Stretch> CutIntoStretches(const std::vector<SpeechPiece>& pieces, const VoiceParams& voice,
                                      int sampleRate);

} // namespace pathwend
