#pragma once
// The book cut into chapters as the read pass speaks it: what each audio file holds.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "export/writers/Captions.h"
#include "reading/ChapterTitle.h"
#include "reading/PositionMap.h"
#include "reading/Quotations.h"

namespace pathwend {

struct BookChapter {
    int track = 0;                  // 0 for the texts before the first chapter, then 1, 2, ...
    int32_t chapter = 0;            // the chapter number the pass holds for these texts
    std::string title;              // "Chapter IX: Mr. Spurling's Bill", "Preface": the chapter's
                                    // name (UTF-8), for chapter marks, tags and file names
    int32_t headingAt = -1;         // where its heading and the title line under it start in the
    int32_t titleAt = -1;           // view's text; -1: not known, or no title line
    std::vector<std::string> texts; // SAPI 5 XML as the pass hands it to the voice, in order
    std::vector<std::string> books; // the book's own text of each of texts (Windows-1252)
    std::vector<bool> dialogue;     // for each text: whether it holds quoted speech
    // for each text: its stretches of narration and quoted speech, each voiced in its kind of voice
    // (none: all of it narration)
    std::vector<std::vector<VoiceStretch>> stretches;
    // for each text: who speaks each of its stretches ("": narration, or a speaker not known)
    std::vector<std::vector<std::string>> speakers;
    std::vector<bool> paragraphEnds; // for each text: the last sentence of its paragraph
    std::vector<TextSpan> spans;    // for each text: its sentence in the view's text (empty: none)
    std::vector<std::vector<WordPlace>> places; // for each text: where its words come from in books
    size_t spokenLength = 0;        // characters of the texts without their tags: the chapter's work
};

// The characters of a text that the voice speaks (its tags removed): how much work it is.
size_t SpokenLength(std::string_view sapiXml);

// Adds the next text of a pass that holds chapter once the text's rules ran (its stretches of
// narration and quoted speech; bookText the book's own text of it). A text whose chapter number differs from
// the last text's starts a new chapter, titled ChapterTitle of its number; texts before any chapter number
// was recorded make track 0.
void AddSpokenText(std::vector<BookChapter>& chapters, std::string sapiXml, int32_t chapter,
                   std::vector<VoiceStretch> stretches = {}, std::string_view bookText = {},
                   TextSpan span = {}, std::vector<WordPlace> places = {}, bool paragraphEnd = false);

// The words of a spoken text (SAPI 5 XML, tags left out) that come from the book, each with the
// byte of the sentence's book text where its book word starts, in order.
std::vector<WordPlace> SpokenWordPlaces(std::string_view sapiXml, const SentenceOrigin& origin);

// Runs one read pass over bookFile from the start, as --transcript does, and returns its
// texts cut into chapters, each titled with the name of its place in the book (BookChapters of
// reading/BookPlaces.h, as the window's Chapters menu); empty when the pass speaks nothing. Throws
// std::runtime_error with the window's message when the book cannot be loaded.
std::vector<BookChapter> ReadBookChapters(const std::string& bookFile);

// "09 Chapter IX - Mr. Spurling's Bill.ogg": the track with at least trackDigits digits, the
// title with its colons made " -" and any other character that a phone's or Windows' file
// system refuses (/ \ * ? " < > |) made '-', and the extension.
std::string ChapterFileName(const BookChapter& chapter, int trackDigits, std::string_view extension);

} // namespace pathwend
