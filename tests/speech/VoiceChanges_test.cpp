// A text spoken in more than one voice: cut into well-formed pieces, one per voice, and spoken one
// after another with its words told in places of the whole text.
#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/Codepage1252.h"
#include "speech/VoiceChanges.h"
#include "speech/Voices.h"

namespace pathwend {
namespace {

// Checks voice changes at two levels. The first test cuts markup with SplitAtVoiceChanges and
// compares each piece's text and voice, and that the pieces join up to the whole. The second
// speaks a text with a change in it, then speaks its pieces one by one, and expects the same
// samples and words once the later piece is shifted by what came before. Narrow turns pieces back
// into plain strings for comparing, which suits these texts because they are all ASCII.
std::string Narrow(const std::u16string& text) {
    return std::string(text.begin(), text.end());
}

TEST(VoiceChanges, CutsTheMarkupIntoWellFormedPiecesOnePerVoice) {
    const std::string open = "<VOICE REQUIRED=\"Name=Microsoft Sam\">";
    // Changes are offsets into the whole markup, tags included, so the cases count from here: in
    // "<emph>a b</emph>" the b is at o + 8. An offset of o + 2 in "a<emph>b" falls inside the tag,
    // and the cut moves to o + 7, after it.
    const size_t o = open.size(); // where the voice element's text starts
    const struct {
        const char* name;
        std::string xml;
        std::vector<VoiceChange> changes;
        std::vector<std::pair<std::string, std::string>> pieces; // markup, voice
    } cases[] = {
        {"no change", open + "One two.</VOICE>", {}, {{open + "One two.</VOICE>", "n"}}},
        {"narration then a quotation",
         open + "He said, \"Come in.\"</VOICE>",
         {{o + 9, "d"}},
         {{open + "He said, </VOICE>", "n"}, {open + "\"Come in.\"</VOICE>", "d"}}},
        {"an element open across the change",
         open + "<emph>a b</emph> c</VOICE>",
         {{o + 8, "d"}},
         {{open + "<emph>a </emph></VOICE>", "n"}, {open + "<emph>b</emph> c</VOICE>", "d"}}},
        {"empty elements are not opened again",
         open + "a<silence msec=\"500\"/>b</VOICE>",
         {{o + 22, "d"}},
         {{open + "a<silence msec=\"500\"/></VOICE>", "n"}, {open + "b</VOICE>", "d"}}},
        {"a change inside a tag moves past it",
         open + "a<emph>b</emph></VOICE>",
         {{o + 2, "d"}},
         {{open + "a<emph></emph></VOICE>", "n"}, {open + "<emph>b</emph></VOICE>", "d"}}},
        {"back and forth, a change to the same voice dropped",
         open + "a b c</VOICE>",
         {{o + 2, "d"}, {o + 3, "d"}, {o + 4, "n"}},
         {{open + "a </VOICE>", "n"}, {open + "b </VOICE>", "d"}, {open + "c</VOICE>", "n"}}},
        {"a change at the start or past the end",
         open + "a</VOICE>",
         {{0, "d"}, {o + 99, "n"}},
         {{open + "a</VOICE>", "d"}}},
    };
    for (const auto& c : cases) {
        // Voice "n" speaks until the first change. A change at 0 therefore leaves no piece for
        // "n", as the last case shows.
        VoiceParams voice{"n"};
        voice.changes = c.changes;
        const std::u16string xml = Cp1252ToUtf16(c.xml);
        std::vector<std::pair<std::string, std::string>> pieces;
        size_t next = 0;
        for (const VoicePiece& piece : SplitAtVoiceChanges(xml, voice)) {
            pieces.emplace_back(Narrow(piece.sapiXml), piece.voice);
            EXPECT_EQ(piece.from, next) << c.name; // the pieces cover the whole text in order
            // The prefix is the length of the tags opened again at the front of a piece, which are
            // not part of its own stretch of the text. For "b</emph> c" it covers the voice tag
            // and "<emph>", o + 6 characters, while from is o + 8. Closing tags added at the end
            // lie beyond to - from.
            EXPECT_EQ(piece.sapiXml.substr(piece.prefix, piece.to - piece.from),
                      xml.substr(piece.from, piece.to - piece.from))
                << c.name;
            next = piece.to;
        }
        // Without this a last piece that stopped short would pass the checks in the loop.
        EXPECT_EQ(next, xml.size()) << c.name;
        EXPECT_EQ(pieces, c.pieces) << c.name;
    }
}

struct Spoken {
    std::vector<int16_t> samples;
    std::vector<SpokenWord> words;
};

// Gathers everything in one call, so the whole text and its separate pieces go through the same
// path at the same rate and can be compared sample by sample.
Spoken Speak(std::u16string_view sapi, const VoiceParams& voice) {
    Spoken spoken;
    const WordSink words = [&](const SpokenWord& word) { spoken.words.push_back(word); };
    SpeakToSamples(
        sapi, voice, 16000,
        [&](std::span<const int16_t> samples) {
            spoken.samples.insert(spoken.samples.end(), samples.begin(), samples.end());
            return true;
        },
        &words);
    return spoken;
}

TEST(VoiceChanges, EachPieceIsSpokenInItsVoiceAndItsWordsToldInTheWholeText) {
    const std::u16string xml = u"<VOICE REQUIRED=\"Name=Microsoft Sam\">\"Come in,\" he said.</VOICE>";
    const size_t he = xml.find(u"he said");
    VoiceParams voice{"flite:slt"};
    voice.changes = {{he, "flite:rms"}};
    const Spoken both = Speak(xml, voice);
    const std::vector<VoicePiece> pieces = SplitAtVoiceChanges(xml, voice);
    // Stops the test here on a wrong count, since both pieces are indexed below.
    ASSERT_EQ(pieces.size(), 2u);
    const Spoken first = Speak(pieces[0].sapiXml, VoiceParams{"flite:slt"});
    const Spoken second = Speak(pieces[1].sapiXml, VoiceParams{"flite:rms"});

    std::vector<int16_t> joined = first.samples;
    joined.insert(joined.end(), second.samples.begin(), second.samples.end());
    // Exact equality means nothing is added or lost at the join, and relies on a voice giving the
    // same samples each time it speaks the same text.
    EXPECT_EQ(both.samples, joined);

    ASSERT_EQ(both.words.size(), first.words.size() + second.words.size());
    ASSERT_EQ(first.words.size(), 2u); // Come in
    for (size_t i = 0; i < both.words.size(); ++i) {
        const bool later = i >= first.words.size();
        const SpokenWord& own = later ? second.words[i - first.words.size()] : first.words[i];
        const VoicePiece& piece = pieces[later ? 1 : 0];
        EXPECT_EQ(both.words[i].begin, piece.InWhole(own.begin));
        // Places in sound restart at 0 for a piece spoken alone, so a word of the second piece is
        // expected later by the full length of the first.
        EXPECT_EQ(both.words[i].sample, own.sample + (later ? int64_t(first.samples.size()) : 0));
    }
    // Index 2 is the first word after "Come in", so it must begin exactly where the voice changes.
    EXPECT_EQ(both.words[2].begin, he);
}

} // namespace
} // namespace pathwend
