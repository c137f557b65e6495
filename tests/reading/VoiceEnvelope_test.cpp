#include <gtest/gtest.h>

#include "reading/PathwendUtils.h"
#include "resources/PathwendConst.h"
#include "tests/reading/BookText.h"

namespace pathwend {
namespace {

using test::Book;

std::string Wrapped(std::string_view sentence) {
    return WrapNarration(Book(sentence));
}

TEST(ClosesQuotation, CountsDoubleQuotesOutsideTheMarkup) {
    const struct {
        std::string text;
        bool closes;
    } cases[] = {
        {"dummy", false},
        {"", false},
        {Book("he said.″"), true},                        // the only quote is the last character
        {Book("″Wait here."), false},                     // the only quote is the first character
        {Book("   ″  \r\n"), true},                       // trimmed before the test
        {Wrapped("″Go,″"), true},                         // the voice tag's own quotes do not count
        {Wrapped("I will be back.″"), true},              // last once the closing tag is gone
        {Wrapped("″Wait here."), false},                  //
        {Wrapped("back.″ <silence msec=″500″/>"), false}, // a blank stays between quote and tag
        {Wrapped("″Yes″ and ″no″ and ″maybe."), true},    // five quotes
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClosesQuotation(c.text), c.closes) << c.text;
}

TEST(StripTags, RemovesTagsAndEndsOnStrayBrackets) {
    const struct {
        std::string text;
        std::string stripped;
    } cases[] = {
        {"no brackets at all", "no brackets at all"},
        {Wrapped("The door was open."), "The door was open."},
        {"a <b>c</b> d<silence msec=\"500\"/>", "a c d"},
        {"a > b", "a  b"},  // ">" before any "<" is dropped alone
        {"a < b", "a  b"},  // "<" with no ">" after it is dropped alone
        {"x<y <z", "xy z"}, //
        {"<a<b>c>", "c"},   // the first "<" through the first ">", then the stray ">"
        {">x<tag>y", "xy"}, //
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StripTags(c.text), c.stripped) << c.text;
}

TEST(WrapNarration, JoinsMarkupAndSentenceWithNothingBetween) {
    EXPECT_EQ(WrapNarration("The door was open."),
              "<VOICE REQUIRED=\"Name=Microsoft Sam\">The door was open.</VOICE>");
    EXPECT_EQ(WrapNarration(""), std::string(VoiceOpenMarkup) + std::string(VoiceCloseMarkup));
    EXPECT_EQ(VoiceOpenTag(0), VoiceOpenMarkup);
    EXPECT_EQ(VoiceOpenTag(7), VoiceOpenMarkup);
}

TEST(StripLineBreaks, RemovesOnlyCarriageReturnsAndLineFeeds) {
    EXPECT_EQ(StripLineBreaks("one\r\ntwo"), "onetwo");
    EXPECT_EQ(StripLineBreaks("a\tb c\x01\r"), "a\tb c\x01");
    EXPECT_EQ(StripLineBreaks("\n\r\n"), "");
}

} // namespace
} // namespace pathwend
