/*
 * Checks text search and selection in the in-memory rich text view, where positions count
 * characters from zero and bad ranges are clamped or find nothing.
 */
#include "platform/RichTextView.h"

#include <gtest/gtest.h>

namespace pathwend {
namespace {

TEST(MemoryRichText, FindTextLooksOnlyInsideItsWindow) {
    // CR and LF count as two positions, so "two" starts at 5 and ends before 8: a window of 8 from
    // 0 holds it, one of 7 does not.
    const MemoryRichText view("one\r\ntwo\r\nthree\r\n");
    const struct {
        const char* what;
        int32_t start, count, expected;
    } cases[] = {
        {"\r\n", 0, 100, 3}, {"\r\n", 4, 100, 8},    {"two", 0, 8, 5},  {"two", 0, 7, -1}, // must end inside
        {"three", 6, 5, -1}, {"three", 10, 5, 10},   {"x", 0, 100, -1}, {"", 0, 5, -1},    {"one", -1, 5, -1},
        {"one", 0, 0, -1},   {"\r\n", 15, 1000, 15},
    };
    for (const auto& c : cases)
        EXPECT_EQ(view.FindText(c.what, c.start, c.count), c.expected)
            << c.what << " " << c.start << " " << c.count;
}

TEST(MemoryRichText, SelectionIsClamped) {
    MemoryRichText view("abcdef");
    view.SetSelStart(2);
    view.SetSelLength(3);
    EXPECT_EQ(view.SelText(), "cde");
    view.SetSelLength(100);
    EXPECT_EQ(view.SelLength(), 4);
    // Moving the start also drops the old selection length.
    view.SetSelStart(99);
    EXPECT_EQ(view.SelStart(), 6);
    EXPECT_EQ(view.SelLength(), 0);
    view.SetSelStart(-5);
    EXPECT_EQ(view.SelStart(), 0);
}

} // namespace
} // namespace pathwend
