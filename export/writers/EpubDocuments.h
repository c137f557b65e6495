#pragma once
// The documents of a read-along EPUB 3 book: the chapters' text as XHTML with every spoken
// sentence in a span of its own, a media overlay (SMIL) per chapter pairing each sentence with
// its stretch of the chapter's audio, the navigation document and the package document.
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <span>
#include <string>
#include <vector>

#include "export/writers/BookWriter.h"
#include "platform/RtfReader.h"

namespace pathwend {

// The class a reading system gives the sentence being heard; the style sheet highlights it.
inline constexpr const char* HeardSentenceClass = "heard";

// Where each chapter's text lies in the book: paragraphs [firstParagraph, endParagraph) of
// the document, one of them (heading, when not -1) its heading, and the one after it (titleLine,
// when not -1) the title line that belongs to the heading.
struct ChapterText {
    size_t firstParagraph = 0, endParagraph = 0;
    std::ptrdiff_t heading = -1;
    std::ptrdiff_t titleLine = -1;
};

// Cuts the document's paragraphs into the chapters: a chapter starts with the paragraph of its
// first sentence that the book holds (the first chapter at the top of the book, the last runs
// to its end). Its heading and title line are those at the chapter's headingAt and titleAt;
// without a headingAt, the first paragraph is the heading unless the chapter is the front
// matter (track 0).
std::vector<ChapterText> ChapterTexts(const RtfDocument& book, std::span<const SpokenChapter> chapters);

// The names of a chapter's files inside the book: "chapter-01.xhtml", "chapter-01.smil",
// "audio/chapter-01.mp3", from its track.
std::string ChapterDocumentName(const BookChapter& chapter);
std::string ChapterOverlayName(const BookChapter& chapter);
std::string ChapterAudioName(const BookChapter& chapter);

// "0:01:02.345": a SMIL clock value.
std::string ClockValue(int64_t milliseconds);

// The sentence span's id in its chapter's document: "s" and the text's number from 1.
std::string SentenceId(int sentence);

// The chapter's text as an XHTML content document: paragraphs as p (one h1 for the heading and
// its title line, a letter-spaced heading closed up and spaced by the style sheet), their
// alignment and first-line indent as classes, bold and italic runs as b and i, and each spoken
// sentence the book holds (a span of chapter.chapter->spans inside the chapter's paragraphs) in a
// span with SentenceId. title names the document.
std::string ChapterXhtml(const RtfDocument& book, const ChapterText& text, const SpokenChapter& chapter,
                         const std::string& title, const std::string& language);

// The chapter's media overlay: one par per sentence that has both a span in the document and
// captions, clipped from its first caption's start to the next clip's begin; the first clip
// begins at 0 and the last ends at chapter.milliseconds, so that the clips are the whole audio.
// Empty when no sentence has both: the chapter then has no overlay.
std::string ChapterSmil(const RtfDocument& book, const ChapterText& text, const SpokenChapter& chapter);

// The navigation document listing the chapters under their titles.
std::string NavigationXhtml(std::span<const SpokenChapter> chapters, const std::string& language);

// The style sheet: the classes ChapterXhtml uses and the highlight of the sentence being heard.
std::string StyleSheet();

// The package document: the book's metadata (a stable identifier made from identity, modified as
// dcterms:modified, media:duration of each overlay and of the whole, the accessibility of a
// read-along book), the manifest of every file and the chapters as the reading order. A chapter
// has its overlay and audio where overlays says so.
std::string PackageOpf(const BookInfo& info, const std::string& identity, std::time_t modified,
                       std::span<const SpokenChapter> chapters, const std::vector<bool>& overlays);

} // namespace pathwend
