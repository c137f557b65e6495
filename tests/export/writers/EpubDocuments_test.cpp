// The read-along book's documents: the book's look kept, each spoken sentence in a span.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export/writers/EpubDocuments.h"

namespace pathwend {
namespace {

TEST(ChapterXhtml, KeepsTheBooksLookWithEachSpokenSentenceInASpan) {
    // Italics running across two sentences are cut at the sentence ends, so that the spans nest.
    const RtfDocument book = ParseRtf("{\\rtf1\\ansi \\pard\\qc{\\b CHAPTER I.}\\par\\pard\\par"
                                      "\\pard\\fi360 One {\\i two. Three} <four> & caf\\'e9.\\par}");
    BookChapter front, first;
    front.track = 0;
    first.track = 1;
    first.title = "Chapter One";
    //                          CHAPTER I.\r\n\r\nOne two. Three <four> & caf\xe9.
    first.spans = {{0, 10}, {14, 22}, {23, 43}};
    const SpokenChapter spoken[] = {{&front, "", {}, 0}, {&first, "", {}, 0}};
    const std::vector<ChapterText> texts = ChapterTexts(book, spoken);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[1].firstParagraph, 0u);
    EXPECT_EQ(texts[1].heading, 0);
    EXPECT_EQ(ChapterLabel(book, texts[1], spoken[1]), "CHAPTER I.");
    const std::string xhtml = ChapterXhtml(book, texts[1], spoken[1], "CHAPTER I.", "en");
    const std::string body = xhtml.substr(xhtml.find("<body>"));
    EXPECT_EQ(body, "<body><section epub:type=\"chapter\">\n"
                    "<h1 class=\"centre\"><span id=\"s1\"><b>CHAPTER I.</b></span></h1>\n"
                    "<p class=\"indent\"><span id=\"s2\">One <i>two.</i></span><i> </i><span id=\"s3\"><i>Three</i>"
                    " &lt;four&gt; &amp; caf\u00e9.</span></p>\n"
                    "</section></body></html>\n");
    EXPECT_EQ(ClockValue(3'723'004), "1:02:03.004");
}

} // namespace
} // namespace pathwend
