// The audio export's pieces that need no process of their own: chapter cutting and naming,
// and the progress figures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "app/export/BookChapters.h"
#include "app/export/Captions.h"
#include "app/export/EpubDocuments.h"
#include "app/export/ExportProgress.h"
#include "app/export/Mastering.h"

namespace pathwend {
namespace {

namespace fs = std::filesystem;

// A row's words are capitalised and its closing space is dropped, as chapter 79 shows. A number
// without a row falls back to its digits, and chapter 0 is the Preface.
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

// Each Begin, Add, End group is one sentence, and cue times count samples from the start of the
// recording. The first sentence takes samples 0 to 16, the silent one 17 to 21, so the third
// starts at 22, or 2.2 s.
TEST(Captions, OneCuePerAudibleSentenceCutWhereTheWordsAreHeard) {
    // 10 samples a second: a pause and a sentence; a silent one; one of 10 s whose word events
    // place "valley", so that its first 7 s end before it.
    CaptionRecorder recorder(10);
    const std::vector<int16_t> quiet(5, 3);
    std::vector<int16_t> spoken(12, 0);
    // The samples of 3 count as silence, so sound starts at the second of these 12 samples and
    // stops after the eleventh. Behind 5 quiet ones that is 6 to 15 of the recording, shown as 0.6
    // s to 1.6 s because the end is one past the last loud sample.
    spoken[1] = 900;
    spoken[10] = -900;
    recorder.Begin("\r\nThe  road\r\nturned.");
    recorder.Add(quiet);
    recorder.Add(spoken);
    recorder.End();
    // No cue comes out of this, yet the sentence uses up its number: the next one is s3.
    recorder.Begin("...");
    recorder.Add(quiet);
    recorder.End();
    const std::string valley = "The road climbed out of the valley in long loops.";
    const std::vector<WordPlace> places{{3, 0}, {7, 4}, {31, 28}, {50, 43}}; // "<x>" ahead of the words
    recorder.Begin(valley, places);
    // Position 31 of the spoken text is 28 in the book's sentence, by the places above. The word
    // is heard 60 samples after Begin, so the cut falls at 22 + 60 = 82, or 8.2 s. Its share of
    // the characters, 28 of 49, would put it near 57 instead.
    recorder.Word(31, 37, 60);
    recorder.Word(200, 201, 99); // no word of the book
    recorder.Add(std::vector<int16_t>(100, 200));
    recorder.End();
    EXPECT_EQ(WebVtt(recorder.Cues(), 10), "WEBVTT\n\n"
                                           "s1\n00:00:00.600 --> 00:00:01.600\nThe road turned.\n\n"
                                           "s3.1\n00:00:02.200 --> 00:00:08.200\nThe road climbed out of the\n\n"
                                           "s3.2\n00:00:08.200 --> 00:00:12.200\nvalley in long loops.\n");
    // A cue's text is already escaped and WebVtt must not escape it again. Part 0 marks an uncut
    // sentence, so the number stands bare, and 370,000 samples at 100 a second are 3,700 s, or
    // 1:01:40.
    const CaptionCue marks{0, 370'000, "Five &lt;six&gt; &amp; caf\u00e9 --&gt; on.", 4, 0};
    EXPECT_EQ(WebVtt({&marks, 1}, 100),
              "WEBVTT\n\ns4\n00:00:00.000 --> 01:01:40.000\nFive &lt;six&gt; &amp; caf\u00e9 --&gt; on.\n");
    EXPECT_EQ(CaptionsPath("out/01 Chapter One.ogg"), "out/01 Chapter One.vtt");
    EXPECT_EQ(CaptionsPath("a.b/name"), "a.b/name.vtt");
}

// A sentence is cut when it needs more than two lines or lasts more than 7 seconds. One piece ends
// at the sample where the next begins, so the pieces cover the sentence without a gap.
TEST(SentenceCues, ALongSentenceIsCutBetweenWordsIntoTwoLinesOf42Characters) {
    // 10 samples a second, no word timed: words are placed by their characters. Pieces come out
    // about equally long.
    const std::string nine = "wordnum01 wordnum02 wordnum03 wordnum04 wordnum05 wordnum06 wordnum07 wordnum08 "
                             "wordnum09 wordnum10";
    // A word is never split here: one that is too long keeps a line to itself and runs past 42
    // characters.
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
    // The ten words of 9 characters make 99 with their spaces, and four fit on a line, so three
    // lines are needed and the sentence is cut. The first piece has 60 of the 99 characters,
    // counting the space after it, and 60 * 60 / 99 rounds down to 36. In the 10 s case 36 of 54
    // characters give sample 66.
    for (const auto& c : cases)
        EXPECT_EQ(SentenceCues(c.text, 0, c.end, {}, 10, 1), c.cues) << c.name;
}

// A text whose number differs from the last one opens a new chapter, even when the number is
// lower. Front matter gets track 0; a book without any starts at track 1.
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
            // The markup is not counted: each text adds the 11 characters of its words, so a
            // chapter of two texts has a length of 22.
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

// The text that opens a chapter sets its heading, so the ferry line changes nothing. The heading
// is trimmed and turned from Windows-1252 into UTF-8. Front matter stays "Preface" although a
// heading is passed, and a chapter opened without one takes its title.
TEST(AddSpokenText, KeepsEachChaptersHeadingAsTheBookPrintsIt) {
    std::vector<BookChapter> book;
    AddSpokenText(book, "<VOICE>THE SHORT ROAD</VOICE>", 0, false, "THE SHORT ROAD");
    AddSpokenText(book, "<VOICE>Chapter one.</VOICE>", 1, false, "  CHAPTER I.\r");
    AddSpokenText(book, "<VOICE>Ferry.</VOICE>", 1, false, "The ferry.");
    AddSpokenText(book, "<VOICE>Chapter two.</VOICE>", 2, false, "CHAPTER II \xe9");
    AddSpokenText(book, "<VOICE>Chapter three.</VOICE>", 3);
    std::vector<std::string> headings;
    for (const BookChapter& chapter : book)
        headings.push_back(chapter.heading);
    EXPECT_EQ(headings, (std::vector<std::string>{"Preface", "CHAPTER I.", "CHAPTER II \u00e9", "Chapter Three"}));
}

// Samples go out without a header in the machine's byte order, and ffmpeg reads them as s16le, so
// this relies on a little-endian host. The temporary stream closes with the statement, before
// ffmpeg is started.
void WriteRaw(const fs::path& path, std::span<const int16_t> samples) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size_bytes()));
}

