// The rows that respell names and passages of the shipped book must act on that book: each fires
// on text that is still there when its turn comes and changes it, except B89 (its replacement is
// its find) and B170 (earlier rows always take its text first).
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "platform/RtfReader.h"
#include "reading/PathwendUtils.h"
#include "rules/PronunciationRules.h"

namespace pathwend {
namespace {

struct Effect {
    int fired = 0;
    int changed = 0;
};

// Runs one chain row by row, noting for every row whether it fired and whether it changed the text.
std::string RunChain(std::span<const PronunciationRule> table, std::string text,
                     std::map<std::string, Effect>& effects) {
    int32_t chapter = 0;
    for (const PronunciationRule& rule : table) {
        const bool fired = Fires(rule, text);
        std::string after = ApplyRule(rule, text, chapter);
        Effect& e = effects[std::string(rule.Label)];
        e.fired += fired;
        e.changed += after != text;
        text = std::move(after);
    }
    return text;
}

// Every paragraph of the book through both chains, cut into sentences as a read pass cuts them.
std::map<std::string, Effect> EffectsOnShippedBook() {
    const std::string path = std::string(PATHWEND_SOURCE_DIR) + "/resources/Pathwend.rtf";
    const std::string text = LoadDocument(ReadFileBytes(path, path)).PlainText();
    std::map<std::string, Effect> effects;
    size_t start = 0;
    for (size_t lf; (lf = text.find('\n', start)) != std::string::npos; start = lf + 1) {
        std::string paragraph = text.substr(start, lf - start + 1);
        if (TrimText(paragraph).empty()) continue;
        paragraph = RunChain(ParagraphRuleTable, paragraph, effects);
        while (!TrimText(paragraph).empty()) {
            const std::string sentence = TrimText(ExtractFirstSentence(paragraph));
            paragraph = TrimText(paragraph);
            paragraph.erase(0, std::min(paragraph.size(), sentence.size() + 1));
            RunChain(SentenceRuleTable, StripLineBreaks(WrapNarration(sentence)), effects);
        }
    }
    return effects;
}

TEST(BookRows, EachActsOnTheShippedBook) {
    const std::set<std::string> bookRows = {
        "A11",  "A22",  "A29",  "A31",  "B2",   "B89",  "B95",  "B98",  "B101", "B115", "B119",
        "B123", "B136", "B156", "B170", "B231", "B237", "B254", "B257", "B263", "B264", "B266",
        "B291", "B292", "B293", "B294", "B295", "B302", "B305", "B309", "B310", "B311", "B312",
        "B313", "B315", "B319", "B320", "B328", "B338", "B357", "B370", "B373", "B374", "B384",
        "B387", "B394", "B399", "B402", "B406", "B409", "B411", "B415", "B432"};
    const auto effects = EffectsOnShippedBook();
    for (const std::string& label : bookRows) {
        const Effect e = effects.count(label) ? effects.at(label) : Effect{};
        if (label == "B170") {
            EXPECT_EQ(e.fired, 0) << label;
        } else if (label == "B89") {
            EXPECT_GT(e.fired, 0) << label;
            EXPECT_EQ(e.changed, 0) << label;
        } else {
            EXPECT_GT(e.changed, 0) << label << " never changes the book's text";
        }
    }
}

} // namespace
} // namespace pathwend
