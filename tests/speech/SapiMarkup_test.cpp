// The one reading of SAPI 5 XML, and the pieces the engines that take plain text are given.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/Codepage1252.h"
#include "speech/SapiMarkup.h"

namespace pathwend {
namespace {

std::string Utf8(std::u32string_view text) {
    std::string out;
    for (char32_t c : text)
        AppendUtf8(out, c);
    return out;
}

// The places as a list with runs of consecutive ones written first-last.
std::string Places(std::span<const size_t> places) {
    std::string out;
    for (size_t i = 0; i < places.size(); ++i) {
        size_t last = i;
        while (last + 1 < places.size() && places[last + 1] == places[last] + 1)
            ++last;
        out += (out.empty() ? "" : " ") + std::to_string(places[i]);
        if (last > i) out += "-" + std::to_string(places[last]);
        i = last;
    }
    return out;
}

std::string Number(const char* name, std::optional<int> n) {
    return std::string(" ") + name + "=" + (n ? std::to_string(*n) : "-");
}

// Each event a line: what it is, what it holds, "@" and its place.
class Recorder : public SapiReader {
  public:
    std::vector<std::string> events;

    void Text(const SapiText& t) override {
        events.push_back("text \"" + Utf8(t.text) + "\" @" + Places(t.places));
    }
    void Silence(int ms, size_t at) override { Add("silence " + std::to_string(ms), at); }
    void ElementEnd(SapiElement kind, size_t at) override { Add("end " + Name(kind), at); }
    void End(size_t at) override { Add("end of text", at); }
    void Word(const SapiWord& w, size_t at) override {
        const char* part = w.part == SapiWordClass::Noun   ? "noun"
                           : w.part == SapiWordClass::Verb ? "verb"
                                                           : "none";
        Add(std::string("word ") + part + " \"" + Utf8(w.text.text) + "\" " + Places(w.text.places), at);
    }
    void ElementStart(const SapiElementStart& e, size_t at) override {
        std::string line = "start " + Name(e.kind);
        if (e.kind == SapiElement::Rate) line += Number("speed", e.speed);
        if (e.kind == SapiElement::Pitch)
            line += Number("middle", e.middle) + Number("absmiddle", e.absMiddle);
        if (e.kind == SapiElement::Volume) line += Number("level", e.level);
        if (e.kind == SapiElement::Voice)
            line += " required=\"" + e.requiredName + "\" optional=\"" + e.optionalName + "\"";
        Add(line + (e.empty ? " empty" : ""), at);
    }

