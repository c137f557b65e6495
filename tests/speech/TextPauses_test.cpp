// The pause after a text put in place of the quiet the voice makes at the text's ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "speech/TextPauses.h"

namespace pathwend {
namespace {

// Feeds made-up samples and word marks through TextPauses and compares what reaches its two sinks
// with exact expected runs. Through cuts the input into pieces, tells the words that fall in a
// piece before handing it over, and calls Finish before the result is read. At this rate a
// millisecond and a sample are the same number, so expected lengths read as times. EdgeSilencesOf
// is checked apart, on markup alone.
constexpr int Rate = 1000; // a sample a millisecond

// Runs of samples: {count, value}.
std::vector<int16_t> Runs(std::initializer_list<std::pair<int, int16_t>> runs) {
    std::vector<int16_t> s;
    for (const auto& [count, value] : runs)
        s.insert(s.end(), static_cast<size_t>(count), value);
    return s;
}

struct Out {
    std::vector<int16_t> samples;
    std::vector<int64_t> words;
};

// Hands input through in pieces of `piece` samples, a word told before each sample of wordsAt.
Out Through(const std::vector<int16_t>& input, int pauseMs, EdgeSilences edges, std::vector<int64_t> wordsAt,
            size_t piece = 7) {
    Out out;
    const SampleSink sink = [&](std::span<const int16_t> s) {
        out.samples.insert(out.samples.end(), s.begin(), s.end());
        return true;
    };
    const WordSink words = [&](const SpokenWord& w) { out.words.push_back(w.sample); };
    TextPauses pauses(sink, &words, Rate, pauseMs, edges);
    size_t next = 0;
    for (size_t at = 0; at < input.size(); at += piece) {
        const size_t end = std::min(input.size(), at + piece);
        // With pieces of 7, a word at 30 is told just before samples 28 to 34 go in. A place at or
        // past the input's end would not be told at all.
        while (next < wordsAt.size() && wordsAt[next] < int64_t(end))
            pauses.Word({0, 1, wordsAt[next++]});
        pauses.Samples(std::span<const int16_t>(input).subspan(at, end - at));
    }
    pauses.Finish();
    return out;
}

TEST(TextPauses, ThePauseChosenStandsForTheVoicesOwnQuiet) {
    // For 400 ms the result keeps 20 samples of the lead and 20 of the tail, and adds 360 zeros.
    // The run of 5s stays because sound follows it. With edges {250, 500} the lead is 250 + 20 and
    // the added zeros 500 + 300 - 40 = 760.
    const std::vector<int16_t> voice = Runs({{100, 0}, {50, 1000}, {30, 5}, {10, -900}, {200, 3}});
    const struct {
        const char* name;
        int pauseMs;
        EdgeSilences edges;
        std::vector<int16_t> heard;
    } cases[] = {
        {"the pause, of which the margins kept",
         400,
         {},
         Runs({{20, 0}, {50, 1000}, {30, 5}, {10, -900}, {20, 3}, {360, 0}})},
        {"no pause", 0, {}, Runs({{20, 0}, {50, 1000}, {30, 5}, {10, -900}, {20, 3}})},
        {"the markup's silences at the ends kept",
         300,
         {250, 500},
         Runs({{270, 0}, {50, 1000}, {30, 5}, {10, -900}, {20, 3}, {760, 0}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (size_t piece : {size_t{1}, size_t{7}, size_t{1000}})
            EXPECT_EQ(Through(voice, c.pauseMs, c.edges, {}, piece).samples, c.heard) << piece;
    }
}

TEST(TextPauses, WordsMoveWithTheirSound) {
    const std::vector<int16_t> voice = Runs({{100, 0}, {50, 1000}, {40, 0}, {50, 1000}, {100, 0}});
    // Told in the lead, at the sound's start, and at the second sound.
    const Out out = Through(voice, 400, {}, {30, 100, 190});
    // The lead shrinks from 100 to 20, so 190 moves back by 80 to 110. The word at 30 would land
    // at -50 and is held at 20.
    EXPECT_EQ(out.words, (std::vector<int64_t>{20, 20, 110}));
    EXPECT_EQ(out.samples.size(), 20u + 50 + 40 + 50 + 20 + 360);
}

TEST(TextPauses, ATextWithoutSoundIsItsPauseAndSilences) {
    // The length is 100 + 400 + 100, whatever the 300 quiet samples were; the word lands 20 after
    // the opening silence.
    const Out out = Through(Runs({{300, 0}}), 400, {100, 100}, {50});
    EXPECT_EQ(out.samples, Runs({{600, 0}}));
    EXPECT_EQ(out.words, (std::vector<int64_t>{120}));
}

// The 300 between the words counts at neither end, and neighbouring silences add up: 500 + 50.
TEST(EdgeSilencesOf, CountsTheSilencesBeforeTheFirstWordsAndAfterTheLast) {
    EXPECT_EQ(
        EdgeSilencesOf(u"<silence msec=\"200\"/>A<silence msec=\"300\"/>b<silence msec=\"500\"/></VOICE>")
            .startMs,
        200);
    EXPECT_EQ(EdgeSilencesOf(u"A<silence msec=\"300\"/>b<silence msec=\"500\"/><silence msec=\"50\"/>").endMs,
              550);
    EXPECT_EQ(EdgeSilencesOf(u"A b").startMs + EdgeSilencesOf(u"A b").endMs, 0);
}

} // namespace
} // namespace pathwend
