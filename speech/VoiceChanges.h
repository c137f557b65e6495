#pragma once
// A text spoken in more than one voice (VoiceParams::changes): cut into pieces of well-formed SAPI
// 5 XML, one per voice, each a text of its own for an engine.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "speech/VoiceParams.h"

namespace pathwend {

// One piece: the markup from..to of the whole text, with the elements open at from started again
// before it (prefix code units) and those still open at to ended after it.
struct VoicePiece {
    std::u16string sapiXml;
    size_t from = 0;
    size_t to = 0;
    size_t prefix = 0;
    std::string voice;

    // Where a place of the piece's markup stands in the whole text (clamped to from..to).
    size_t InWhole(size_t place) const {
        const size_t at = place < prefix ? from : from + (place - prefix);
        return at < to ? at : to;
    }
};

// The pieces of sapiXml by voice.changes, in order: the first in voice.voice, each later one from
// its change's place on in its voice. A change outside the text or inside a tag is moved to the
// next place outside one; changes to the voice already speaking, and pieces left empty, are
// dropped. Without changes, one piece: the whole text.
std::vector<VoicePiece> SplitAtVoiceChanges(std::u16string_view sapiXml, const VoiceParams& voice);

} // namespace pathwend