std::vector<int16_t> ReadRaw(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<int16_t> samples(fs::file_size(path) / sizeof(int16_t));
    in.read(reinterpret_cast<char*>(samples.data()), static_cast<std::streamsize>(samples.size() * sizeof(int16_t)));
    return samples;
}

// A voice's chapter: lead-in and trailing silence around bursts of a tone with loud peaks.
std::vector<int16_t> SpeechLikeChapter(int rate, double leadSeconds, double amplitude) {
    std::vector<int16_t> samples(static_cast<size_t>(leadSeconds * rate), 0);
    for (int burst = 0; burst < 6; ++burst) {
        for (int i = 0; i < rate / 2; ++i) {
            const double peak = i % 997 == 0 ? 1.0 : 0.3; // rare clicks at full scale
            // The sine is 0 at i = 0, so a burst's first sound comes one sample late. At amplitude
            // 1 the product stays within 32767 and fits the cast.
            samples.push_back(static_cast<int16_t>(amplitude * peak * 32767 * std::sin(i * 0.07)));
        }
        samples.insert(samples.end(), static_cast<size_t>(rate / 4), 0);
    }
    samples.insert(samples.end(), static_cast<size_t>(3 * rate), 0);
    return samples;
}

TEST(MasterChapter, EvenLoudnessPeaksBelowTheLimitAndSetPauses) {
    constexpr int rate = 22050;
    const struct {
        const char* label;
        double leadSeconds, amplitude;
    } cases[] = {
        {"quiet, long lead-in", 2.0, 0.05},
        {"loud, no lead-in", 0.0, 1.0},
        {"middling", 0.3, 0.4},
    };
    for (const auto& c : cases) {
        const std::vector<int16_t> spoken = SpeechLikeChapter(rate, c.leadSeconds, c.amplitude);
        const MasteredChapter mastered = MasterChapter(spoken, rate); // a copy: spoken is compared below
        const std::vector<int16_t>& out = mastered.samples;
        // Near the target, and where the stores' rules want it whatever the limiter took.
        EXPECT_NEAR(RmsDb(out), TargetRmsDb, 1.0) << c.label;
        EXPECT_GE(RmsDb(out), -23.0) << c.label;
        EXPECT_LE(RmsDb(out), -18.0) << c.label;
        int peak = 0;
        for (int16_t s : out)
            peak = std::max(peak, std::abs(int(s)));
        EXPECT_LE(20 * std::log10(peak / 32768.0), LimitDb + 0.1) << c.label;
        const auto loud = [](int16_t s) { return s != 0; };
        const size_t first = std::find_if(out.begin(), out.end(), loud) - out.begin();
        // The distance to the reverse end is the index one past the last sound, so the size less
        // this is the tail alone.
        const size_t last = out.rend() - std::find_if(out.rbegin(), out.rend(), loud);
        EXPECT_NEAR(first / double(rate), HeadSilenceSeconds, 0.01) << c.label;
        EXPECT_NEAR((out.size() - last) / double(rate), TailSilenceSeconds, 0.3) << c.label; // the bursts end quietly
        // The first sound moved by the shift.
        const size_t spokenFirst = std::find_if(spoken.begin(), spoken.end(), loud) - spoken.begin();
        // The shift is below zero when more lead-in is cut than pause is put in, so the sum is
        // made in signed numbers; in size_t it would wrap.
        EXPECT_EQ(static_cast<int64_t>(spokenFirst) + mastered.shift, static_cast<int64_t>(first)) << c.label;
    }
    // Silence stays silence, with the pauses around it.
    const MasteredChapter silent = MasterChapter(std::vector<int16_t>(rate, 0), rate);
    // A second of zeros goes in, but only the two pauses come out: the length of a silent voice is
    // not kept.
    EXPECT_TRUE(std::all_of(silent.samples.begin(), silent.samples.end(), [](int16_t s) { return s == 0; }));
    EXPECT_NEAR(silent.samples.size() / double(rate), HeadSilenceSeconds + TailSilenceSeconds, 0.001);
}

