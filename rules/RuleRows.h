#pragma once
// Row builders for the two rule tables, so that every entry of a table reads as one line:
//   Row("B7", Pair("conveyed", "cun vaid"))                     trigger is the find
//   Row("B134", Trigger(" tooth "), Pair("tooth", "toooth"))    trigger differs from the find
//   Row("B103", Either(" Ole ", " ole "), Pair(...), Pair(...)) fires on either text
//   Row("B4", TriggerUnless("--", "cr--"), Pair(...))           fires on the first unless the second is there
//   Row("B50", ChapterHeading(40, "CHAPTER XL", "Chapter Forty")) records chapter 40 when it fires
#include <cstdint>
#include <string_view>

#include "rules/PronunciationRules.h"

namespace pathwend::rule_rows {

struct Gate {
    std::string_view Trigger;
    std::string_view OtherTrigger;
    TriggerMode Mode;
};

struct Heading {
    int32_t Number;
    std::string_view Find;
    std::string_view Replacement;
};

constexpr ReplacementPair Pair(std::string_view find, std::string_view replacement) {
    return {find, replacement};
}
constexpr Gate Trigger(std::string_view trigger) {
    return {trigger, {}, TriggerMode::Single};
}
constexpr Gate Either(std::string_view trigger, std::string_view other) {
    return {trigger, other, TriggerMode::Either};
}
constexpr Gate TriggerUnless(std::string_view trigger, std::string_view other) {
    return {trigger, other, TriggerMode::Excluding};
}
constexpr Heading ChapterHeading(int32_t number, std::string_view find, std::string_view replacement) {
    return {number, find, replacement};
}

constexpr PronunciationRule Row(std::string_view label, Gate gate, ReplacementPair pair) {
    return {label, gate.Trigger, gate.OtherTrigger, gate.Mode, {pair, {}}, 1, 0};
}
constexpr PronunciationRule Row(std::string_view label, Gate gate, ReplacementPair first,
                                ReplacementPair second) {
    return {label, gate.Trigger, gate.OtherTrigger, gate.Mode, {first, second}, 2, 0};
}
constexpr PronunciationRule Row(std::string_view label, ReplacementPair pair) {
    return Row(label, Trigger(pair.Find), pair);
}
constexpr PronunciationRule Row(std::string_view label, Heading heading) {
    PronunciationRule rule = Row(label, Pair(heading.Find, heading.Replacement));
    rule.Chapter = heading.Number;
    return rule;
}

} // namespace pathwend::rule_rows
