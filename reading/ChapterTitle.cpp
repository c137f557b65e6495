/*
 * Builds the display name of a chapter from its heading line or its number. ChapterName works on
 * single Windows-1252 bytes throughout and converts to UTF-8 once at the end. ChapterTitle feeds
 * the heading text of a rule row through ChapterName, so both routes give the same spelling.
 */
#include "reading/ChapterTitle.h"

#include <algorithm>
#include <vector>

#include "platform/Codepage1252.h"
#include "reading/PathwendUtils.h"
#include "rules/PronunciationRules.h"

namespace pathwend {

namespace {

bool IsUpper(char c) {
    return c >= 'A' && c <= 'Z';
}

std::vector<std::string> Words(std::string_view text) {
    std::vector<std::string> words;
    for (size_t at = 0; at < text.size();) {
        const size_t end = std::min(text.find(' ', at), text.size());
        // Runs of blanks yield no empty words, which Capitalised needs as it reads word[0].
        if (end > at) words.emplace_back(text.substr(at, end - at));
        at = end + 1;
    }
    return words;
}

// "CHAPTER" is "Chapter"; "IX", a Roman numeral, and words with a small letter stay as they are.
std::string Capitalised(std::string word) {
    const bool upper = std::all_of(word.begin(), word.end(), [](char c) { return !(c >= 'a' && c <= 'z'); });
    // Any word made up only of these letters counts as a numeral; their order is not checked.
    const bool numeral = word.find_first_not_of("IVXLCDM") == std::string::npos;
    if (!upper || numeral || !IsUpper(word[0])) return word;
    std::transform(word.begin() + 1, word.end(), word.begin() + 1,
                   [](char c) { return IsUpper(c) ? static_cast<char>(c - 'A' + 'a') : c; });
    return word;
}

} // namespace

std::string ClosedUpLetters(std::string_view line) {
    const std::string trimmed = TrimText(line);
    // Three letters with two blanks between them make five characters.
    if (trimmed.size() < 5) return {};
    std::string closed;
    for (size_t i = 0; i < trimmed.size(); ++i) {
        if (i % 2 == 1 ? trimmed[i] != ' ' : !IsUpper(trimmed[i])) return {};
        if (i % 2 == 0) closed += trimmed[i];
    }
    return closed;
}

std::string ChapterName(std::string_view heading, std::string_view title) {
    std::string line = TrimText(heading);
    // Goes before the closing up, because a final stop would break the pattern of letter, blank,
    // letter.
    while (!line.empty() && (line.back() == '.' || line.back() == ':'))
        line.pop_back();
    if (std::string closed = ClosedUpLetters(line); !closed.empty()) line = closed;
    std::string name;
    for (const std::string& word : Words(line))
        name += (name.empty() ? "" : " ") + Capitalised(word);
    const std::string under = TrimText(title);
    if (!under.empty()) name += (name.empty() ? "" : ": ") + under;
    return Cp1252ToUtf8(name);
}

std::string ChapterTitle(int32_t chapter) {
    // Must come before the search, since 0 in the table marks rows that record no chapter.
    if (chapter == 0) return "Preface";
    const auto row = std::find_if(SentenceRuleTable.begin(), SentenceRuleTable.end(),
                                  [&](const PronunciationRule& rule) { return rule.Chapter == chapter; });
    if (row == SentenceRuleTable.end()) return "Chapter " + std::to_string(chapter);
    return ChapterName(row->Pairs[0].Find);
}

} // namespace pathwend