// The limiter runs only around the peaks; elsewhere it would hand the samples back unchanged.
// So the chapter must sound as FFmpeg's limiter run over the whole voice makes it (to the
// rounding of a sample), with peaks close together and far apart.
TEST(MasterChapter, SoundsAsTheLimiterRunOverTheWholeVoice) {
    constexpr int rate = 22050;
    if (std::system("ffmpeg -version >/dev/null 2>&1") != 0) GTEST_SKIP() << "ffmpeg is not installed";
    // Each 2 s hold 1.5 s of tone and 0.5 s of silence (33075 of 44100 samples). The 80 loud
    // samples span 4 radians, enough to reach the crest of the sine. A peak inside a pause, like
    // the one at 1.8 s, is silenced.
    std::vector<int16_t> sparse;
    for (int i = 0; i < 8 * rate; ++i) // a loud peak every 0.6 s, some between two pauses
        sparse.push_back(static_cast<int16_t>((i % 13230 < 80 ? 30000 : 5000) * std::sin(i * 0.05) *
                                              (i % 44100 < 33075 ? 1 : 0)));
    const std::vector<int16_t> dense = SpeechLikeChapter(rate, 0, 1.0);
    const fs::path dir = fs::temp_directory_path() / ("pathwend-master-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    for (const std::vector<int16_t>* voice : {&std::as_const(sparse), &dense}) {
        const MasteredChapter mastered = MasterChapter(*voice, rate);
        const auto loud = [](int16_t s) { return std::abs(int(s)) > 16; };
        // Mastering sets its own pauses, so ffmpeg gets just the part from the first to the last
        // sample above 16. Dereferencing first needs such a sample, and both voices have one.
        const auto first = std::find_if(voice->begin(), voice->end(), loud);
        const auto last = std::find_if(voice->rbegin(), voice->rend(), loud).base();
        WriteRaw(dir / "in.raw", std::span<const int16_t>(&*first, static_cast<size_t>(last - first)));
        // The gain is the one MasterChapter chose, so that only the limiting can differ. The limit
        // is passed as a linear factor, hence the power of ten. level=0 stops the filter from
        // raising its output afterwards, and latency=1 takes out its look-ahead delay, without
        // which the samples would not line up.
        const std::string command =
            "ffmpeg -v error -y -f s16le -ar " + std::to_string(rate) + " -ac 1 -i " + (dir / "in.raw").string() +
            " -af volume=" + std::to_string(mastered.gainDb) + "dB:precision=float,alimiter=limit=" +
            std::to_string(std::pow(10, LimitDb / 20)) + ":attack=5:release=50:level=0:latency=1 -f s16le " +
            (dir / "out.raw").string();
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        const std::vector<int16_t> whole = ReadRaw(dir / "out.raw");
        // This is where the trimmed voice begins in the mastered chapter. The two assertions after
        // it keep the loop inside both vectors.
        const size_t at = static_cast<size_t>((first - voice->begin()) + mastered.shift);
        ASSERT_EQ(whole.size(), static_cast<size_t>(last - first));
        ASSERT_LE(at + whole.size(), mastered.samples.size());
        int worst = 0;
        for (size_t i = 0; i < whole.size(); ++i)
            worst = std::max(worst, std::abs(int(whole[i]) - mastered.samples[at + i]));
        EXPECT_LE(worst, 1) << (voice == &sparse ? "sparse peaks" : "dense peaks");
    }
    fs::remove_all(dir);
}

