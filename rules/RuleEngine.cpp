// The rule engine: the trigger test, the replacement, one rule, and the two chains.
#include "rules/PronunciationRules.h"

namespace pathwend {

// The second text is looked up only when the first leaves the answer open. An empty Trigger fires
// in no mode, because Contains rejects an empty sub.
bool Fires(const PronunciationRule& rule, std::string_view text) {
    switch (rule.Mode) {
    case TriggerMode::Single:
        return Contains(rule.Trigger, text);
    case TriggerMode::Either:
        return Contains(rule.Trigger, text) || Contains(rule.OtherTrigger, text);
    case TriggerMode::Excluding:
        return Contains(rule.Trigger, text) && !Contains(rule.OtherTrigger, text);
    }
    return false;
}

namespace {

// Each rule works on the output of the one before, so the order of rows matters: in "Dr.Wm. Hill",
// A2 gives " Doctor Wm. Hill", and only then does A23 find its " Wm.".
std::string ApplyTable(std::span<const PronunciationRule> table, std::string text, int32_t& lastChapter,
                       const ReplacementObserver* observer) {
    for (const PronunciationRule& rule : table)
        text = ApplyRule(rule, std::move(text), lastChapter, observer);
    return text;
}

} // namespace

// The empty checks matter because string_view::find reports an empty sub at position 0.
bool Contains(std::string_view sub, std::string_view text) {
    return !sub.empty() && !text.empty() && text.find(sub) != std::string_view::npos;
}

// Replacing "aa" by "b" in "aaa" hits at 0, resumes at 2 and gives "ba".
std::string ReplaceAll(std::string_view text, std::string_view find, std::string_view replacement,
                       std::vector<size_t>* hits) {
    // An empty find would match everywhere without advancing; treat it as absent.
    std::size_t hit = find.empty() ? std::string_view::npos : text.find(find);
    if (hit == std::string_view::npos) return std::string(text);
    std::string result;
    result.reserve(text.size() + (replacement.size() > find.size() ? replacement.size() - find.size() : 0));
    std::size_t rest = 0;
    do {
        // This is a position in the input text, not in the growing result.
        if (hits) hits->push_back(hit);
        result.append(text.substr(rest, hit - rest));
        result.append(replacement);
        rest = hit + find.size();
        hit = text.find(find, rest);
    } while (hit != std::string_view::npos);
    result.append(text.substr(rest));
    return result;
}

// The gate is tested once, on the incoming text; the second pair then works on the first one's
// output.
std::string ApplyRule(const PronunciationRule& rule, std::string text, int32_t& lastChapter,
                      const ReplacementObserver* observer) {
    if (!Fires(rule, text)) return text;
    std::vector<size_t> hits;
    for (int i = 0; i < rule.PairCount && i < 2; ++i) {
        const ReplacementPair& pair = rule.Pairs[i];
        // Keeps the observer from being told of a pair with no hits. A7 fires on "(d--d", yet
        // neither of its finds, which begin with a blank, occurs there.
        if (!Contains(pair.Find, text)) continue;
        if (!observer) {
            text = ReplaceAll(text, pair.Find, pair.Replacement);
            continue;
        }
        // ReplaceAll appends, so the first pair's positions must go.
        hits.clear();
        text = ReplaceAll(text, pair.Find, pair.Replacement, &hits);
        (*observer)(pair, hits);
    }
    // Depends on the gate alone, even if no pair changed the text.
    if (rule.Chapter != 0) lastChapter = rule.Chapter;
    return text;
}

std::string ApplyParagraphRules(std::string paragraph, const ReplacementObserver* observer) {
    int32_t noChapter = 0; // the paragraph rules record none
    return ApplyTable(ParagraphRuleTable, std::move(paragraph), noChapter, observer);
}

std::string ApplySentenceRules(std::string sentence, int32_t& lastChapter,
                               const ReplacementObserver* observer) {
    return ApplyTable(SentenceRuleTable, std::move(sentence), lastChapter, observer);
}

} // namespace pathwend
