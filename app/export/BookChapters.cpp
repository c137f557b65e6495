/*
 * Groups the spoken texts of a book into chapters and names their files. ReadBookChapters passes
 * each text it is handed to AddSpokenText, which appends it to the last entry or opens a new one
 * when the chapter number changes. An entry's texts, books and dialogue grow together, so one
 * index finds the same text in all three.
 */
#include "app/export/BookChapters.h"

#include <algorithm>

#include "app/export/Transcript.h"
#include "platform/Codepage1252.h"
#include "reading/PathwendUtils.h"
#include "rules/PronunciationRules.h"

namespace pathwend {

namespace {

std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

} // namespace

size_t SpokenLength(std::string_view sapiXml) {
    return StripTags(sapiXml).size();
}

void AddSpokenText(std::vector<BookChapter>& chapters, std::string sapiXml, int32_t chapter, bool dialogue,
                   std::string_view bookText) {
    // Only the last entry is compared, so a chapter number that comes back later opens another
    // entry.
    if (chapters.empty() || chapters.back().chapter != chapter) {
        BookChapter next;
        // Text ahead of the first chapter gets track 0, which leaves track 1 to the chapter after
        // it; a book without such text starts at 1.
        next.track = chapters.empty() ? (chapter == 0 ? 0 : 1) : chapters.back().track + 1;
        next.chapter = chapter;
        next.title = ChapterTitle(chapter);
        next.heading = chapter == 0 ? std::string() : Trimmed(Cp1252ToUtf8(bookText));
        if (next.heading.empty()) next.heading = next.title;
        chapters.push_back(std::move(next));
    }
    BookChapter& current = chapters.back();
    // Measured before the move below empties the string.
    current.spokenLength += SpokenLength(sapiXml);
    current.texts.push_back(std::move(sapiXml));
    current.books.emplace_back(bookText);
    current.dialogue.push_back(dialogue);
}

std::vector<BookChapter> ReadBookChapters(const std::string& bookFile) {
    std::vector<BookChapter> chapters;
    ForEachSpokenText(bookFile, 0,
                      [&](const std::string& sapiXml, int32_t chapter, const SentenceContext& context) {
                          AddSpokenText(chapters, sapiXml, chapter, context.dialogue,
                                        context.origin ? context.origin->BookText() : std::string_view());
                      });
    return chapters;
}

std::string ChapterFileName(const BookChapter& chapter, int trackDigits, std::string_view extension) {
    std::string number = std::to_string(chapter.track);
    // Track 7 with three digits becomes "007"; a longer number is kept whole.
    if (static_cast<int>(number.size()) < trackDigits) number.insert(0, trackDigits - number.size(), '0');
    std::string title = chapter.title;
    std::replace(title.begin(), title.end(), '/', '-');
    return number + " " + title + "." + std::string(extension);
}

} // namespace pathwend
