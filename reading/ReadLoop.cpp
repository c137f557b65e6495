#include "reading/ReadLoop.h"

#include "reading/PathwendUtils.h"
#include "resources/PathwendConst.h"
#include "rules/PronunciationRules.h"

#include <algorithm>

namespace pathwend {

namespace {

// Everything a pass keeps for the paragraph it reads. It lives on the pass's own stack, so a
// pass started from inside a pumping point (a nested Read) leaves the outer one untouched.
struct ParagraphProgress {
    std::string rest;               // not yet cut into sentences
    std::string previous = "dummy"; // the last text spoken; holds no double quote at first
    bool inQuotation = false;
};

enum class SentenceOutcome { Spoken, EndOfBook, ParagraphLeft };

SentenceOutcome ReadNextSentence(ParagraphProgress& paragraph, RichTextView& view, ReadingState& state,
                                 ReadLoopHost& host) {
    host.ProcessMessages(false);
    if (host.LeaveParagraph()) return SentenceOutcome::ParagraphLeft;
    if (ClosesQuotation(TrimText(paragraph.previous))) paragraph.inQuotation = false;

    std::string sentence = TrimText(ExtractFirstSentence(paragraph.rest));
    // The sentence and the one character after it (normally a blank) leave the paragraph.
    paragraph.rest = TrimText(paragraph.rest);
    paragraph.rest.erase(0, std::min(paragraph.rest.size(), sentence.size() + 1));

    if (!paragraph.inQuotation) paragraph.inQuotation = !sentence.empty() && sentence.front() == '"';
    sentence = paragraph.inQuotation ? WrapDialogue(sentence, state.FLastVoice) : WrapNarration(sentence);
    host.ProcessMessages(false);
    sentence = StripLineBreaks(sentence);
    sentence = ApplySentenceRules(std::move(sentence), state.FLastChapter);

    view.ScrollCaret();
    host.Speak(sentence, SentenceContext{paragraph.inQuotation});
    paragraph.previous = std::move(sentence);
    return paragraph.previous.find(EndOfBookMarker) != std::string::npos ? SentenceOutcome::EndOfBook
                                                                         : SentenceOutcome::Spoken;
}

} // namespace

void RunReadPass(RichTextView& view, ReadingState& state, ReadLoopHost& host) {
    state.FStopReading = false;
    bool atEndOfText = false;
    while (!state.FStopReading) {
        host.ProcessMessages(atEndOfText);
        std::string fetched = GetNextParagraph(view);
        atEndOfText = fetched.empty();
        if (atEndOfText) {
            if (!host.KeepPollingAtEndOfText()) return;
            continue;
        }
        if (TrimText(fetched).empty()) continue; // a blank line: no reset, no rules

        state.FLastVoice = 0;
        ParagraphProgress paragraph{ApplyParagraphRules(std::move(fetched))};
        host.ParagraphStarted(paragraph.rest);
        while (!TrimText(paragraph.rest).empty()) {
            if (state.FStopReading) return;
            const SentenceOutcome outcome = ReadNextSentence(paragraph, view, state, host);
            if (outcome == SentenceOutcome::EndOfBook) return;
            if (outcome == SentenceOutcome::ParagraphLeft) break;
        }
    }
}

} // namespace pathwend
