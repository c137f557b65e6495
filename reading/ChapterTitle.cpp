#include "reading/ChapterTitle.h"

#include <algorithm>

#include "platform/Codepage1252.h"
#include "reading/PathwendUtils.h"
#include "rules/PronunciationRules.h"

namespace pathwend {

std::string ChapterTitle(int32_t chapter) {
    if (chapter == 0) return "Preface";
    const auto row = std::find_if(SentenceRuleTable.begin(), SentenceRuleTable.end(),
                                  [&](const PronunciationRule& rule) { return rule.Chapter == chapter; });
    if (row == SentenceRuleTable.end()) return "Chapter " + std::to_string(chapter);
    std::string title;
    bool wordStart = true;
    for (char c : TrimText(row->Pairs[0].Replacement)) {
        title += wordStart && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        wordStart = c == ' ';
    }
    return Cp1252ToUtf8(title);
}

} // namespace pathwend
