/*
 * Feeds the RTF and plain text readers small documents, damaged ones and random bytes, and checks
 * the paragraphs, runs and formats that come back. Most tests compare PlainText(), which joins
 * paragraphs with CR LF and holds Windows-1252 bytes, so a closing \par shows as a trailing CR LF.
 * The tests of format, alignment and spacing look into the paragraphs instead. The random tests
 * use fixed seeds, so a failure repeats on the next run.
 */
#include "platform/RtfReader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

namespace pathwend {
namespace {

// One row of a table test; the name is printed when the row fails. The input is a std::string so
// that it can hold NUL bytes and generated text.
struct TextCase {
    const char* name;
    std::string rtf;
    std::string text;
};

TEST(RtfReader, TextOfSmallDocuments) {
    const TextCase cases[] = {
        {"words", R"({\rtf1 Hello world})", "Hello world"},
        {"par ends paragraphs", R"({\rtf1 One\par Two\par})", "One\r\nTwo\r\n"},
        {"line ends a paragraph", R"({\rtf1 a\line b})", "a\r\nb"},
        {"page and row end paragraphs", R"({\rtf1 a\page b\row c})", "a\r\nb\r\nc"},
        {"backslash newline is par", "{\\rtf1 a\\\nb\\\r\nc}", "a\r\nb\r\nc"},
        {"source line breaks ignored", "{\\rtf1 a\r\nb\nc}", "abc"},
        {"tab", R"({\rtf1 a\tab b\cell c})", "a\tb\tc"},
        {"one delimiting space", R"({\rtf1 \b bold\b0  two})", "bold two"},
        {"word ended by non-letter", R"({\rtf1 \b1x\i0;})", "x;"},
        {"negative parameter", R"({\rtf1 \fi-360 x})", "x"},
        {"escaped specials", R"({\rtf1 \\ \{ \}})", "\\ { }"},
        {"no-break space", R"({\rtf1 a\~b})",
         "a\xA0"
         "b"},
        {"optional and non-breaking hyphen", R"({\rtf1 co\-op x\_y})", "coop x-y"},
        {"hex escape", R"({\rtf1 wait\'85 \'E9t\'e9})", "wait\x85 \xE9t\xE9"},
        {"symbol words", R"({\rtf1 \lquote a\rquote \ldblquote b\rdblquote \emdash \endash \bullet})",
         "\x91"
         "a\x92\x93"
         "b\x94\x97\x96\x95"},
        {"unicode with one fallback", R"({\rtf1\uc1 a\u8212?b})",
         "a\x97"
         "b"},
        {"unicode with two fallbacks", R"({\rtf1\uc2 \u8212--x})", "\x97x"},
        {"unicode without fallback", R"({\rtf1\uc0\u8230 x})", "\x85x"},
        {"hex fallback counts as one", R"({\rtf1\u8220\'93x})", "\x93x"},
        {"control word fallback counts as one", R"({\rtf1\u8220\ldblquote x})", "\x93x"},
        {"unicode outside the code page", R"({\rtf1 \u1071?z})", "\x81z"},
        {"negative unicode adds 65536", R"({\rtf1\uc0 \u-4064 x})", "\x81x"},
        {"surrogate pair is one character", R"({\rtf1 \u-10179?\u-8704?z})", "\x81z"},
        {"uc is scoped to its group", R"({\rtf1 {\uc2 a}\u8212?b})",
         "a\x97"
         "b"},
        {"a brace ends the fallback", R"({\rtf1\uc3 \u8212{x}y})", "\x97xy"},
        {"skipped destinations",
         R"({\rtf1{\fonttbl{\f0 Arial;}}{\colortbl;\red255\green0\blue0;})"
         R"({\stylesheet{\s0 Normal;}}{\info{\title T}{\author A}}{\header H})"
         R"({\footer F}{\*\generator W;}{\*\unknown Z}{\pict 0102}Body})",
         "Body"},
        {"field result kept",
         R"({\rtf1 {\field{\*\fldinst HYPERLINK "x"}{\fldrslt link}} and )"
         R"({\field{\fldinst PAGE}{\fldrslt 7}}})",
         "link and 7"},
        {"binary data skipped", R"({\rtf1 a{\pict\bin3 {}}}b})", "ab"},
        {"text after the document ignored", R"({\rtf1 a}junk)", "a"},
        {"empty document", R"({\rtf1})", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseRtf(c.rtf).PlainText(), c.text) << c.name;
}

// Sizes are in half points, as \fs writes them, so 24 is 12 points. The colour stays unset here,
// which is what text in the default colour must compare equal to.
CharFormat Format(std::string font, int halfPoints, bool bold = false, bool italic = false,
                  bool underline = false) {
    CharFormat f;
    f.fontName = std::move(font);
    f.halfPoints = halfPoints;
    f.bold = bold;
    f.italic = italic;
    f.underline = underline;
    return f;
}

// Sets the flag together with the value, since a run with an explicit colour must differ from one
// with the default. The value is 0xRRGGBB: \red255\green0\blue0 is 0xFF0000.
CharFormat Colored(CharFormat f, uint32_t color) {
    f.color = color;
    f.hasColor = true;
    return f;
}

TEST(RtfReader, RunsCarryTheirFormat) {
    // The colour table opens with a lone semicolon, which is the empty entry 0, so \cf1 is the red
    // and \cf2 the dark blue.
    const RtfDocument doc = ParseRtf(
        R"({\rtf1\ansi\ansicpg1252\deff0{\fonttbl{\f0\froman Times New Roman;}{\f1\fswiss\fcharset0 Arial;}})"
        R"({\colortbl;\red255\green0\blue0;\red0\green0\blue128;})"
        R"(\pard\qc\f1\fs32\b\cf1 Chapter One\b0\par)"
        R"(\pard\plain\fs24 Plain {\i slanted} and \ul under\ulnone . \cf2 Blue \cf0 auto\par})");
    ASSERT_EQ(doc.paragraphs.size(), 3u);

    const RtfParagraph& heading = doc.paragraphs[0];
    EXPECT_EQ(heading.alignment, Alignment::Center);
    ASSERT_EQ(heading.runs.size(), 1u);
    EXPECT_EQ(heading.runs[0].text, "Chapter One");
    EXPECT_EQ(heading.runs[0].format, Colored(Format("Arial", 32, true), 0xFF0000));

    const RtfParagraph& body = doc.paragraphs[1];
    EXPECT_EQ(body.alignment, Alignment::Left);
    const std::string roman = "Times New Roman"; // \plain returns to the default font (\deff0)
    const std::vector<std::pair<std::string, CharFormat>> expected = {
        {"Plain ", Format(roman, 24)}, {"slanted", Format(roman, 24, false, true)},
        {" and ", Format(roman, 24)},  {"under", Format(roman, 24, false, false, true)},
        {". ", Format(roman, 24)},     {"Blue ", Colored(Format(roman, 24), 0x000080)},
        {"auto", Format(roman, 24)}, // colour entry 0 is empty: the default colour
    };
    // Must stop the test on a mismatch, because the loop indexes the parsed runs by the expected
    // count.
    ASSERT_EQ(body.runs.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(body.runs[i].text, expected[i].first) << i;
        EXPECT_EQ(body.runs[i].format, expected[i].second) << i;
    }
    // The last \par ends the second paragraph and opens a third, which stays empty.
    EXPECT_TRUE(doc.paragraphs[2].runs.empty());
}

TEST(RtfReader, FontTableWithoutEntryGroupsAndOutOfRangeReferences) {
    // A new run starts only where the resulting format changes. \f7 leaves Symbol for the default
    // font, but \cf5 and \b0 then change nothing, so b, c and d share one run. Size 0 means that
    // no \fs was given.
    const RtfDocument doc =
        ParseRtf(R"({\rtf1{\fonttbl\f0 Courier New;\f1\fnil Symbol;}{\colortbl;}\f1 a\f7 b\cf5 c\b0 d})");
    ASSERT_EQ(doc.paragraphs[0].runs.size(), 2u);
    EXPECT_EQ(doc.paragraphs[0].runs[0].format, Format("Symbol", 0));
    EXPECT_EQ(doc.paragraphs[0].runs[1].text, "bcd"); // unknown font and colour: the view's defaults
    EXPECT_EQ(doc.paragraphs[0].runs[1].format, Format("", 0));
}

TEST(RtfReader, ParagraphTakesTheAlignmentInForceAtItsEnd) {
    // Alignment carries over from one paragraph to the next until \pard or another alignment word.
    // In the fifth paragraph \qc sits inside a group that closes before \par, so the paragraph is
    // back to Left when it ends.
    const RtfDocument doc =
        ParseRtf(R"({\rtf1\qr right\par\pard left\par\qj just\par\qc\par\pard{\qc x}\par end})");
    const Alignment expected[] = {Alignment::Right,  Alignment::Left, Alignment::Justify,
                                  Alignment::Center, Alignment::Left, Alignment::Left};
    ASSERT_EQ(doc.paragraphs.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(doc.paragraphs[i].alignment, expected[i]) << i;
}

TEST(RtfReader, ParagraphSpacingAndIndentsInTwips) {
    const RtfDocument doc =
        ParseRtf(R"({\rtf1\sb480\sa240\fi-360\li720 a\par\pard b\par\sa120{\sa999 c}\par})");
    ASSERT_EQ(doc.paragraphs.size(), 4u);
    // The order is space before, space after, first line indent, left indent. The extra
    // parentheses keep the macro from taking the commas inside the braces as argument separators.
    EXPECT_EQ(doc.paragraphs[0].spacing, (ParagraphSpacing{480, 240, -360, 720}));
    EXPECT_EQ(doc.paragraphs[1].spacing, ParagraphSpacing{});               // \pard resets
    EXPECT_EQ(doc.paragraphs[2].spacing, (ParagraphSpacing{0, 120, 0, 0})); // the group's value ended with it
}

// Nasty input: each must return, with whatever text was read before the damage.
TEST(RtfReader, DamagedInputReturnsWhatWasRead) {
    const TextCase cases[] = {
        {"empty", "", ""},
        {"lone brace", "{", ""},
        {"closing braces only", "}}}}", ""},
        {"truncated", R"({\rtf1 abc)", "abc"},
        {"truncated in a control word", R"({\rtf1 abc\pa)", "abc"},
        {"trailing backslash", "{\\rtf1 abc\\", "abc"},
        {"truncated hex", R"({\rtf1 a\')", "a"},
        {"one hex digit", R"({\rtf1 a\'4)", "a"},
        {"bad hex digits", R"({\rtf1 a\'zzb})", "azzb"},
        {"hex NUL, CR and LF dropped", R"({\rtf1 a\'00\'0d\'0Ab})", "ab"},
        {"NUL bytes", std::string("{\\rtf1 a\0b\0}", 12), "ab"},
        {"unicode without number", R"({\rtf1 \u-})", "-"},
        {"huge unicode", R"({\rtf1 \u99999999999999999999 x})", "\x81"},
        {"unicode NUL", R"({\rtf1 \u0 x})", ""},
        {"huge fallback count", R"({\rtf1\uc2000000000\u65 abc}d)", "A"},
        {"huge binary length", R"({\rtf1 a\bin999999999 bcd})", "a"},
        {"negative binary length", R"({\rtf1 a\bin-5 bcd})", "abcd"},
        {"huge font size", R"({\rtf1 \fs99999999999 x})", "x"},
        {"truncated font table", R"({\rtf1{\fonttbl{\f0 Ari)", ""},
        {"skip never ends", R"({\rtf1 a{\*\x b)", "a"},
        {"long control word", "{\\rtf1 a\\" + std::string(100000, 'q') + " b}", "ab"},
        {"deep nesting", std::string(100000, '{') + "x" + std::string(100000, '}') + "y", "x"},
        {"deep nesting, unclosed", std::string(100000, '{') + "x", "x"},
        {"deep skipped nesting", "{{\\*" + std::string(100000, '{') + "x" + std::string(100001, '}') + "y}",
         "y"},
        {"groups left open", R"({\rtf1 {a {\b b {\i c)", "a b c"},
        {"groups closed too often", R"({\rtf1 a}}} b})", "a"},
        {"100-digit parameters",
         "{\\rtf1\\fs" + std::string(100, '9') + " x\\li-" + std::string(100, '9') + " y\\u" +
             std::string(100, '7') + " ?z}",
         "xy\x81z"},
        {"negative unicode beyond range", R"({\rtf1 \u-99999999999 x})", "\x81"},
        {"binary length beyond the file", R"({\rtf1 a\bin2147483647 bcd)", "a"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseRtf(c.rtf).PlainText(), c.text) << c.name;
}

// Random soup of RTF syntax: the parser must return a well-formed document every time.
TEST(RtfReader, RandomSyntaxSoupKeepsTheDocumentWellFormed) {
    // Characters listed more than once come up more often: the backslash is there three times, so
    // that many rounds form control words and escapes.
    const std::string alphabet = "{}\\\\\\'*uucbinpar0123456789-abfx \r\n\x85";
    std::mt19937 random(1252);
    for (int round = 0; round < 3000; ++round) {
        // Odd rounds start with a proper header, even ones with the soup itself.
        std::string rtf = round % 2 ? "{\\rtf1 " : "";
        const size_t length = random() % 64;
        for (size_t i = 0; i < length; ++i)
            rtf.push_back(alphabet[random() % alphabet.size()]);
        // One last byte of any value, so that input also ends in bytes the alphabet lacks.
        rtf.push_back(static_cast<char>(random() % 256));
        const RtfDocument doc = ParseRtf(rtf);
        ASSERT_FALSE(doc.paragraphs.empty()) << rtf;
        // The length 3 is needed to make the NUL one of the characters searched for; without it
        // the set would stop after CR LF.
        for (const RtfParagraph& p : doc.paragraphs)
            for (const TextRun& run : p.runs)
                ASSERT_EQ(run.text.find_first_of(std::string("\r\n\0", 3)), std::string::npos) << rtf;
    }
}

// A file cut off anywhere reads as the text before the cut: every prefix of a document with
// every kind of syntax gives the whole document's text up to that point. Only its last character
// or paragraph end may differ, where the cut fell inside an escape or a control word (\u8212 cut
// to \u82 is "R", \pard cut to \par ends a paragraph).
TEST(RtfReader, TruncatedAnywhereReadsUpToTheCut) {
    // The picture's three binary bytes are {}x, so a cut can also fall inside data that looks like
    // syntax.
    const std::string rtf =
        "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\froman "
        "Georgia;}}{\\colortbl;\\red0\\green128\\blue128;}"
        "{\\info{\\title x}}\\pard\\qc\\sb120\\b\\cf1 CHAPTER I\\b0\\par\\pard\\qj\\fi240 "
        "\\'93Wait,\\'94 she said\\'85 \\u8212? {\\i not} now\\{\\}\\\\{\\*\\bkmkstart b}\\tab "
        "x\\~y{\\pict\\bin3 {}x}"
        "\\line z\\par}";
    const std::string whole = ParseRtf(rtf).PlainText();
    ASSERT_EQ(whole, "CHAPTER I\r\n\x93Wait,\x94 she said\x85 \x97 not now{}\\\tx\xA0y\r\nz\r\n");
    // Runs up to and including the full size, so the uncut document is checked as well.
    for (size_t cut = 0; cut <= rtf.size(); ++cut) {
        std::string text = ParseRtf(rtf.substr(0, cut)).PlainText();
        // Removes the one character or paragraph end that may differ. When \pard is cut to \par
        // after the heading, the text ends in two CR LF pairs; this line takes the last LF and the
        // next its CR, which leaves a true prefix of the whole.
        if (!text.empty()) text.pop_back();
        if (text.ends_with('\r')) text.pop_back();
        ASSERT_TRUE(whole.starts_with(text)) << "cut at " << cut << ": " << ::testing::PrintToString(text)
                                             << " of " << ::testing::PrintToString(rtf.substr(0, cut));
    }
}

// Garbage of every byte value, with and without an RTF header: a document comes back, with
// no CR or LF inside a paragraph.
TEST(RtfReader, BinaryGarbageGivesADocument) {
    std::mt19937 random(1252);
    std::string garbage(1 << 20, '\0');
    for (char& c : garbage)
        c = static_cast<char>(random());
    // The same bytes go through both readers: LoadDocument chooses by how the file starts, and the
    // added header leads to the RTF parser.
    for (const std::string& bytes : {garbage, "{\\rtf1 " + garbage}) {
        const RtfDocument doc = LoadDocument(bytes);
        ASSERT_FALSE(doc.paragraphs.empty());
        EXPECT_LE(doc.TextLength(), 2 * bytes.size()); // a lone CR or LF of plain text becomes CR LF
        // TextLength() must count the CR LF between paragraphs just as PlainText() writes them.
        EXPECT_EQ(doc.TextLength(), doc.PlainText().size());
        for (const RtfParagraph& p : doc.paragraphs)
            for (const TextRun& run : p.runs)
                ASSERT_EQ(run.text.find_first_of("\r\n"), std::string::npos);
    }
}

TEST(RtfReader, PlainTextParagraphs) {
    // Each ending starts a new paragraph, so there is always one more paragraph than endings: none
    // gives one, and LF CR, which is no pair, gives three.
    const struct {
        const char* name;
        std::string bytes;
        std::vector<std::string> paragraphs;
    } cases[] = {
        {"each ending style", "a\rb\nc\r\nd", {"a", "b", "c", "d"}},
        {"final ending leaves an empty paragraph", "x\r\n", {"x", ""}},
        {"LF CR is two endings", "\n\r", {"", "", ""}},
        {"empty", "", {""}},
        {"RTF-like text kept verbatim", "see {\\b x}", {"see {\\b x}"}},
    };
    for (const auto& c : cases) {
        const RtfDocument doc = ParsePlainText(c.bytes);
        ASSERT_EQ(doc.paragraphs.size(), c.paragraphs.size()) << c.name;
        for (size_t i = 0; i < c.paragraphs.size(); ++i) {
            // The runs are joined first, since how the text is divided into runs is not what this
            // test fixes.
            std::string text;
            for (const TextRun& run : doc.paragraphs[i].runs)
                text += run.text;
            EXPECT_EQ(text, c.paragraphs[i]) << c.name << " paragraph " << i;
        }
    }
    // Whatever ending the file used, the text comes out with CR LF.
    EXPECT_EQ(ParsePlainText("a\rb\nc").PlainText(), "a\r\nb\r\nc");
}

TEST(RtfReader, LoadDocumentFallsBackToPlainText) {
    // The header counts only at the very first byte and in lower case. A leading blank or \RTF1
    // makes the whole file plain text, braces and control words included.
    const struct {
        std::string bytes;
        bool rtf;
        std::string text;
    } cases[] = {
        {R"({\rtf1 \b Title\b0\par x})", true, "Title\r\nx"},
        {R"( {\rtf1 \b x})", false, R"( {\rtf1 \b x})"},
        {R"({\RTF1 x})", false, R"({\RTF1 x})"},
        {"line one\nline two", false, "line one\r\nline two"},
        {"", false, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LooksLikeRtf(c.bytes), c.rtf) << c.bytes;
        EXPECT_EQ(LoadDocument(c.bytes).PlainText(), c.text) << c.bytes;
    }
}

TEST(RtfReader, ReadFileBytes) {
    // mkdtemp writes the unique name over the six X characters, so it needs a writable buffer, and
    // the path below may be taken from it only after the call.
    std::string dirTemplate = (std::filesystem::temp_directory_path() / "pathwend-rtf-XXXXXX").string();
    ASSERT_NE(mkdtemp(dirTemplate.data()), nullptr);
    const std::filesystem::path dir = dirTemplate;
    // The explicit length of 11 keeps the NUL and what follows it; with the byte 0x85 it shows
    // that the file is read as raw bytes.
    const std::string bytes("{\\rtf1 a\0\x85}", 11);
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before it is read.
    std::ofstream(dir / "book.rtf", std::ios::binary) << bytes;
    EXPECT_EQ(ReadFileBytes((dir / "book.rtf").string(), "book.rtf"), bytes);

    // A folder is a case of its own, with its own wording, because on Linux a folder can be opened
    // for reading and fails only later.
    const std::pair<std::filesystem::path, std::string> unreadable[] = {
        {dir / "missing.rtf", "No such file or directory"},
        {dir, "it is a folder"},
    };
    for (const auto& [path, cause] : unreadable) {
        // Caught by hand instead of with EXPECT_THROW because the message matters: it must carry
        // the display name passed as second argument, not the path that was tried.
        try {
            ReadFileBytes(path.string(), "Pathwend.rtf");
            ADD_FAILURE() << path << " was read";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(e.what(), "Cannot open file Pathwend.rtf: " + cause);
        }
    }
    // The checks since the folder was made do not end the test when they fail, so the cleanup is
    // still reached.
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace pathwend
