#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <stdexcept>
#include <vector>

#include "reading/PathwendUtils.h"
#include "reading/ReadLoop.h"
#include "rules/PronunciationRules.h"
#include "tests/reading/BookText.h"

namespace pathwend {
namespace {

using test::Book;

// Stands in for the window: records what the pass does and plays the user's clicks at the
// pumping points, where the window would handle them.
struct RecordingHost : ReadLoopHost {
    ReadingState& state;
    std::vector<std::string> spoken;
    std::vector<bool> dialogue; // what the pass told the voice of each sentence
    std::string ends;           // of each sentence: P the last of its paragraph, s another
    std::string nextEnds;       // the same of the sentence after it, - for none
    bool wantsNext = false;
    bool WantsNextSentence() const override { return wantsNext; }
    // What the pass did, in order: P a pumping point, W one at the end of the text (where the
    // window waits for events), F a paragraph fetched, S a sentence spoken, E the end of the text
    // found.
    std::string events;
    size_t pumps = 0;
    std::vector<std::string> paragraphs;
    bool keepPolling = false;
    int stopClickWhileSpeaking = 0; // a Stop click arrives during this Speak (1-based), 0 never
    int throwWhileSpeaking = 0;     // this Speak (1-based) throws, 0 never
    std::function<bool()> leaveParagraph;
    bool stopClickPending = false;
    std::function<void(size_t pump, bool atEndOfText)> onPump; // other events, by pump index

    explicit RecordingHost(ReadingState& readingState) : state(readingState) {}

    void ProcessMessages(bool atEndOfText) override {
        events += atEndOfText ? 'W' : 'P';
        const size_t pump = pumps++;
        if (stopClickPending) state.FStopReading = true;
        stopClickPending = false;
        if (onPump) onPump(pump, atEndOfText);
    }
    bool KeepPollingAtEndOfText() override {
        events += 'E';
        return keepPolling;
    }
    void Speak(const std::string& sapiXml, const SentenceContext& context) override {
        events += 'S';
        spoken.push_back(sapiXml);
        dialogue.push_back(context.dialogue);
        ends += context.lastInParagraph ? 'P' : 's';
        nextEnds += context.nextSapiXml.empty() ? '-' : context.nextLastInParagraph ? 'P' : 's';
        const int count = static_cast<int>(spoken.size());
        if (count == stopClickWhileSpeaking) stopClickPending = true;
        if (count == throwWhileSpeaking) throw std::runtime_error("The voice failed");
    }
    void ParagraphStarted(const std::string& paragraph) override {
        events += 'F';
        paragraphs.push_back(paragraph);
    }
    bool LeaveParagraph() override { return leaveParagraph && leaveParagraph(); }
};

// What the pass hands to the voice for a narrated sentence, after the sentence rules.
std::string Narrated(std::string_view sentence) {
    // ApplySentenceRules records a chapter number here when a heading rule fires; the expected
    // text has no use for it.
    int32_t chapter = 0;
    return ApplySentenceRules(WrapNarration(Book(sentence)), chapter);
}

std::vector<std::string> NarratedAll(std::initializer_list<const char*> sentences) {
    std::vector<std::string> texts;
    for (const char* sentence : sentences)
        texts.push_back(Narrated(sentence));
    return texts;
}

// GoogleTest builds a new fixture for each test, but the rows of one table share it, so logs,
// state and view carry over unless a row resets them. The state is declared before the host so
// that it outlives the reference the host keeps.
struct ReadPass : ::testing::Test {
    MemoryRichText view;
    ReadingState state;
    RecordingHost host{state};

