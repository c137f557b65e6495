#include <gtest/gtest.h>

#include "reading/PathwendUtils.h"
#include "tests/reading/BookText.h"

namespace pathwend {
namespace {

using test::Book;

struct CutCase {
    const char* input;
    const char* sentence; // nullptr: the whole input comes back unchanged
};

// Each row names the terminator that decides in a comment.
const CutCase CutCases[] = {
    {"The road was long. We walked on.", "The road was long."},             // "." extra 0
    {"″Stay here,″ she said.", "″Stay here,″"},                             // ,″ keeps the quote
    {"She said, ″Stay here.″", "She said,"},                                // , ″ quote starts next
    {"″Stay here.″ Then she left.", "″Stay here.″"},                        // .″ wins the tie with .
    {"Wait. ″Go.″ Now.", "Wait."},                                          // first . before first .″
    {"Is it far? Not very.", "Is it far?"},                                 // ? extra 0
    {"″Is it far?″ he asked.", "″Is it far?″"},                             // ?″ wins the tie with ?
    {"″Is it far?!″ he cried. Then he ran.", "″Is it far?!″"},              // ?!″ extra 3
    {"″Is it far?!″ he cried: then he ran.", "″Is it far?!"},               // a later colon: extra 1
    {"Stop! Wait for me.", "Stop!"},                                        // ! keeps the blank
    {"″Stop!″ he called.", "″Stop!″"},                                      // ! keeps the quote
    {"He came back!Then he left.", "He came back!T"},                       // ! keeps whatever follows
    {"Take three things: a lamp, a rope and bread.", "Take three things:"}, // :
    {"Why? See below: it is simple.", "Why?"},                              // ? with extra 1 from :
    {"The price was 3.50 each.", "The price was 3."},                       // . inside a number
    {"And then--″ he stopped.", "And then--″"},                             // --″ extra 2
    {"I wonder…″ she said.", "I wonder…″"},                                 // …″ extra 1
    {"He wrote 'done') and left.", "He wrote 'done')"},                     // ')
    {"What?… No matter. Go on.", nullptr},                                  // ?… before the first .
    {"Why? What?… Never mind.", nullptr},                                   // the earlier ? does not count
    {"Did you say ″north″? I heard ″south″.", nullptr},                     // ″? before the first .
    {"It was late. Did he say ″no″? Maybe.", "It was late."},               // ″? after the first .
    {"A line with no end", nullptr},                                        // no terminator
    {"   Leading spaces. Then more.   ", "Leading spaces."},                // blanks count, then trimmed
    {"", nullptr},                                                          // empty
    {"   ", nullptr},                                                       // blanks only
    {" A line with no end \r\n", nullptr},                                  // no cut: not trimmed
    {"  ″Is it far?!″", "″Is it far?!″"},                                   // extra reaches past the end
    {"Come here!", "Come here!"},                                           // extra reaches past the end
    {"Mr. Gray came.", "Mr."},                                              // abbreviation cut at its period
};

TEST(ExtractFirstSentence, CutsAtTheEarliestTerminator) {
    for (const CutCase& c : CutCases) {
        const std::string input = Book(c.input);
        const std::string expected = c.sentence ? Book(c.sentence) : input;
        EXPECT_EQ(ExtractFirstSentence(input), expected) << "input: " << c.input;
    }
}

TEST(TrimText, RemovesControlCharactersAndBlanksButNotTheNoBreakSpace) {
    EXPECT_EQ(TrimText("\x01 \t\r\nword one\xA0\r\n\x1F "), "word one\xA0");
    EXPECT_EQ(TrimText("\xA0x"), "\xA0x");
    EXPECT_EQ(TrimText(" \r\n "), "");
}

} // namespace
} // namespace pathwend
