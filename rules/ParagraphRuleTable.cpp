// The paragraph rules, A1 to A32, run in this order on every paragraph before it is cut into
// sentences. Most finds hold a period, a colon or an exclamation mark, where the sentence cutter
// would otherwise end a sentence; A7 comes here so that it acts before the sentence rules turn
// dashes into pauses.
//
// How to read a row: Row(label, Pair(find, replacement)) fires when its find occurs; a Trigger,
// Either or TriggerUnless before the pairs gives the texts that decide instead. Texts are
// Windows-1252 bytes, exact to the blank; "\x85" is the ellipsis character.
//
// A11, A22, A29 and A31 belong to names of persons and places in the shipped book: two abbreviated
// place names (Oss., Bren.), a person's initials (J.Q.) and a name with a regnal numeral
// (Hrodwin III). A29 must stay in this table: it extends the name that B402 respells in the
// sentence rules.
#include "rules/PronunciationRules.h"
#include "rules/RuleRows.h"

namespace pathwend {
namespace {

using namespace rule_rows;

// clang-format off
constexpr PronunciationRule ParagraphRules[] = {
    Row("A1", Pair("Mr.", "Mister")),
    Row("A2", Pair("Dr.", " Doctor ")),
    Row("A3", Pair("St.", "Saint")),
    Row("A4", Pair("Rev.", "Reverand")),
    Row("A5", Pair("A.M.", "AM <silence msec=\"500\"/>")),
    Row("A6", Pair("P.M.", "PM <silence msec=\"500\"/>")),
    Row("A7", Either("d---d", "d--d"), Pair(" d---d", " (minor expleteive deleted) "), Pair(" d--d", " (minor expleteive deleted) ")),
    Row("A8", Pair("4.20", "four twenty")),
    Row("A9", Pair("\"No.", " no ")),
    Row("A10", Pair(" Thos.", " Thomas")),
    Row("A11", Pair("Oss.", " Ossory ")),
    Row("A12", Trigger("Alex."), Pair(" Alex.", " Alexander")),
    Row("A13", Pair(" SR.", " senior ")),
    Row("A14", Pair(" IX.", " nine ")),
    Row("A15", Pair(" Gov.", " governor ")),
    Row("A16", Pair("i.e.", " I E ")),
    Row("A17", Pair("Capt.", " Captain ")),
    Row("A18", Pair("N.B.--This", " N B this ")),
    Row("A19", Pair("$1,184.40", " One thousand one hundred eighty four dollars and forty cents ")),
    Row("A20", Pair("$366.36", " three hundred sixty six dollars and thirty six sense ")),
    Row("A21", Pair("Col.", " colonel ")),
    Row("A22", Pair("J.Q.", " Jay Kew ")),
    Row("A23", Pair(" Wm.", " William ")),
    Row("A24", Pair(" GEO.", " George ")),
    Row("A25", Pair("Sh--!", "shush")),
    Row("A26", Pair("$2.50", " Two dollars fifty cents ")),
    Row("A27", Pair("U.S.", " ewe ess ")),
    Row("A28", Pair(" 4:30 ", " four thirty ")),
    Row("A29", Trigger("Hrodwin III"), Pair(" Hrodwin III", " Hrodwin the third")),
    Row("A30", Pair("i.e.", " I E ")),
    Row("A31", Pair("Bren.", " Brenmoor ")),
    Row("A32", Pair(" Jan. ", " January ")),
};
// clang-format on

} // namespace

constinit const std::span<const PronunciationRule> ParagraphRuleTable{ParagraphRules};

} // namespace pathwend
