// Quoted speech by the book's own quotation marks: which words of a read pass are heard in the
// dialogue voice, from wherever the pass starts.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "reading/PositionMap.h"
#include "reading/Quotations.h"
#include "reading/ReadLoop.h"
#include "tests/reading/BookText.h"

namespace pathwend {
namespace {

using test::Book;

// The words of a spoken text (outside tags), those of quoted stretches in « », as one line.
std::string Heard(const std::string& sapiXml, const std::vector<VoiceStretch>& stretches) {
    std::string heard;
    bool quoted = false, inTag = false;
    for (size_t i = 0; i < sapiXml.size();) {
        if (inTag || sapiXml[i] == '<') {
            inTag = sapiXml[i++] != '>';
            continue;
        }
        if (!IsWordByte(sapiXml[i])) {
            ++i;
            continue;
        }
        const bool dialogue = StretchAt(stretches, i).dialogue;
        if (dialogue != quoted)
            heard += dialogue ? " «" : "» ";
        else
            heard += ' ';
        quoted = dialogue;
        while (i < sapiXml.size() && IsWordByte(sapiXml[i]))
            heard += sapiXml[i++];
    }
    if (quoted) heard += "»";
    return heard.substr(heard.starts_with(' ') ? 1 : 0);
}

struct HearingHost : ReadLoopHost {
    std::string heard;
    std::function<bool()> leaveParagraph;
    bool firstOnly = false;
    int spoken = 0;
    ReadingState* state = nullptr;
    void ProcessMessages(bool) override {}
    bool KeepPollingAtEndOfText() override { return false; }
    void Speak(const std::string& sapiXml, const SentenceContext& context) override {
        ++spoken;
        if (!heard.empty()) heard += " | ";
        heard += Heard(sapiXml, context.stretches);
    }
    bool LeaveParagraph() override { return leaveParagraph && leaveParagraph(); }
};

std::string HeardFrom(const std::string& text, int32_t caret) {
    MemoryRichText view;
    view.SetText(text);
    view.SetSelStart(caret);
    ReadingState state;
    HearingHost host;
    RunReadPass(view, state, host);
    return host.heard;
}

TEST(QuotedSpeech, EveryWordInsideTheBooksQuotationMarksIsQuotedAndNoneOutside) {
    const struct {
        const char* text;
        const char* heard; // sentence by sentence, as the cutter cuts them and the rules word them
    } cases[] = {
        {"″Come in,″ he said. The door was open.", "«Come in» | he said | The door was open"},
        {"She said, ″Wait here. I will be back.″ Then she left.",
         "She said | «Wait here» | «I will be back» | Then she left"},
        {"″Go,″ she said, ″and hurry.″", "«Go» | she said | «and hurry»"},
        {"He shouted ″Run. Now.″ and ran.", "He shouted «Run» | «Now» | and ran"},
        // A rule removes the quote that opens the speech: the book's own quote still counts.
        {"″No. Not today,″ said Tarr.", "«no Not today» | said Tarr"},
        // Rules that put a pause where the dashes were, and respell the letters in the quotation.
        {"″Sh--!″ said Aunt Pet.", "«shush» said Aunt Pet"},
        {"″R-I-S-E--F-O-U-R--F-E-E-T″ came the letters.", "«rise four feet» came the letters"},
        {"Old Tarr--who had said, ″'tis my last trip″--swung his lead.",
         "Old Tarr who had said | «tizz my last trip» swung his lead"},
        // A speech over two paragraphs opens each with a quote; one left open ends with its line.
        {"″First part.\r\n″Second part,″ he said.", "«First part» | «Second part» | he said"},
        {"″Open quote. Still open.\r\nNext paragraph.", "«Open quote» | «Still open» | Next paragraph"},
        {"A sign read ″Keep Out″ in red.", "A sign read «Keep Out» in red"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HeardFrom(Book(c.text) + "\r\n", 0), c.heard) << c.text;
}

TEST(QuotedSpeech, APassStartingInsideAQuotationKnowsItIsInsideOne) {
    const std::string text =
        Book("Narration first.\r\n″Stay here and wait. I will come back,″ said Ione. ″Truly.″\r\nEnd.\r\n");
    const struct {
        const char* caret; // the pass starts at the first occurrence of this
        const char* heard;
    } cases[] = {
        {"I will", "«I will come back» | said Eye oh nee | «Truly» | End"},
        {"ill come",
         "«ill come back» | said Eye oh nee | «Truly» | End"}, // inside a word, as a resumed place
        {"said Ione", "said Eye oh nee | «Truly» | End"},
        {"Truly", "«Truly» | End"},
        {"Stay", "«Stay here and wait» | «I will come back» | said Eye oh nee | «Truly» | End"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HeardFrom(text, static_cast<int32_t>(text.find(c.caret))), c.heard) << c.caret;
}

TEST(QuotedSpeech, AMoveIntoAQuotationDuringThePassKnowsItIsInsideOne) {
    // As the sentence and chapter keys do: the host moves the caret and leaves the paragraph.
    const std::string text = Book("One. Two.\r\n″Far off, and later. Here it is,″ he said.\r\n");
    MemoryRichText view;
    view.SetText(text);
    ReadingState state;
    HearingHost host;
    bool moved = false;
    host.leaveParagraph = [&] {
        if (host.spoken != 1 || moved) return false;
        moved = true;
        view.SetSelStart(static_cast<int32_t>(text.find("Here")));
        view.SetSelLength(0);
        return true;
    };
    RunReadPass(view, state, host);
    EXPECT_EQ(host.heard, "One | «Here it is» | he said");
}

TEST(QuotedSpeech, InsideAQuotationIsAnOddCountOfQuotesSinceTheLineStarted) {
    const std::string text = Book("a ″b″ c ″d\r\ne ″f");
    const struct {
        const char* at;
        bool inside;
    } cases[] = {{"a", false}, {"″b", false}, {"b″", true}, {"″ c", true}, {" c", false},
                 {"d", true},  {"\r", true},  {"e", false}, {"f", true}};
    for (const auto& c : cases) {
        const size_t at = text.find(Book(c.at));
        EXPECT_EQ(InsideQuotationAt(text, at), c.inside) << c.at;
        EXPECT_EQ(QuotationMarksAround(text, static_cast<int32_t>(at)).Inside(static_cast<int32_t>(at)),
                  c.inside)
            << c.at;
    }
}

} // namespace
} // namespace pathwend
