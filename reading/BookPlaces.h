#pragma once
// Places in the book's text that the listener moves between: where sentences and words start,
// where chapters begin, and where a stopped pass goes on. All are found in the view's text
// (Windows-1252, paragraphs ending in CR LF) the way the read pass finds them, so they stay right
// when the book changes. Positions are those of the view's text.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "reading/PositionMap.h"

namespace pathwend {

// The sentences of one paragraph (its text through its line feed) as the read pass cuts them
// after the paragraph rules: each one's own text in the paragraph (positions in paragraph).
std::vector<TextSpan> ParagraphSentences(std::string_view paragraph);

// The start of the first sentence that starts after position; position itself when none does
// (the end of the book).
int32_t NextSentenceStart(std::string_view text, int32_t position);
// The start of the last sentence that starts before position; position itself when none does
// (the start of the book).
int32_t PreviousSentenceStart(std::string_view text, int32_t position);
// The start of the sentence that holds position (the blanks after a sentence belong to it), or of
// the next one when position lies before the first sentence of its paragraph (a blank line, the
// paragraph's leading blanks); position itself when no sentence holds or follows it.
int32_t SentenceStartAt(std::string_view text, int32_t position);
// The first letter of the word position lies inside; position itself when it is not inside a word
// (at a word's start, on a blank or a mark). Positions outside the text are clamped into it.
int32_t WordStartAt(std::string_view text, int32_t position);

// A chapter as the chapter tracking of the read pass finds it: the paragraph whose sentences make
// a chapter-heading rule fire. The text before the first of them is the preface, chapter 0.
struct ChapterPlace {
    int32_t chapter = 0; // the number the rule records; 0 for the preface
    int32_t start = 0;   // where the heading paragraph starts
    int32_t titleStart = -1; // where the title line under it starts; -1: none
    std::string name;        // ChapterName of the heading and the short line under it, if any (UTF-8)
};
// The book's chapters in the order of the text: first the preface when the text before the first
// heading holds a word (from its heading line, "P R E F A C E" or "PREFACE", else from its first
// line with a word; named "Preface"), then one for each heading.
std::vector<ChapterPlace> BookChapters(std::string_view text);
// The number of the chapter that holds position: that of the last heading starting at or before
// it; 0 (the preface) before the first heading.
int32_t ChapterAt(std::span<const ChapterPlace> chapters, int32_t position);
// The name of chapter number chapter: that of its first place in chapters, else its ChapterTitle.
std::string ChapterNameOf(std::span<const ChapterPlace> chapters, int32_t chapter);
// The index in chapters of the chapter after or before the one holding position; -1 when none.
int ChapterAfter(std::span<const ChapterPlace> chapters, int32_t position);
int ChapterBefore(std::span<const ChapterPlace> chapters, int32_t position);

// A fingerprint of the book's text (16 hex digits), stored beside a position so that a position
// is only ever used on the text it was taken in.
std::string BookFingerprint(std::string_view text);
// Where a pass that stopped goes on: the start of the sentence being heard [begin, end), or, when
// it was heard to its end, of the sentence after it (begin again when none follows).
int32_t ResumePosition(std::string_view text, TextSpan heard, bool heardToItsEnd);
// A stored position read back: the position when storedFingerprint is the text's and position is
// a whole decimal number inside the text; else 0, the start of the book.
int32_t StoredPosition(std::string_view text, std::string_view storedPosition, std::string_view storedFingerprint);

} // namespace pathwend
