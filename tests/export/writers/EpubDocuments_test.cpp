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
    const std::string xhtml = ChapterXhtml(book, texts[1], spoken[1], "CHAPTER I.", "en");
    const std::string body = xhtml.substr(xhtml.find("<body>"));
    EXPECT_EQ(body, "<body><section epub:type=\"chapter\">\n"
                    "<h1 class=\"centre\"><span id=\"s1\"><b>CHAPTER I.</b></span></h1>\n"
                    "<p class=\"indent\"><span id=\"s2\">One <i>two.</i></span><i> </i><span id=\"s3\"><i>Three</i>"
                    " &lt;four&gt; &amp; caf\u00e9.</span></p>\n"
                    "</section></body></html>\n");
    EXPECT_EQ(ClockValue(3'723'004), "1:02:03.004");
}

// The preface's letter-spaced heading and a chapter's heading with its title line are heading
// elements, read as words; the title page before the preface stays paragraphs.
TEST(ChapterXhtml, HeadingsAreHeadingElementsWithTheirTitleLines) {
    const RtfDocument book =
        ParseRtf("{\\rtf1\\ansi \\pard\\qc{\\b THE BOOK}\\par"
                 "\\pard\\qc{\\b P R E F A C E}\\par\\pard Words.\\par"
                 "\\pard\\qc{\\b CHAPTER I}\\par\\pard\\qc{\\i The Start}\\par\\pard More.\\par}");
    //   THE BOOK\r\nP R E F A C E\r\nWords.\r\nCHAPTER I\r\nThe Start\r\nMore.
    BookChapter front, first;
    front.track = 0;
    front.spans = {{0, 8}, {10, 23}, {25, 31}};
    front.headingAt = 10;
    first.track = 1;
    first.spans = {{33, 42}, {44, 53}, {55, 60}};
    first.headingAt = 33;
    first.titleAt = 44;
    const SpokenChapter spoken[] = {{&front, "", {}, 0}, {&first, "", {}, 0}};
    const std::vector<ChapterText> texts = ChapterTexts(book, spoken);
    ASSERT_EQ(texts.size(), 2u);
    const struct {
        size_t chapter;
        const char* body;
    } cases[] = {
        {0, "<body><section epub:type=\"frontmatter\">\n"
            "<p class=\"centre\"><span id=\"s1\"><b>THE BOOK</b></span></p>\n"
            "<h1 class=\"centre spaced\"><span id=\"s2\"><b>PREFACE</b></span></h1>\n"
            "<p><span id=\"s3\">Words.</span></p>\n"
            "</section></body></html>\n"},
        {1, "<body><section epub:type=\"chapter\">\n"
            "<h1 class=\"centre\"><span id=\"s1\"><b>CHAPTER I</b></span><br/><span id=\"s2\"><i>The "
            "Start</i></span></h1>\n"
            "<p><span id=\"s3\">More.</span></p>\n"
            "</section></body></html>\n"},
    };
    for (const auto& c : cases) {
        const std::string xhtml = ChapterXhtml(book, texts[c.chapter], spoken[c.chapter], "Name", "en");
        EXPECT_EQ(xhtml.substr(xhtml.find("<body>")), c.body);
    }
}

// Each sentence's clip runs to the next one's start: the pauses belong to the clips, and the
// clips together are the chapter's audio.
TEST(ChapterSmil, ClipsAreContiguousFromTheStartToTheEndOfTheAudio) {
    const RtfDocument book = ParseRtf("{\\rtf1\\ansi \\pard One. Two. Three.\\par}");
    BookChapter chapter;
    chapter.track = 1;
    chapter.spans = {{0, 4}, {5, 9}, {10, 16}};
    const SpokenChapter spoken{&chapter,
                               "",
                               {{750, 1500, "One.", 1, 0},
                                {1800, 2200, "Two", 2, 1},
                                {2250, 2600, "Two.", 2, 2},
                                {3000, 4000, "Three.", 3, 0}},
                               5500};
    const std::vector<ChapterText> texts = ChapterTexts(book, {&spoken, 1});
    const std::string smil = ChapterSmil(book, texts[0], spoken);
    std::vector<std::string> clips;
    for (size_t at = smil.find("clipBegin=\""); at != std::string::npos;
         at = smil.find("clipBegin=\"", at + 1))
        clips.push_back(smil.substr(at, smil.find("/>", at) - at));
    EXPECT_EQ(clips, (std::vector<std::string>{"clipBegin=\"0:00:00.000\" clipEnd=\"0:00:01.800\"",
                                               "clipBegin=\"0:00:01.800\" clipEnd=\"0:00:03.000\"",
                                               "clipBegin=\"0:00:03.000\" clipEnd=\"0:00:05.500\""}))
        << smil;
}

} // namespace
} // namespace pathwend