  private:
    static std::string Name(SapiElement kind) {
        static const char* const names[] = {"voice", "emph", "pitch", "volume", "rate"};
        return names[static_cast<int>(kind)];
    }
    void Add(std::string line, size_t at) { events.push_back(line + " @" + std::to_string(at)); }
};

std::vector<std::string> Read(std::u16string_view sapi) {
    Recorder recorder;
    SapiXml(sapi).Read(recorder);
    return recorder.events;
}

struct ReadCase {
    const char16_t* sapi;
    std::vector<std::string> events;
};

const ReadCase ReadCases[] = {
    // Entities decoded, each character with its place; a surrogate pair is one character.
    {u"A&amp;\U0001F600 &#x42;&bogus;",
     {"text \"A&\xF0\x9F\x98\x80 B&bogus;\" @0-1 6-8 14-20", "end of text @21"}},
    // Silences clamped, and none without a number; a closing </silence> says nothing.
    {u"a<SILENCE MSEC=\"99999999\"/>b<silence msec=\"x\"/>c</silence><silence msec=\" -4 \"/>",
     {"text \"a\" @0", "silence 10000 @1", "text \"b\" @27", "text \"c\" @47", "silence 0 @58",
      "end of text @80"}},
    // Each prosody element with its numbers, read once: absspeed before speed, middle and absmiddle
    // each, level; clamped to their ranges, "-" where missing or no whole number.
    {u"<rate absspeed=\"-4\" speed=\"2\"><RATE SPEED=\"20\"/></rate><pitch middle=\"x\" absmiddle=\"4\">"
     u"<pitch middle=\"+3\"/><volume level=\"200\"><volume>",
     {"start rate speed=-4 @0", "start rate speed=10 empty @30", "end rate @48",
      "start pitch middle=- absmiddle=4 @55", "start pitch middle=3 absmiddle=- empty @87",
      "start volume level=100 @107", "start volume level=- @127", "end of text @135"}},
    // The voice names; a closing tag with blanks after its '<'; an empty <emph/> is not reported.
    {u"<voice required='gender=male; NAME= microsoft sam ' optional=\"Name=LH Michael\">x< /VOICE><emph/>"
     u"<EMPH>y</emph>",
     {"start voice required=\"microsoft sam\" optional=\"LH Michael\" @0", "text \"x\" @79", "end voice @80",
      "start emph @96", "text \"y\" @102", "end emph @103", "end of text @110"}},
    // Complete part-of-speech words, blanks included; tags around anything else say nothing.
    {u"<partofsp part=\" NOUN \"> present</partofsp><partofsp part=\"adj\">live</partofsp>"
     u"<partofsp part=\"verb\">a<b>c</partofsp>",
     {"word noun \" present\" 24-31 @0", "word none \"live\" 64-67 @43", "text \"a\" @101", "text \"c\" @105",
      "end of text @117"}},
    // Unknown elements say nothing and their text stays; a '<' that opens no tag is text.
    {u"<audio src=\"x\">alt</audio> 3 < 4 <voice required=\"Name=Microsoft Sam\"",
     {"text \"alt\" @15-17", "text \" 3 < 4 <voice required=\"Name=Microsoft Sam\"\" @26-68",
      "end of text @69"}},
};

TEST(SapiXml, ReadsEachEventInOrder) {
    for (const ReadCase& c : ReadCases)
        EXPECT_EQ(Read(c.sapi), c.events) << std::u16string_view(c.sapi).size();
}

TEST(SapiXml, EachPlaceLeadsBackToItsCodeUnit) {
    const SapiXml xml(u"a\U0001F600b\xD800"
                      u"c");
    const uint32_t units[] = {0, 1, 3, 4, 5, 6, 6};
    for (size_t place = 0; place < std::size(units); ++place)
        EXPECT_EQ(xml.Unit(place), units[place]) << place;
}

TEST(PlainTextToSapiXml, IsReadAsTheSameText) {
    EXPECT_EQ(
        Read(PlainTextToSapiXml(u"<emph>a & b</emph>")),
        (std::vector<std::string>{"text \"<emph>a & b</emph>\" @0 4-11 16-18 22-27", "end of text @28"}));
}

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
     {"[x] r3.00 p0.71 v0.50", "[ y] r3.00 p0.71 v1.00"}},
    {u"<rate speed=\"5\">a<rate absspeed=\"-10\">b</rate>c</rate>",
     {"[a] r1.73 p1.00 v1.00", "[ b] r0.33 p1.00 v1.00", "[ c] r1.73 p1.00 v1.00"}},
    // An element parts two words as a blank does; within a word's punctuation it parts nothing.
    {u"and <emph>HE</emph>can, <emph>DON'T</emph>mean <emph>\"so</emph>\"",
     {"[and ] r1.00 p1.00 v1.00", "[HE] emph r1.00 p1.00 v1.00", "[ can, ] r1.00 p1.00 v1.00",
      "[DON'T] emph r1.00 p1.00 v1.00", "[ mean ] r1.00 p1.00 v1.00", "[\"so] emph r1.00 p1.00 v1.00",
      "[\"] r1.00 p1.00 v1.00"}},
    {u"He seemed<partofsp part=\"verb\">content</partofsp>to <pitch middle=\"5\">x</pitch>",
     {"[He seemed] r1.00 p1.00 v1.00", "[ content] r1.00 p1.00 v1.00 verb", "[ to ] r1.00 p1.00 v1.00",
      "[x] r1.00 p1.19 v1.00"}},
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
        // The length of the markup serves as a hint to the failing row, since UTF-16 text cannot
        // be streamed into the message.
        EXPECT_EQ(got, c.pieces) << std::u16string_view(c.sapi).size();
    }
}

TEST(SapiXmlToPieces, EachByteLeadsBackToItsSapiText) {
    const std::u16string sapi = u"<emph>A&amp;\U0001F600</emph>b";
    const std::vector<SpeechPiece> pieces = SapiXmlToPieces(sapi);
    // Ends the test here on a wrong count, because both elements are indexed below.
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0].text, "A&\xF0\x9F\x98\x80");
    // One index per UTF-8 byte. "A" stands at 6 after the six units of the opening tag, the entity
    // starts at 7 and fills five units, and the four bytes of the emoji all point to 12, the first
    // half of its pair.
    EXPECT_EQ(pieces[0].sources, (std::vector<uint32_t>{6, 7, 12, 12, 12, 12}));
    // The emoji takes units 12 and 13 and the closing tag 14 to 20, which puts "b" at 21.
    EXPECT_EQ(pieces[1].sources, (std::vector<uint32_t>{21}));
}

} // namespace
} // namespace pathwend
