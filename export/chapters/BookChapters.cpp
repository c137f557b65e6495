/*
 * Cuts the texts of one read pass into chapters and names them. ReadBookChapters finds the chapter
 * places and quotations in the book's text, then gives that text to the pass, whose callback hands
 * each spoken text to AddSpokenText; a change of chapter number opens a new chapter there. Once
 * the pass is over, the chapters take their names from the places found before it. The vectors
 * that AddSpokenText fills grow by one entry per text, so one index reaches the same text in each
 * of them.
 */
#include "export/chapters/BookChapters.h"

#include <algorithm>
#include <cctype>

#include "export/writers/Transcript.h"
#include "reading/BookPlaces.h"
#include "reading/PathwendUtils.h"
#include "reading/Speakers.h"
#include "rules/PronunciationRules.h"

namespace pathwend {

size_t SpokenLength(std::string_view sapiXml) {
    return StripTags(sapiXml).size();
}

void AddSpokenText(std::vector<BookChapter>& chapters, std::string sapiXml, int32_t chapter,
                   std::vector<VoiceStretch> stretches, std::string_view bookText, TextSpan span,
                   std::vector<WordPlace> places, bool paragraphEnd) {
    // Only the last chapter is compared, so a number that returns after another one opens a new
    // entry instead of joining the earlier one.
    if (chapters.empty() || chapters.back().chapter != chapter) {
        BookChapter next;
        // Tracks count entries, not chapter numbers: a pass with chapters 0, 1, 2 gets tracks 0,
        // 1, 2, while one that begins at chapter 5 starts with track 1.
        next.track = chapters.empty() ? (chapter == 0 ? 0 : 1) : chapters.back().track + 1;
        next.chapter = chapter;
        next.title = ChapterTitle(chapter);
        chapters.push_back(std::move(next));
    }
    BookChapter& current = chapters.back();
    // Measured before the next line moves the text away; the test for dialogue likewise has to
    // come before stretches is moved.
    current.spokenLength += SpokenLength(sapiXml);
    current.texts.push_back(std::move(sapiXml));
    current.books.emplace_back(bookText);
    current.dialogue.push_back(std::any_of(stretches.begin(), stretches.end(),
                                           [](const VoiceStretch& stretch) { return stretch.dialogue; }));
    current.stretches.push_back(std::move(stretches));
    current.paragraphEnds.push_back(paragraphEnd);
    current.spans.push_back(span);
    current.places.push_back(std::move(places));
}

std::vector<WordPlace> SpokenWordPlaces(std::string_view sapiXml, const SentenceOrigin& origin) {
    std::vector<WordPlace> places;
    // An apostrophe counts, so "It's" stays one word. The cast is needed because isalnum is
    // undefined for negative char values.
    const auto isWordByte = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '\'' ||
                                                static_cast<unsigned char>(c) >= 0xC0; };
    bool inTag = false, inWord = false;
    for (size_t i = 0; i < sapiXml.size(); ++i) {
        const char c = sapiXml[i];
        if (inTag || c == '<') {
            // Holds from '<' up to and including '>'. A tag also ends the word before it: in "It's
            // <x/>ten" the words start at bytes 0 and 9.
            inTag = c != '>';
            inWord = false;
            continue;
        }
        const bool word = isWordByte(c);
        if (word && !inWord) {
            // The word's first byte alone is looked up. A word with no place in the book is left
            // out; for the others the offset is relative to the sentence, so a book word at 120 in
            // a sentence starting at 100 gives 20.
            const TextSpan book = origin.BookWords(i, i + 1);
            if (!book.Empty()) places.push_back({i, static_cast<size_t>(book.begin - origin.Book().begin)});
        }
        inWord = word;
    }
    return places;
}

std::vector<BookChapter> ReadBookChapters(const std::string& bookFile) {
    std::vector<BookChapter> chapters;
    std::string text = LoadViewText(bookFile);
    // Places and quotations have to be taken here, since the text is moved into the pass below.
    const std::vector<ChapterPlace> places = BookChapters(text);
    const std::vector<Quotation> quotations = AttributeQuotations(text);
    ForEachSpokenTextIn(
        std::move(text), 0, [&](const std::string& sapiXml, int32_t chapter, const SentenceContext& context) {
            // A text without an origin has no sentence in the book to point to, so its book text,
            // span and word places stay empty.
            if (!context.origin) {
                AddSpokenText(chapters, sapiXml, chapter, context.stretches, {}, {}, {},
                              context.lastInParagraph);
                return;
            }
            AddSpokenText(chapters, sapiXml, chapter, context.stretches, context.origin->BookText(),
                          context.origin->Book(), SpokenWordPlaces(sapiXml, *context.origin),
                          context.lastInParagraph);
            // AddSpokenText has just run, so back() is the chapter that holds this text, even when
            // the text opened it.
            std::vector<std::string>& speakers = chapters.back().speakers.emplace_back();
            for (const VoiceStretch& stretch : context.stretches) {
                const Quotation* quotation =
                    stretch.dialogue ? QuotationAt(quotations, stretch.quoteAt) : nullptr;
                speakers.push_back(quotation ? quotation->speaker : std::string());
            }
        });
    for (BookChapter& chapter : chapters) {
        const auto place = std::find_if(places.begin(), places.end(),
                                        [&](const ChapterPlace& p) { return p.chapter == chapter.chapter; });
        // With no place of that number the chapter keeps the title from ChapterTitle, and its
        // positions stay at -1.
        if (place == places.end()) continue;
        chapter.title = place->name;
        chapter.headingAt = place->start;
        chapter.titleAt = place->titleStart;
    }
    return chapters;
}

// ExportEpub finds each chapter's audio file by building its name here, so the result must depend
// on the arguments alone.
std::string ChapterFileName(const BookChapter& chapter, int trackDigits, std::string_view extension) {
    std::string number = std::to_string(chapter.track);
    // With 2 digits, track 9 becomes "09", and track 100 stays whole.
    if (static_cast<int>(number.size()) < trackDigits) number.insert(0, trackDigits - number.size(), '0');
    std::string title;
    for (char c : chapter.title) {
        // The space that follows the colon in the title is kept, so "Chapter I: The Town" gives
        // "Chapter I - The Town".
        if (c == ':')
            title += " -";
        else
            title += std::string_view("/\\*?\"<>|").find(c) == std::string_view::npos ? c : '-';
    }
    return number + " " + title + "." + std::string(extension);
}

} // namespace pathwend
