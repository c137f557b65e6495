#pragma once
// Row builders for the two rule tables, so that every entry of a table reads as one line:
//   Row("B7", Pair("conveyed", "cun vaid"))                         trigger is the find
//   Row("B134", Trigger(" tooth "), Pair("tooth", "toooth"))        trigger differs from the find
//   Row("B103", Either(" Ole ", " ole "), Pair(...), Pair(...))     fires on either text
//   Row("B4", TriggerUnless("--", "cr--"), Pair(...))               fires on the first unless the second is
//   there Row("B50", ChapterHeading(40, "CHAPTER XL", "Chapter Forty"))  records chapter 40 when it fires
//   Row("B291", WithheldName())                                     a place kept for a row of the shipped
//   book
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

// Rows whose texts are names or passages of the shipped book keep their place in the order with
// a trigger that no sentence of the book holds (two control bytes, then a phrase), so they never
// fire. Fill one by replacing its line with the book's row.
inline constexpr std::string_view WithheldNameText = "\x01\x02withheld name";
inline constexpr std::string_view WithheldNameOtherText = "\x01\x02withheld name, other form";
inline constexpr std::string_view WithheldPassageText = "\x01\x02withheld passage";

constexpr ReplacementPair WithheldName() {
    return Pair(WithheldNameText, WithheldNameText);
}
constexpr ReplacementPair WithheldPassage() {
    return Pair(WithheldPassageText, WithheldPassageText);
}

// A name row of the form: trigger "a" or "b": "a" -> ..., then "b" -> ...
struct WithheldNameEitherRow {};
constexpr WithheldNameEitherRow WithheldNameEither() {
    return {};
}
constexpr PronunciationRule Row(std::string_view label, WithheldNameEitherRow) {
    return Row(label, Either(WithheldNameText, WithheldNameOtherText),
               Pair(WithheldNameText, WithheldNameText), Pair(WithheldNameOtherText, WithheldNameOtherText));
}

} // namespace pathwend::rule_rows
