// Captions: one cue per sentence, long sentences cut between words.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export/writers/Captions.h"

namespace pathwend {
namespace {

TEST(Captions, OneCuePerAudibleSentenceCutWhereTheWordsAreHeard) {
    // 10 samples a second: a pause and a sentence; a silent one; one of 10 s whose word events
    // place "valley", so that its first 7 s end before it.
    CaptionRecorder recorder(10);
    const std::vector<int16_t> quiet(5, 3);
    std::vector<int16_t> spoken(12, 0);
    spoken[1] = 900;
    spoken[10] = -900;
    recorder.Begin("\r\nThe  road\r\nturned.");
    recorder.Add(quiet);
    recorder.Add(spoken);
    recorder.End();
    recorder.Begin("...");
    recorder.Add(quiet);
    recorder.End();
    const std::string valley = "The road climbed out of the valley in long loops.";
    const std::vector<WordPlace> places{{3, 0}, {7, 4}, {31, 28}, {50, 43}}; // "<x>" ahead of the words
    recorder.Begin(valley, places);
    recorder.Word(31, 37, 60);
    recorder.Word(200, 201, 99); // no word of the book
    recorder.Add(std::vector<int16_t>(100, 200));
    recorder.End();
    EXPECT_EQ(WebVtt(recorder.Cues(), 10), "WEBVTT\n\n"
                                           "s1\n00:00:00.600 --> 00:00:01.600\nThe road turned.\n\n"
                                           "s3.1\n00:00:02.200 --> 00:00:08.200\nThe road climbed out of the\n\n"
                                           "s3.2\n00:00:08.200 --> 00:00:12.200\nvalley in long loops.\n");
    const CaptionCue marks{0, 370'000, "Five &lt;six&gt; &amp; caf\u00e9 --&gt; on.", 4, 0};
    EXPECT_EQ(WebVtt({&marks, 1}, 100),
              "WEBVTT\n\ns4\n00:00:00.000 --> 01:01:40.000\nFive &lt;six&gt; &amp; caf\u00e9 --&gt; on.\n");
    EXPECT_EQ(CaptionsPath("out/01 Chapter One.ogg"), "out/01 Chapter One.vtt");
    EXPECT_EQ(CaptionsPath("a.b/name"), "a.b/name.vtt");
}

// A voice that opens a sentence with a faint sound (about -52 dBFS) and a pause before its first
// word: the cue starts where the word is heard, the cue before it runs on to there.
TEST(Captions, ACueStartsWhereItsFirstWordIsHeard) {
    CaptionRecorder recorder(1000);
    const std::string text = "In the end.";
    const std::vector<WordPlace> places{{0, 0}, {3, 3}, {7, 7}};
    recorder.Begin("Before.", std::vector<WordPlace>{{0, 0}});
    recorder.Word(0, 6, 0);
    recorder.Add(std::vector<int16_t>(400, 3000));
    recorder.End();
    recorder.Begin(text, places);
    recorder.Word(0, 2, 0);
    recorder.Word(3, 6, 200);
    std::vector<int16_t> sound;
    for (int i = 0; i < 30; ++i)
        sound.push_back(i % 2 ? 80 : -80);
    sound.resize(150, 0);
    for (int i = 0; i < 300; ++i)
        sound.push_back(i % 2 ? 2000 : -2000);
    recorder.Add(sound);
    recorder.End();
    ASSERT_EQ(recorder.Cues().size(), 2u);
    EXPECT_EQ(recorder.Cues()[0].start, 0);
    EXPECT_EQ(recorder.Cues()[1].start, 400 + 150);
    EXPECT_EQ(recorder.Cues()[1].end, 400 + 450);
}

TEST(SentenceCues, ALongSentenceIsCutBetweenWordsIntoTwoLinesOf42Characters) {
    // 10 samples a second, no word timed: words are placed by their characters. Pieces come out
    // about equally long.
    const std::string nine = "wordnum01 wordnum02 wordnum03 wordnum04 wordnum05 wordnum06 wordnum07 wordnum08 "
                             "wordnum09 wordnum10";
    const std::string longWord(50, 'x');
    const struct {
        const char* name;
        std::string text;
        int64_t end; // from sample 0
        std::vector<CaptionCue> cues;
    } cases[] = {
        {"short", "The  road turned.", 20, {{0, 20, "The road turned.", 1, 0}}},
        {"two lines", "The road climbed out of the valley in long loops, and so did we.", 60,
         {{0, 60, "The road climbed out of the valley in long\nloops, and so did we.", 1, 0}}},
        {"more than two lines",
         nine,
         60,
         {{0, 36, "wordnum01 wordnum02 wordnum03 wordnum04\nwordnum05 wordnum06", 1, 1},
          {36, 60, "wordnum07 wordnum08 wordnum09 wordnum10", 1, 2}}},
        {"more than 7 seconds", "Nobody spoke, and nobody moved, and the hours went by.", 100,
         {{0, 66, "Nobody spoke, and nobody moved, and", 1, 1}, {66, 100, "the hours went by.", 1, 2}}},
        {"a word longer than a line", longWord + " x", 20, {{0, 20, longWord + "\nx", 1, 0}}},
        {"no words", " \r\n ", 20, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SentenceCues(c.text, 0, c.end, {}, 10, 1), c.cues) << c.name;
}

} // namespace
} // namespace pathwend