// The time left assumes the pace so far: 30 s for 50 of 200 leaves 150, so 90 s, shown as 1:30.
// With nothing done there is no pace and a question mark stands in. A quarter done fills 5 of the
// bar's 20 places.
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

TEST(ChapterXhtml, KeepsTheBooksLookWithEachSpokenSentenceInASpan) {
    // Italics running across two sentences are cut at the sentence ends, so that the spans nest.
    const RtfDocument book = ParseRtf("{\\rtf1\\ansi \\pard\\qc{\\b CHAPTER I.}\\par\\pard\\par"
                                      "\\pard\\fi360 One {\\i two. Three} <four> & caf\\'e9.\\par}");
    // Spans are half-open ranges in the plain text. The heading takes 0 to 10, its line end and
    // the empty paragraph 4 more, so the next sentence starts at 14. The space at 22 is in neither
    // sentence and comes out in an italic element of its own between the spans.
    BookChapter front, first;
    front.track = 0;
    first.track = 1;
    first.title = "Chapter One";
    //                          CHAPTER I.\r\n\r\nOne two. Three <four> & caf\xe9.
    first.spans = {{0, 10}, {14, 22}, {23, 43}};
    const SpokenChapter spoken[] = {{&front, "", {}, 0}, {&first, "", {}, 0}};
    const std::vector<ChapterText> texts = ChapterTexts(book, spoken);
    ASSERT_EQ(texts.size(), 2u);
    // The front matter has no spans and takes no paragraph, so chapter 1 begins at the book's
    // first one, which is also its heading.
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
    // The value is in milliseconds: 3,723 s and 4 ms are 1 h, 2 min, 3 s and 4 ms. The hours get
    // no leading zero.
    EXPECT_EQ(ClockValue(3'723'004), "1:02:03.004");
}

} // namespace
} // namespace pathwend
