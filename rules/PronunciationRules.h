#pragma once
// The pronunciation rules: two ordered chains of gated, case-sensitive literal replacements.
// Stage A runs on each paragraph before it is cut into sentences; stage B on each wrapped
// sentence just before it is spoken. Texts are Windows-1252 byte strings.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pathwend {

enum class TriggerMode {
    Single,    // fires when Trigger occurs
    Either,    // Trigger or OtherTrigger occurs (the second tested only when the first is absent)
    Excluding, // Trigger occurs and OtherTrigger does not (the second tested only when the first is present)
};

struct ReplacementPair {
    std::string_view Find;
    std::string_view Replacement;
};

struct PronunciationRule {
    std::string_view Label; // "A7", "B286": the row's name in the tables
    std::string_view Trigger;
    std::string_view OtherTrigger; // empty unless Mode is Either or Excluding
    TriggerMode Mode = TriggerMode::Single;
    ReplacementPair Pairs[2];
    int PairCount = 1;
    int32_t Chapter = 0; // chapter number recorded when the rule fires; 0 records nothing
};

extern const std::span<const PronunciationRule> ParagraphRuleTable; // A1 .. A32
extern const std::span<const PronunciationRule> SentenceRuleTable;  // B1 .. B434

// Told of every replacement a chain makes, in order: the pair, and where its find was hit in the
// text as it was just before (ascending, never overlapping). Lets a caller map positions of the
// result back to the text it came from.
using ReplacementObserver = std::function<void(const ReplacementPair& pair, std::span<const size_t> hits)>;

// Whether sub occurs in text (exact bytes); false when either is empty.
bool Contains(std::string_view sub, std::string_view text);
// Every occurrence of find replaced, left to right, never overlapping; the inserted
// replacement is not searched again. Linear in the size of text. An empty find changes nothing.
// When hits is given, the positions of the occurrences in text are appended to it.
std::string ReplaceAll(std::string_view text, std::string_view find, std::string_view replacement,
                       std::vector<size_t>* hits = nullptr);
// Whether the rule's trigger test passes on text (its replacements are then made).
bool Fires(const PronunciationRule& rule, std::string_view text);
// Runs one rule. When it fires and has a chapter number, stores it in lastChapter after the
// replacements. observer, when given, is told of each replacement made.
std::string ApplyRule(const PronunciationRule& rule, std::string text, int32_t& lastChapter,
                      const ReplacementObserver* observer = nullptr);

// Stage A over a paragraph (records no chapter).
std::string ApplyParagraphRules(std::string paragraph, const ReplacementObserver* observer = nullptr);
// Stage B over a wrapped sentence; a chapter-heading row that fires stores its number in lastChapter.
std::string ApplySentenceRules(std::string sentence, int32_t& lastChapter,
                               const ReplacementObserver* observer = nullptr);

} // namespace pathwend
