#pragma once
// The reading pipeline's text functions: paragraph fetch, sentence cutter, dialogue tracking
// and the voice envelope. All texts are Windows-1252 byte strings; every function returns a
// new string and changes none of its arguments.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/RichTextView.h"

namespace pathwend {

// Removes every byte 00..20 hex from both ends (A0, the no-break space, stays).
std::string TrimText(std::string_view text);

// Selects, in the view, the text from the end of the current selection (or the caret) through
// the next line feed and returns it, CR LF included. When no line feed follows, the rest of the
// text is the last paragraph and is selected and returned as it is; the empty string only when
// that rest is empty or blank (the selection is then a caret at the start position).
std::string GetNextParagraph(RichTextView& view);

// The first sentence of what is left of a paragraph (cut at the earliest of the fourteen
// terminators), or the whole input, untrimmed, when no cut is made.
std::string ExtractFirstSentence(std::string_view paragraph);

// What the read pass cuts off the front of the rest of a paragraph: the first sentence, trimmed,
// and its offset. rest loses it, its leading blanks and the one character after it (normally the
// blank between two sentences); restOffset, the position of rest in the paragraph, follows.
struct SentenceCut {
    std::string sentence;
    size_t offset = 0;
};
SentenceCut TakeFirstSentence(std::string& rest, size_t& restOffset);

// Whether a spoken text ends an open quotation: after trimming and removing tags, it holds two
// or more double quotes, or exactly one as its last character.
bool ClosesQuotation(std::string_view text);
// The text with every "<...>" tag removed: the span from the first "<" through the first ">"
// after it, again and again. Stray brackets never stop it: a ">" with no "<" before it and a
// "<" with no ">" after it are dropped on their own, the text around them kept.
std::string StripTags(std::string_view text);
// The opening voice markup for a voice index (the same for every index).
std::string VoiceOpenTag(int32_t voiceIndex);
// Sentence wrapped as dialogue; ends with the prosody close markup when lastVoice > 0 and the
// sentence holds "<PITCH".
std::string WrapDialogue(std::string_view sentence, int32_t lastVoice);
// Sentence wrapped as narration.
std::string WrapNarration(std::string_view sentence);
// The text without CR and LF.
std::string StripLineBreaks(std::string_view text);

} // namespace pathwend
