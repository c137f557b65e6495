// The audio export's pieces that need no process of their own: chapter cutting and naming,
// and the progress figures.
#include <gtest/gtest.h>

#include <vector>

#include "app/export/BookChapters.h"
#include "app/export/Captions.h"
#include "app/export/ExportProgress.h"

namespace pathwend {
namespace {

TEST(ChapterTitle, ComesFromTheHeadingRowsCapitalised) {
    const struct {
        int32_t chapter;
        const char* title;
    } cases[] = {
        {0, "Preface"},
        {1, "Chapter One"},
        {16, "Chapter Sixteen"},
        {39, "Chapter Thirty Nine"},
        {79, "Chapter Seventy Nine"}, // its row speaks "Chapter seventy nine "
        {500, "Chapter 500"},         // no row records it
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChapterTitle(c.chapter), c.title) << c.chapter;
}

TEST(Captions, OneCuePerAudibleSentenceTimedFromItsSamples) {
    // 100 samples a second: a pause, a sentence, a silent one, a sentence with markup characters.
    const std::vector<int16_t> quiet(50, 3);
    std::vector<int16_t> spoken(120, 0);
    spoken[10] = 900;
    spoken[109] = -900;
    CaptionRecorder recorder;
    recorder.Begin("\r\nThe  road\r\nturned.");
    recorder.Add(quiet);
    recorder.Add(spoken);
    recorder.End();
    recorder.Begin("...");
    recorder.Add(quiet);
    recorder.End();
    recorder.Begin("Five <six> & caf\xE9 --> on.");
    recorder.Add(std::vector<int16_t>(370'000, 200));
    recorder.End();
    EXPECT_EQ(WebVtt(recorder.Cues(), 100), "WEBVTT\n\n"
                                            "00:00:00.600 --> 00:00:01.600\nThe road turned.\n\n"
                                            "00:00:02.200 --> 01:01:42.200\n"
                                            "Five &lt;six&gt; &amp; caf\u00e9 --&gt; on.\n");
    EXPECT_EQ(CaptionsPath("out/01 Chapter One.ogg"), "out/01 Chapter One.vtt");
    EXPECT_EQ(CaptionsPath("a.b/name"), "a.b/name.vtt");
}

TEST(AddSpokenText, StartsAFileAtEveryChangeOfChapterNumber) {
    const struct {
        std::vector<int32_t> chapters; // of the texts, in order
        std::vector<std::string> files;
    } cases[] = {
        {{0, 0, 1, 1, 2}, {"00 Preface.wav", "01 Chapter One.wav", "02 Chapter Two.wav"}},
        {{1, 2, 2}, {"01 Chapter One.wav", "02 Chapter Two.wav"}}, // no front matter
        // A number coming back still makes a file of its own, named after its place.
        {{0, 2, 1}, {"00 Preface.wav", "01 Chapter Two.wav", "02 Chapter One.wav"}},
    };
    for (const auto& c : cases) {
        std::vector<BookChapter> book;
        for (int32_t chapter : c.chapters)
            AddSpokenText(book, "<VOICE>Some words.</VOICE>", chapter);
        std::vector<std::string> files;
        size_t texts = 0;
        for (const BookChapter& chapter : book) {
            files.push_back(ChapterFileName(chapter, 2, "wav"));
            texts += chapter.texts.size();
            EXPECT_EQ(chapter.spokenLength, chapter.texts.size() * std::string("Some words.").size());
        }
        EXPECT_EQ(files, c.files);
        EXPECT_EQ(texts, c.chapters.size());
    }
    BookChapter many;
    many.track = 7;
    many.title = "A/B";
    EXPECT_EQ(ChapterFileName(many, 3, "ogg"), "007 A-B.ogg");
}

TEST(ExportProgress, ShowsChaptersShareOfTheTextAndTheTimeLeft) {
    const struct {
        ProgressState state;
        const char* bar;
    } cases[] = {
        {{0, 4, 0, 200, 0.5}, "[....................]  0/4 chapters    0%  0:00 elapsed  ? left"},
        {{1, 4, 50, 200, 30}, "[#####...............]  1/4 chapters   25%  0:30 elapsed  1:30 left"},
        {{3, 4, 150, 200, 3900}, "[###############.....]  3/4 chapters   75%  1:05:00 elapsed  21:40 left"},
        {{4, 4, 200, 200, 61}, "[####################]  4/4 chapters  100%  1:01 elapsed  0:00 left"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProgressBar(c.state), c.bar);
    EXPECT_EQ(ChapterDoneLine("01 Chapter One.ogg", cases[1].state),
              "01 Chapter One.ogg  1/4 chapters   25%  0:30 elapsed  1:30 left");
}

} // namespace
} // namespace pathwend
