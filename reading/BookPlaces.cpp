/*
 * Finds places in a book's text: sentence and word starts, chapters with their titles, and the
 * position to resume from. Text is handled one line-feed-terminated paragraph at a time, and
 * sentences are cut after the paragraph rules have run, then mapped back to positions in the
 * unchanged text. BookChapters builds a list ordered by start, which the chapter lookups then
 * search. The functions keep no state between calls.
 */
#include "reading/BookPlaces.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <optional>

#include "reading/ChapterTitle.h"
#include "reading/PathwendUtils.h"
#include "rules/PronunciationRules.h"

namespace pathwend {

namespace {

// The maximum is taken before the cast: a negative position cast directly would become huge and
// land at the end instead of 0.
size_t Clamp(std::string_view text, int32_t position) {
    return std::min(static_cast<size_t>(std::max(position, 0)), text.size());
}

// The paragraph holding position: from the start of its line through its line feed (or the end).
struct Line {
    size_t start = 0;
    size_t end = 0;
};
// At the end of the text this gives an empty line starting at text.size(), which is what stops the
// loops that step from line to line.
Line LineFrom(std::string_view text, size_t start) {
    const size_t feed = text.find('\n', start);
    return {start, feed == std::string_view::npos ? text.size() : feed + 1};
}
Line LineAt(std::string_view text, size_t at) {
    const size_t feedBefore = at == 0 ? std::string_view::npos : text.rfind('\n', at - 1);
    return LineFrom(text, feedBefore == std::string_view::npos ? 0 : feedBefore + 1);
}

// Sentence starts of the line, as view positions.
std::vector<int32_t> StartsIn(std::string_view text, Line line) {
    std::vector<int32_t> starts;
    for (const TextSpan& sentence : ParagraphSentences(text.substr(line.start, line.end - line.start)))
        starts.push_back(static_cast<int32_t>(line.start) + sentence.begin);
    return starts;
}

// The cast keeps bytes from 0x80 up, negative where char is signed, from counting as blanks.
bool IsBlank(char c) {
    return static_cast<unsigned char>(c) <= 0x20;
}

// A short line under a heading is its title ("The Camp Meeting", "Mr. Spurling's Bill"); a
// sentence ends in its stop.
bool IsTitleLine(std::string_view line) {
    const std::string title = TrimText(line);
    if (title.empty() || title.size() > 80) return false;
    // Closing quotes and brackets are skipped to reach the stop inside them, so a line ending in a
    // full stop and a quote is no title. Only the end counts: the stop in "Mr." does no harm.
    const size_t last = title.find_last_not_of("\"'\x94\x92)");
    return last != std::string::npos && std::string_view(".?!").find(title[last]) == std::string_view::npos;
}

// Where the preface starts in front, the text before the first chapter: its heading line, else
// its first line that is not blank; none when every line is.
std::optional<int32_t> PrefaceStart(std::string_view front) {
    std::optional<int32_t> first;
    for (Line line = LineAt(front, 0); line.start < front.size(); line = LineFrom(front, line.end)) {
        const std::string trimmed = TrimText(front.substr(line.start, line.end - line.start));
        if (trimmed.empty()) continue;
        if (!first) first = static_cast<int32_t>(line.start);
        // A heading is a short line; a paragraph of megabytes is never named word by word.
        constexpr size_t kLongestHeading = 200;
        if (trimmed.size() <= kLongestHeading && ChapterName(trimmed) == ChapterTitle(0))
            return static_cast<int32_t>(line.start);
    }
    return first;
}

} // namespace

// The returned spans are relative to the paragraph. The observer records in map what the paragraph
// rules replace, so that a sentence cut from the changed text can be traced to the original
// characters.
std::vector<TextSpan> ParagraphSentences(std::string_view paragraph) {
    std::vector<TextSpan> sentences;
    PositionMap map(paragraph.size());
    const ReplacementObserver observer = map.Observer();
    std::string rest = ApplyParagraphRules(std::string(paragraph), &observer);
    size_t restOffset = 0;
    int32_t spokenUpTo = 0;
    while (!TrimText(rest).empty()) {
        const SentenceCut cut = TakeFirstSentence(rest, restOffset);
        // The sentence gets a fresh map of its own because no sentence rules run on it here.
        const SentenceOrigin origin(paragraph, 0, map, cut.offset, PositionMap(cut.sentence.size()), spokenUpTo);
        // A sentence with no characters of the book behind it has no place to go to and is
        // dropped.
        if (!origin.Book().Empty()) sentences.push_back(origin.Book());
        spokenUpTo = origin.Book().end;
    }
    return sentences;
}

// Strictly after position, so a call from a sentence start moves on. When no sentence follows,
// position comes back unchanged, and SentenceStartAt relies on that.
int32_t NextSentenceStart(std::string_view text, int32_t position) {
    for (Line line = LineAt(text, Clamp(text, position)); line.start < text.size();
         line = LineFrom(text, line.end))
        for (int32_t start : StartsIn(text, line))
            if (start > position) return start;
    return position;
}

int32_t PreviousSentenceStart(std::string_view text, int32_t position) {
    // line.start - 1 is the line feed of the paragraph before, which LineAt counts as part of it.
    // The test for 0 below must come before this step, or the subtraction would wrap.
    for (Line line = LineAt(text, Clamp(text, position));; line = LineAt(text, line.start - 1)) {
        const std::vector<int32_t> starts = StartsIn(text, line);
        for (auto start = starts.rbegin(); start != starts.rend(); ++start)
            if (*start < position) return *start;
        if (line.start == 0) return position;
    }
}

int32_t SentenceStartAt(std::string_view text, int32_t position) {
    const size_t at = Clamp(text, position);
    const std::vector<int32_t> starts = StartsIn(text, LineAt(text, at));
    // Finds the first start beyond at; the one before it is the sentence holding at. With starts
    // 0, 20 and 45, both 20 and 44 give 20. The starts must be in ascending order.
    const auto after = std::upper_bound(starts.begin(), starts.end(), static_cast<int32_t>(at));
    if (after != starts.begin()) return *(after - 1);
    // Before the paragraph's first sentence: its blanks, or a blank line.
    const int32_t next = NextSentenceStart(text, static_cast<int32_t>(at));
    return next == static_cast<int32_t>(at) ? position : next;
}

int32_t WordStartAt(std::string_view text, int32_t position) {
    const auto at = static_cast<int32_t>(Clamp(text, position));
    const TextSpan word = WholeWords(text, {at, at + 1});
    // The minimum keeps the result from ever moving forward past the given position.
    return word.Empty() ? at : std::min(word.begin, at);
}

// A cheap test for chapter rows on the raw paragraph comes first, so the full rules run on few
// paragraphs. A paragraph is a chapter only if those rules then set a number; -1 means none did.
std::vector<ChapterPlace> BookChapters(std::string_view text) {
    std::vector<ChapterPlace> chapters;
    const auto headingRow = [](std::string_view line) {
        return std::any_of(SentenceRuleTable.begin(), SentenceRuleTable.end(),
                           [&](const PronunciationRule& rule) { return rule.Chapter != 0 && Fires(rule, line); });
    };
    for (Line line = LineAt(text, 0); line.start < text.size(); line = LineFrom(text, line.end)) {
        const std::string_view paragraph = text.substr(line.start, line.end - line.start);
        if (!headingRow(paragraph)) continue; // most paragraphs: no chapter row could fire
        // As the pass does: the paragraph rules, the cut, then the sentence rules on each sentence.
        int32_t chapter = -1;
        std::string rest = ApplyParagraphRules(std::string(paragraph));
        size_t restOffset = 0;
        while (!TrimText(rest).empty())
            ApplySentenceRules(TakeFirstSentence(rest, restOffset).sentence, chapter);
        if (chapter < 0) continue;
        // Only the line directly below can be the title: a blank line there, or the end of the
        // text, leaves the chapter untitled.
        const Line under = LineFrom(text, line.end);
        const std::string_view title = text.substr(under.start, under.end - under.start);
        const bool titled = IsTitleLine(title);
        chapters.push_back({chapter, static_cast<int32_t>(line.start),
                            titled ? static_cast<int32_t>(under.start) : -1,
                            ChapterName(paragraph, titled ? title : std::string_view())});
    }
    // Without chapters the whole text counts as front, so a book with no headings still gets one
    // entry, numbered 0. Inserting it first keeps the list ordered by start.
    const size_t front = chapters.empty() ? text.size() : static_cast<size_t>(chapters.front().start);
    if (const std::optional<int32_t> preface = PrefaceStart(text.substr(0, front)))
        chapters.insert(chapters.begin(), {0, *preface, -1, ChapterTitle(0)});
    return chapters;
}

// The last place starting at or before position wins, which needs the list in order; before the
// first place the answer is 0.
int32_t ChapterAt(std::span<const ChapterPlace> chapters, int32_t position) {
    int32_t chapter = 0;
    for (const ChapterPlace& place : chapters)
        if (place.start <= position) chapter = place.chapter;
    return chapter;
}

// If a number occurs twice, the first place gives the name.
std::string ChapterNameOf(std::span<const ChapterPlace> chapters, int32_t chapter) {
    for (const ChapterPlace& place : chapters)
        if (place.chapter == chapter) return place.name;
    return ChapterTitle(chapter);
}

// Returns an index into chapters, not a chapter number.
int ChapterAfter(std::span<const ChapterPlace> chapters, int32_t position) {
    for (size_t i = 0; i < chapters.size(); ++i)
        if (chapters[i].start > position) return static_cast<int>(i);
    return -1;
}

// Strictly before: from inside a chapter this finds its own heading, from exactly on the heading
// the one before. The loop tests i before decrementing, so the unsigned index stops at 0.
int ChapterBefore(std::span<const ChapterPlace> chapters, int32_t position) {
    for (size_t i = chapters.size(); i-- > 0;)
        if (chapters[i].start < position) return static_cast<int>(i);
    return -1;
}

std::string BookFingerprint(std::string_view text) {
    uint64_t hash = 0xcbf29ce484222325ULL; // 64-bit FNV-1a
    for (char c : text) {
        // Without the cast, bytes from 0x80 up could be sign-extended and change the hash between
        // platforms.
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ULL;
    }
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
    return digits;
}

// A passage not heard to its end starts again. Otherwise reading resumes at the next character
// that is not blank: in "One.  Two.", {0, 4} gives 6. After {6, 10} nothing is left, so the last
// passage's start, 6, is returned.
int32_t ResumePosition(std::string_view text, TextSpan heard, bool heardToItsEnd) {
    const size_t begin = Clamp(text, heard.begin);
    if (!heardToItsEnd) return static_cast<int32_t>(begin);
    size_t next = std::max(begin, Clamp(text, heard.end));
    while (next < text.size() && IsBlank(text[next]))
        ++next;
    return next < text.size() ? static_cast<int32_t>(next) : static_cast<int32_t>(begin);
}

// A position counts only for the very text it was stored with. The whole string must be a number
// from 0 to the text's size, so "12x" or an overflowing value gives 0, the start.
int32_t StoredPosition(std::string_view text, std::string_view storedPosition, std::string_view storedFingerprint) {
    if (storedFingerprint != BookFingerprint(text)) return 0;
    int64_t position = -1;
    const char* end = storedPosition.data() + storedPosition.size();
    const auto [stop, error] = std::from_chars(storedPosition.data(), end, position);
    if (error != std::errc() || stop != end || position < 0 || position > static_cast<int64_t>(text.size()))
        return 0;
    return static_cast<int32_t>(position);
}

} // namespace pathwend
