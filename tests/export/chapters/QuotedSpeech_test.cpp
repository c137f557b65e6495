// The shipped book's quoted speech heard in the dialogue voice, word for word: over the whole
// export, and from start places inside quotations as the window reads (the same read pass over the
// view's text, headless). A word's kind is checked against the book's own quotation marks; its
// voice is the one of the piece of markup the engine is handed.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "export/chapters/BookChapters.h"
#include "export/writers/Transcript.h"
#include "platform/Codepage1252.h"
#include "reading/Quotations.h"
#include "reading/ReadLoop.h"
#include "speech/VoiceChanges.h"

namespace pathwend {
namespace {

const std::string BookFile = std::string(PATHWEND_SOURCE_DIR) + "/resources/Pathwend.rtf";

// The voice ("narrator" or "dialogue") the engine is handed for the word at place of the text.
std::string VoiceHeardAt(const std::string& sapiXml, const std::vector<VoiceStretch>& stretches,
                         size_t place) {
    const VoiceParams voice = WithVoiceChanges(VoiceParams{}, stretches, [](const VoiceStretch& stretch) {
        return std::string(stretch.dialogue ? "dialogue" : "narrator");
    });
    for (const VoicePiece& piece : SplitAtVoiceChanges(Cp1252ToUtf16(sapiXml), voice))
        if (place >= piece.from && place < piece.to) return piece.voice;
    return "none";
}

struct Tally {
    size_t words = 0;
    size_t quoted = 0;
    std::vector<std::string> wrong; // the first few, for the message
    void Check(const std::string& viewText, int32_t bookAt, const std::string& sapiXml,
               const std::vector<VoiceStretch>& stretches, const WordPlace& place) {
        // The word's first letter: a word the rules respelt may start at a quote they took along.
        size_t at = static_cast<size_t>(bookAt) + place.book;
        while (at < viewText.size() && !std::isalnum(static_cast<unsigned char>(viewText[at])))
            ++at;
        const bool inside = InsideQuotationAt(viewText, at);
        ++words;
        quoted += inside;
        if (VoiceHeardAt(sapiXml, stretches, place.spoken) == (inside ? "dialogue" : "narrator")) return;
        if (wrong.size() < 10) wrong.push_back(viewText.substr(at, 30) + " (at " + std::to_string(at) + ")");
    }
};

TEST(QuotedSpeech, EveryWordOfTheExportIsInItsKindOfVoice) {
    const std::string viewText = LoadViewText(BookFile);
    Tally tally;
    for (const BookChapter& chapter : ReadBookChapters(BookFile))
        for (size_t i = 0; i < chapter.texts.size(); ++i)
            for (const WordPlace& place : chapter.places[i])
                tally.Check(viewText, chapter.spans[i].begin, chapter.texts[i], chapter.stretches[i], place);
    EXPECT_GT(tally.words, 20000u);
    EXPECT_GT(tally.quoted, 3000u);
    EXPECT_EQ(tally.wrong, std::vector<std::string>{}) << tally.words << " words";
}

// Reads from a caret as the window does and checks the words of the paragraph it starts in.
struct CheckingHost : ReadLoopHost {
    const std::string& viewText;
    ReadingState& state;
    Tally& tally;
    int paragraphs = 0;
    bool firstWordQuoted = false;
    CheckingHost(const std::string& text, ReadingState& readingState, Tally& t)
        : viewText(text), state(readingState), tally(t) {}
    void ProcessMessages(bool) override {}
    bool KeepPollingAtEndOfText() override { return false; }
    void ParagraphStarted(const std::string&) override {
        if (++paragraphs > 1) state.FStopReading = true;
    }
    void Speak(const std::string& sapiXml, const SentenceContext& context) override {
        const std::vector<WordPlace> places = SpokenWordPlaces(sapiXml, *context.origin);
        if (tally.words == 0 && !places.empty())
            firstWordQuoted =
                InsideQuotationAt(viewText, static_cast<size_t>(context.book.begin) + places[0].book);
        for (const WordPlace& place : places)
            tally.Check(viewText, context.origin->Book().begin, sapiXml, context.stretches, place);
    }
};

TEST(QuotedSpeech, APassStartedInsideAQuotationSpeaksItsRestInTheDialogueVoice) {
    const std::string viewText = LoadViewText(BookFile);
    // Twenty places spread over the book, each in the middle of a quotation of ten words or more.
    std::vector<int32_t> starts;
    std::vector<size_t> long_quotations;
    for (size_t open = viewText.find('"'); open != std::string::npos;) {
        const size_t close = viewText.find_first_of("\"\n", open + 1);
        if (close == std::string::npos) break;
        if (viewText[close] == '"' && close - open > 60) long_quotations.push_back(open);
        open = viewText.find('"', viewText[close] == '"' ? close + 1 : close);
    }
    ASSERT_GE(long_quotations.size(), 20u);
    for (size_t k = 0; k < 20; ++k) {
        const size_t open = long_quotations[k * long_quotations.size() / 20];
        const size_t close = viewText.find('"', open + 1);
        starts.push_back(static_cast<int32_t>(viewText.find(' ', (open + close) / 2) + 1));
    }
    for (int32_t start : starts) {
        MemoryRichText view;
        view.SetText(viewText);
        view.SetSelStart(start);
        ReadingState state;
        Tally tally;
        CheckingHost host(viewText, state, tally);
        RunReadPass(view, state, host);
        EXPECT_TRUE(host.firstWordQuoted) << start;
        EXPECT_GT(tally.words, 3u) << start;
        EXPECT_EQ(tally.wrong, std::vector<std::string>{}) << "from " << start;
    }
}

} // namespace
} // namespace pathwend
