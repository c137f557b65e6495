// Next and Previous of the media keys: where the caret goes in the view's text.
#include <gtest/gtest.h>

#include "reading/ParagraphMove.h"
#include "tests/reading/MarkedText.h"

namespace pathwend {
namespace {

// '|' marks the caret before the move and '^' where it lands.
struct Case {
    const char* next;
    const char* previous;
};

const Case Cases[] = {
    {"|One.\r\n^Two.\r\n", "^One.\r\n|Two.\r\n"},
    {"On|e.\r\n^Two.\r\n", "^On|e.\r\nTwo.\r\n"},                    // no paragraph before: the start
    {"One.|\r\n\r\n  \r\n^Two.\r\n", "^One.\r\n\r\n \r\n|Two.\r\n"}, // blank lines passed over
    {"One.\r\nTw^|o.\r\n", "^One.\r\nTw|o.\r\n"},                    // the last paragraph: stays
    {"One.\r\n^|Two.", "^One.\r\n\r\nTwo|."},                        // no paragraph after: stays
    {"^|", "^|"},
    {"One.\r\n^|\r\n", "One.\r\n^Two.\r\nThree|."},
};

using test::Parse;

TEST(ParagraphMove, GoesToTheStartOfTheNextAndThePreviousParagraph) {
    for (const Case& c : Cases) {
        const test::Marked next = Parse(c.next);
        EXPECT_EQ(NextParagraphStart(next.text, next.caret), next.target) << c.next;
        const test::Marked previous = Parse(c.previous);
        EXPECT_EQ(PreviousParagraphStart(previous.text, previous.caret), previous.target) << c.previous;
    }
}

} // namespace
} // namespace pathwend