    // The text goes in before the selection, whose offsets count into it. Reading starts at
    // selStart + selLength: with 4 and 4 in "The road was long." the pass begins at offset 8,
    // after "road".
    void Read(const std::string& text, int32_t selStart = 0, int32_t selLength = 0) {
        view.SetText(text);
        view.SetSelStart(selStart);
        view.SetSelLength(selLength);
        RunReadPass(view, state, host);
    }
    // The pass selects the paragraph it fetches, so after a pass that ended early this shows how
    // far it had got.
    std::string Selected() const { return view.SelText(); }
};

// The pass drops one character after each sentence it cuts, normally the blank. In "Come back!Then
// go." the cut itself takes the "T", then the "h" is dropped, and "en go." is left as the second
// sentence.
TEST_F(ReadPass, ReadsFromTheEndOfTheSelectionToTheEndOfTheText) {
    const struct {
        const char* name;
        const char* text;
        int32_t selStart, selLength;
        std::vector<std::string> spoken;
    } cases[] = {
        {"caret at the start", "One. Two.\r\nThree.\r\n", 0, 0, NarratedAll({"One.", "Two.", "Three."})},
        {"caret inside a word", "The road was long.\r\nOn.\r\n", 6, 0, NarratedAll({"ad was long.", "On."})},
        {"selection", "The road was long.\r\nOn.\r\n", 4, 4, NarratedAll({"was long.", "On."})},
        {"blank lines", "One.\r\n\r\n \t \r\nTwo.\r\n", 0, 0, NarratedAll({"One.", "Two."})},
        {"last line without a line feed", "One.\r\nLast.", 0, 0, NarratedAll({"One.", "Last."})},
        {"one paragraph without a line feed", "Only.", 0, 0, NarratedAll({"Only."})},
        {"caret after the last line feed", "One.\r\nTwo", 6, 0, NarratedAll({"Two"})},
        {"blank after the last line feed", "One.\r\n \t", 0, 0, NarratedAll({"One."})},
        {"caret at the end of the text", "One.\r\nTwo", 9, 0, {}},
        {"no terminator", "A line with no end\r\n", 0, 0, NarratedAll({"A line with no end"})},
        {"the character after a sentence goes with it", "Come back!Then go.\r\n", 0, 0,
         NarratedAll({"Come back!T", "en go."})},
    };
    for (const auto& c : cases) {
        host.spoken.clear();
        Read(c.text, c.selStart, c.selLength);
        EXPECT_EQ(host.spoken, c.spoken) << c.name;
        // Running out of text must not look like a Stop click, so the flag stays false.
        EXPECT_FALSE(state.FStopReading) << c.name;
    }
}

// The pause after a sentence depends on whether it ends its paragraph, as does the one made ahead.
TEST_F(ReadPass, TellsWhichSentenceEndsAParagraph) {
    host.wantsNext = true;
    Read("One. Two.\r\nThree. Four. Five.\r\n\r\nSix.\r\n");
    EXPECT_EQ(host.ends, "sPssPP");
    EXPECT_EQ(host.nextEnds, "P-sP--");
}

// Whether events (RecordingHost's) has a pumping point before every fetch and every sentence, and
// waits only at the end of the text, each time before it fetches again.
bool PumpsBeforeEachStep(const std::string& events) {
    static const std::regex pass("(P+F(P+S)+)+P+E(W(F(P+S)+P+)?E)*");
    return std::regex_match(events, pass);
}

TEST_F(ReadPass, PumpsBeforeEachFetchAndInEverySentence) {
    Read("One. Two.\r\nThree.\r\n");
    EXPECT_TRUE(PumpsBeforeEachStep(host.events)) << host.events;
}

TEST_F(ReadPass, ResetsTheVoiceAtEveryParagraphButNotAtABlankLine) {
    const struct {
        const char* text;
        int32_t lastVoice;
    } cases[] = {
        {"One.\r\n \t\r\n", 7}, // the blank line after the change is skipped untouched
        {"One.\r\nTwo.\r\n", 0},
    };
    for (const auto& c : cases) {
        host.paragraphs.clear();
        host.onPump = [&](size_t pump, bool) {
            if (pump == 3) state.FLastVoice = 7; // a voice set before the second fetch
        };
        Read(c.text);
        EXPECT_EQ(state.FLastVoice, c.lastVoice) << c.text;
    }
    EXPECT_EQ(host.paragraphs.size(), 2u); // no rules ran for the blank line
}

// A click during "One." is handled at the start of "Two.", which is still spoken. A click during
// "Two.", the last sentence of its paragraph, is handled at the next fetch: "Three. Four." is
// selected but not spoken, and the next Read goes on behind it with "Five."
TEST_F(ReadPass, StopEndsAfterAtMostOneMoreSentenceAndReadGoesOnAfterTheSelection) {
    const struct {
        const char* name;
        const char* text;
        int stopWhileSpeaking;
        std::vector<std::string> spokenBeforeStop;
        const char* selected;
        std::vector<std::string> spokenByNextRead;
    } cases[] = {
        {"middle sentence", "One. Two. Three.\r\nFour.\r\n", 1, NarratedAll({"One.", "Two."}),
         "One. Two. Three.\r\n", NarratedAll({"Four."})},
        {"last sentence", "One. Two.\r\nThree. Four.\r\nFive.\r\n", 2, NarratedAll({"One.", "Two."}),
         "Three. Four.\r\n", NarratedAll({"Five."})},
    };
    for (const auto& c : cases) {
        host.spoken.clear();
        host.stopClickWhileSpeaking = c.stopWhileSpeaking;
        Read(c.text);
        EXPECT_EQ(host.spoken, c.spokenBeforeStop) << c.name;
        EXPECT_TRUE(state.FStopReading) << c.name;
        EXPECT_EQ(Selected(), c.selected) << c.name;

        host.spoken.clear();
        host.stopClickWhileSpeaking = 0;
        // Called directly and not through Read(), which would reset the selection this pass has to
        // start from. FStopReading is still true from the first pass and must not keep this one
        // from reading.
        RunReadPass(view, state, host);
        EXPECT_EQ(host.spoken, c.spokenByNextRead) << c.name;
    }
}

TEST_F(ReadPass, ANestedPassReadsOnAndTheOuterPassResumesItsOwnParagraph) {
    bool nested = false;
    host.onPump = [&](size_t pump, bool) {
        // Pumps 0 to 2 are the fetch and the two of "A1.", so 3 is the start of "A2.". Paragraph A
        // is selected by then, so the nested pass begins at "B1.". Its own pumps continue the same
        // count.
        if (pump != 3 || nested) return; // Read clicked while "A1." was spoken
        nested = true;
        RunReadPass(view, state, host);
    };
    Read("A1. A2.\r\nB1.\r\nC1.\r\n");
    EXPECT_EQ(host.spoken, NarratedAll({"A1.", "B1.", "C1.", "A2."}));
}

TEST_F(ReadPass, EndsAfterTheSentenceHoldingTheEndOfBookMarker) {
    // The rest of the marker's paragraph, "After.", is left unspoken although the paragraph stays
    // selected, and the flag stays false because no one clicked Stop.
    Read("One.\r\nPathwend lay quiet, and slept. After.\r\nNever.\r\n");
    EXPECT_EQ(host.spoken, NarratedAll({"One.", "Pathwend lay quiet, and slept."}));
    EXPECT_EQ(Selected(), "Pathwend lay quiet, and slept. After.\r\n");
    EXPECT_FALSE(state.FStopReading);
}

// The cutter ends a sentence between a comma and an opening quote, giving "Pathwend lay quiet,"
// and the quoted "Go." as two sentences. Neither holds the whole marker, so "Next." is reached as
// the third.
TEST_F(ReadPass, AMarkerSplitByTheCutDoesNotEndThePass) {
    Read(Book("Pathwend lay quiet, ″Go.″\r\nNext.\r\n"));
    ASSERT_EQ(host.spoken.size(), 3u);
    EXPECT_EQ(host.spoken[2], Narrated("Next."));
}

// Quoted speech is handed to the voice in the narration's envelope, byte for byte (a pass starts
// each paragraph with voice 0, and nothing during a pass sets another); the voice is told beside
// the text which sentences are quoted speech.
TEST_F(ReadPass, TracksQuotedSpeechSentenceBySentence) {
    constexpr bool D = true, N = false; // quoted speech, narration
    const struct {
        const char* text;
        std::vector<std::pair<const char*, bool>> sentences;
    } cases[] = {
        {"″First words. Second words. Third words.″ Then quiet.",
         {{"″First words.", D}, {"Second words.", D}, {"Third words.″", D}, {"Then quiet.", N}}},
        {"″Come in,″ he said. The door was open.",
         {{"″Come in,″", D}, {"he said.", N}, {"The door was open.", N}}},
        {"She said, ″Wait here. I will be back.″ Then she left.",
         {{"She said,", N}, {"″Wait here.", D}, {"I will be back.″", D}, {"Then she left.", N}}},
        {"″Go,″ she said, ″and hurry.″", {{"″Go,″", D}, {"she said,", N}, {"″and hurry.″", D}}},
        {"He shouted ″Run. Now.″ and ran.", {{"He shouted ″Run.", N}, {"Now.″", N}, {"and ran.", N}}},
        {"″Yes″ and ″no″ and ″maybe. Then more.", {{"″Yes″ and ″no″ and ″maybe.", D}, {"Then more.", N}}},
        {"″Open quote. Still open.\r\nNext paragraph.",
         {{"″Open quote.", D}, {"Still open.", D}, {"Next paragraph.", N}}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> expected;
        std::vector<bool> expectedDialogue;
        for (const auto& [sentence, dialogue] : c.sentences) {
            expected.push_back(Narrated(sentence));
            expectedDialogue.push_back(dialogue);
        }
        host.spoken.clear();
        host.dialogue.clear();
        Read(Book(c.text) + "\r\n");
        EXPECT_EQ(host.spoken, expected) << c.text;
        EXPECT_EQ(host.dialogue, expectedDialogue) << c.text;
    }
}

TEST_F(ReadPass, LeavingAParagraphReadsOnFromTheSelection) {
    const std::string text = "One. Two. Three.\r\nFour.\r\nFive. Six.\r\n";
    // Before the second sentence the host moves the caret to "Five." and asks to leave.
    bool moved = false;
    host.leaveParagraph = [&] {
        // The count stays at 1 until "Five." has been spoken, so without the moved flag a further
        // call before that would leave again.
        if (host.spoken.size() != 1 || moved) return false;
        moved = true;
        view.SetSelStart(static_cast<int32_t>(text.find("Five.")));
        return true;
    };
    Read(text);
    EXPECT_EQ(host.spoken, NarratedAll({"One.", "Five.", "Six."}));
}

// The click made during "One." sets the flag at the start of "Two.", whose Speak then throws. The
// exception must reach the caller with the flag and the selected paragraph left as they were.
TEST_F(ReadPass, AnErrorFromTheVoiceLeavesTheStopFlagAndTheSelection) {
    host.stopClickWhileSpeaking = 1;
    host.throwWhileSpeaking = 2;
    view.SetText("One. Two. Three.\r\nFour.\r\n");
    EXPECT_THROW(RunReadPass(view, state, host), std::runtime_error);
    EXPECT_TRUE(state.FStopReading);
    EXPECT_EQ(Selected(), "One. Two. Three.\r\n");
}

TEST_F(ReadPass, AtTheEndOfTheTextWaitsForEventsAndHonoursClicksAndStop) {
    host.keepPolling = true;
    int waits = 0;
    host.onPump = [&](size_t, bool atEndOfText) {
        if (!atEndOfText) return;
        if (++waits == 1) view.SetSelStart(0); // a click into the text
        if (waits == 3) state.FStopReading = true;
    };
    Read("One.\r\n");
    EXPECT_EQ(host.spoken, NarratedAll({"One.", "One."}));
    EXPECT_TRUE(PumpsBeforeEachStep(host.events)) << host.events;
    EXPECT_EQ(view.SelStart(), 6);
    EXPECT_EQ(view.SelLength(), 0);
}

} // namespace
} // namespace pathwend
