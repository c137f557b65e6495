#include "platform/Codepage1252.h"

#include <gtest/gtest.h>

namespace pathwend {
namespace {

std::string AllBytes() {
    std::string bytes;
    // The counter is an int because an unsigned char could never reach 256 and the loop would not
    // end.
    for (int b = 0; b < 256; ++b)
        bytes.push_back(static_cast<char>(b));
    return bytes;
}

TEST(Codepage1252, EveryByteSurvivesTheRoundTripThroughEachEncoding) {
    const std::string bytes = AllBytes();
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(CodePointToCp1252(Cp1252ToCodePoint(static_cast<unsigned char>(b))), static_cast<char>(b))
            << "byte " << b;
    EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(bytes)), bytes);
    EXPECT_EQ(Utf16ToCp1252(Cp1252ToUtf16(bytes)), bytes);
}

TEST(Codepage1252, BytesMapToTheirCodePoints) {
    const struct {
        unsigned char byte;
        char32_t cp;
    } cases[] = {
        {0x41, U'A'},
        {0x80, 0x20AC},
        {0x85, 0x2026},
        {0x8C, 0x0152},
        {0x91, 0x2018},
        {0x97, 0x2014},
        {0x9F, 0x0178},
        {0xA0, 0x00A0},
        {0xE9, 0x00E9},
        {0xFF, 0x00FF},
        // four of the five bytes the code page leaves undefined keep their C1 value; 81 is the
        // stand-in for what the code page lacks
        {0x81, 0xFFFD},
        {0x8D, 0x008D},
        {0x8F, 0x008F},
        {0x90, 0x0090},
        {0x9D, 0x009D},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Cp1252ToCodePoint(c.byte), c.cp) << "byte " << int(c.byte);
    EXPECT_EQ(Cp1252ToUtf8("\x85\x80"), "\xE2\x80\xA6\xE2\x82\xAC");
    EXPECT_EQ(Cp1252ToUtf16("\x93x\x94"), u"\u201Cx\u201D");
}

// A character the code page lacks is the stand-in, never a '?' that would end a sentence.
TEST(Codepage1252, CharactersOutsideTheCodePageBecomeTheStandIn) {
    // U+0080 and U+009F are refused although they fit in a byte: those bytes already mean U+20AC
    // and U+0178.
    for (char32_t cp : {char32_t{0x80}, char32_t{0x81}, char32_t{0x9F}, char32_t{0x100}, char32_t{0x2011},
                        char32_t{0xFFFD}, char32_t{0x1F600}})
        EXPECT_EQ(CodePointToCp1252(cp), kStandIn) << "U+" << std::hex << uint32_t(cp);
    // The literal is split because a hex escape takes every hex digit that follows, so "\x81b"
    // would be one oversized escape.
    EXPECT_EQ(Utf16ToCp1252(u"a\u0100b"), "a\x81"
                                          "b");
    EXPECT_EQ(Utf16ToCp1252(u"a\U0001F600b"), "a\x81"
                                              "b");    // a surrogate pair is one character
    EXPECT_EQ(Cp1252ToUtf8("a\x81"), "a\xEF\xBF\xBD"); // shown and spoken as U+FFFD
}

TEST(Codepage1252, IllFormedInputGivesOneStandInPerBadSequence) {
    const struct {
        const char* name;
        std::string utf8;
        std::string expected;
    } cases[] = {
        {"truncated at end", "a\xE2\x82", "a\x81"},
        {"truncated before ASCII", "a\xE2\x82z", "a\x81z"},
        {"stray continuation", "\x80x", "\x81x"},
        {"overlong", "\xC0\xAF", "\x81\x81"},
        {"encoded surrogate", "\xED\xA0\x80", "\x81\x81\x81"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", "\x81\x81\x81\x81"},
        {"valid four-byte", "\xF0\x9F\x98\x80!", "\x81!"},
        {"valid Euro sign", "\xE2\x82\xAC", "\x80"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utf8ToCp1252(c.utf8), c.expected) << c.name;
    EXPECT_EQ(Utf16ToCp1252(std::u16string{u'a', char16_t(0xD800), u'b', char16_t(0xDC00)}), "a\x81"
                                                                                             "b\x81");
}

} // namespace
} // namespace pathwend
