#include "export/chapters/BookChapters.h"

#include <algorithm>
#include <cctype>

#include "export/writers/Transcript.h"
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
                   std::string_view bookText, TextSpan span, std::vector<WordPlace> places) {
    if (chapters.empty() || chapters.back().chapter != chapter) {
        BookChapter next;
        next.track = chapters.empty() ? (chapter == 0 ? 0 : 1) : chapters.back().track + 1;
        next.chapter = chapter;
        next.title = ChapterTitle(chapter);
        next.heading = chapter == 0 ? std::string() : Trimmed(Cp1252ToUtf8(bookText));
        if (next.heading.empty()) next.heading = next.title;
        chapters.push_back(std::move(next));
    }
    BookChapter& current = chapters.back();
    current.spokenLength += SpokenLength(sapiXml);
    current.texts.push_back(std::move(sapiXml));
    current.books.emplace_back(bookText);
    current.dialogue.push_back(dialogue);
    current.spans.push_back(span);
    current.places.push_back(std::move(places));
}

std::vector<WordPlace> SpokenWordPlaces(std::string_view sapiXml, const SentenceOrigin& origin) {
    std::vector<WordPlace> places;
    const auto isWordByte = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '\'' ||
                                                static_cast<unsigned char>(c) >= 0xC0; };
    bool inTag = false, inWord = false;
    for (size_t i = 0; i < sapiXml.size(); ++i) {
        const char c = sapiXml[i];
        if (inTag || c == '<') {
            inTag = c != '>';
            inWord = false;
            continue;
        }
        const bool word = isWordByte(c);
        if (word && !inWord) {
            const TextSpan book = origin.BookWords(i, i + 1);
            if (!book.Empty()) places.push_back({i, static_cast<size_t>(book.begin - origin.Book().begin)});
        }
        inWord = word;
    }
    return places;
}

std::vector<BookChapter> ReadBookChapters(const std::string& bookFile) {
    std::vector<BookChapter> chapters;
    ForEachSpokenText(bookFile, 0,
                      [&](const std::string& sapiXml, int32_t chapter, const SentenceContext& context) {
                          if (!context.origin) {
                              AddSpokenText(chapters, sapiXml, chapter, context.dialogue);
                              return;
                          }
                          AddSpokenText(chapters, sapiXml, chapter, context.dialogue, context.origin->BookText(),
                                        context.origin->Book(), SpokenWordPlaces(sapiXml, *context.origin));
                      });
    return chapters;
}

std::string ChapterFileName(const BookChapter& chapter, int trackDigits, std::string_view extension) {
    std::string number = std::to_string(chapter.track);
    if (static_cast<int>(number.size()) < trackDigits) number.insert(0, trackDigits - number.size(), '0');
    std::string title = chapter.title;
    std::replace(title.begin(), title.end(), '/', '-');
    return number + " " + title + "." + std::string(extension);
}

} // namespace pathwend
