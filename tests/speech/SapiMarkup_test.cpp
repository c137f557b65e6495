// SAPI 5 XML cut into the pieces the engines that take plain text are given.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "speech/SapiMarkup.h"

namespace pathwend {
namespace {

// A piece as the table writes it: its text (or "<N ms>" for a silence) and its prosody.
std::string Describe(const SpeechPiece& p) {
    if (p.text.empty()) return "<" + std::to_string(p.silenceMs) + " ms>";
    char prosody[96];
    std::snprintf(prosody, sizeof prosody, "%s r%.2f p%.2f v%.2f%s", p.emphasis ? " emph" : "", p.rate,
                  p.pitch, p.volume,
                  p.part == SpeechPiece::Part::Noun   ? " noun"
                  : p.part == SpeechPiece::Part::Verb ? " verb"
                                                      : "");
    return "[" + p.text + "]" + prosody;
}

struct PieceCase {
    const char16_t* sapi;
    std::vector<std::string> pieces;
};

const PieceCase PieceCases[] = {
    {u"Plain text.", {"[Plain text.] r1.00 p1.00 v1.00"}},
    {u"<voice required=\"Name=Microsoft Sam\">One<silence msec=\"250\"/>two</voice>",
     {"[One] r1.00 p1.00 v1.00", "<250 ms>", "[two] r1.00 p1.00 v1.00"}},
    {u"a <EMPH>b</emph> c",
     {"[a ] r1.00 p1.00 v1.00", "[b] emph r1.00 p1.00 v1.00", "[ c] r1.00 p1.00 v1.00"}},
    {u"<rate speed=\"10\"><pitch middle=\"-20\"><volume level=\"50\">x</volume>y</pitch></rate>",
     {"[x] r3.00 p0.71 v0.50", "[y] r3.00 p0.71 v1.00"}},
    {u"<rate speed=\"5\">a<rate absspeed=\"-10\">b</rate>c</rate>",
     {"[a] r1.73 p1.00 v1.00", "[b] r0.33 p1.00 v1.00", "[c] r1.73 p1.00 v1.00"}},
    {u"the <partofsp part=\"verb\">present</partofsp> &amp; <partofsp part=\"Noun\">present</partofsp>",
     {"[the ] r1.00 p1.00 v1.00", "[present] r1.00 p1.00 v1.00 verb", "[ & ] r1.00 p1.00 v1.00",
      "[present] r1.00 p1.00 v1.00 noun"}},
    {u"<partofsp part=\"adj\">live</partofsp> on", {"[live on] r1.00 p1.00 v1.00"}},
    {u"</emph>x<silence msec=\"0\"/><silence msec=\"99999\"/><bogus>y</bogus>\x01",
     {"[x] r1.00 p1.00 v1.00", "<10000 ms>", "[y ] r1.00 p1.00 v1.00"}},
};

TEST(SapiXmlToPieces, CutsWhereTheProsodyChanges) {
    for (const PieceCase& c : PieceCases) {
        std::vector<std::string> got;
        for (const SpeechPiece& p : SapiXmlToPieces(c.sapi))
            got.push_back(Describe(p));
        EXPECT_EQ(got, c.pieces) << std::u16string_view(c.sapi).size();
    }
}

TEST(SapiXmlToPieces, EachByteLeadsBackToItsSapiText) {
    const std::u16string sapi = u"<emph>A&amp;\U0001F600</emph>b";
    const std::vector<SpeechPiece> pieces = SapiXmlToPieces(sapi);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0].text, "A&\xF0\x9F\x98\x80");
    EXPECT_EQ(pieces[0].sources, (std::vector<uint32_t>{6, 7, 12, 12, 12, 12}));
    EXPECT_EQ(pieces[1].sources, (std::vector<uint32_t>{21}));
}

} // namespace
} // namespace pathwend
