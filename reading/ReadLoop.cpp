#include "reading/ReadLoop.h"

#include "reading/PathwendUtils.h"
#include "resources/PathwendConst.h"
#include "rules/PronunciationRules.h"

#include <algorithm>
#include <vector>

namespace pathwend {

namespace {

// Everything a pass keeps for the paragraph it reads. It lives on the pass's own stack, so a
// pass started from inside a pumping point (a nested Read) leaves the outer one untouched.
struct ParagraphProgress {
    std::string rest;               // not yet cut into sentences
    std::string previous = "dummy"; // the last text spoken; holds no double quote at first
    bool inQuotation = false;
    // Where the paragraph came from: the view's text, where it starts there, and the map from
    // the paragraph rules' result back to it.
    std::string book;
    int32_t bookStart = 0;
    PositionMap map;
    QuotationMarks marks;   // of the paragraph's line, from its start
    size_t restOffset = 0;  // where rest starts in the paragraph rules' result
    int32_t spokenUpTo = 0; // the end in the view of the last sentence spoken
};

// The map of a cut sentence through the envelope and the line-break strip.
PositionMap EnvelopeMap(size_t sentenceLength, size_t openLength, std::string_view wrapped) {
    PositionMap map(sentenceLength);
    map.Insert(0, openLength);
    map.Insert(map.Length(), wrapped.size() - map.Length());
    // Line breaks are rare inside a sentence: two fast searches rule them out.
    if (wrapped.find('\r') != std::string_view::npos || wrapped.find('\n') != std::string_view::npos) {
        std::vector<size_t> breaks;
        for (size_t at = 0; at < wrapped.size(); ++at)
            if (wrapped[at] == '\r' || wrapped[at] == '\n') breaks.push_back(at);
        map.Erase(breaks);
    }
    return map;
}

enum class SentenceOutcome { Spoken, EndOfBook, ParagraphLeft };

// The sentence that follows spoken in the paragraph, as it will be handed to the voice unless
// something changes meanwhile (a click that moves the reading): the same steps as below, on
// copies of what they change.
void PeekNextSentence(const ParagraphProgress& paragraph, std::string_view spoken, const ReadingState& state,
                      SentenceContext& context) {
    if (TrimText(paragraph.rest).empty()) return;
    std::string rest = paragraph.rest;
    size_t restOffset = paragraph.restOffset;
    SentenceCut cut = TakeFirstSentence(rest, restOffset);
    bool inQuotation = paragraph.inQuotation && !ClosesQuotation(TrimText(spoken));
    if (!inQuotation) inQuotation = !cut.sentence.empty() && cut.sentence.front() == '"';
    int32_t chapter = state.FLastChapter;
    const std::string wrapped =
        inQuotation ? WrapDialogue(cut.sentence, state.FLastVoice) : WrapNarration(cut.sentence);
    PositionMap map = EnvelopeMap(cut.sentence.size(), VoiceOpenTag(state.FLastVoice).size(), wrapped);
    const ReplacementObserver observer = map.Observer();
    context.nextSapiXml = ApplySentenceRules(StripLineBreaks(wrapped), chapter, &observer);
    context.nextDialogue = inQuotation;
    const SentenceOrigin origin(paragraph.book, paragraph.bookStart, paragraph.map, cut.offset,
                                std::move(map), paragraph.spokenUpTo);
    context.nextStretches = QuotedStretches(context.nextSapiXml, origin, paragraph.marks);
    context.nextLastInParagraph = TrimText(rest).empty();
}

SentenceOutcome ReadNextSentence(ParagraphProgress& paragraph, RichTextView& view, ReadingState& state,
                                 ReadLoopHost& host) {
    host.ProcessMessages(false);
    if (host.LeaveParagraph()) return SentenceOutcome::ParagraphLeft;
    if (ClosesQuotation(TrimText(paragraph.previous))) paragraph.inQuotation = false;

    SentenceCut cut = TakeFirstSentence(paragraph.rest, paragraph.restOffset);
    std::string sentence = std::move(cut.sentence);
    const size_t sentenceOffset = cut.offset;

    if (!paragraph.inQuotation) paragraph.inQuotation = !sentence.empty() && sentence.front() == '"';
    const size_t sentenceLength = sentence.size();
    sentence = paragraph.inQuotation ? WrapDialogue(sentence, state.FLastVoice) : WrapNarration(sentence);
    host.ProcessMessages(false);
    PositionMap map = EnvelopeMap(sentenceLength, VoiceOpenTag(state.FLastVoice).size(), sentence);
    sentence = StripLineBreaks(sentence);
    const ReplacementObserver observer = map.Observer();
    sentence = ApplySentenceRules(std::move(sentence), state.FLastChapter, &observer);

    const SentenceOrigin origin(paragraph.book, paragraph.bookStart, paragraph.map, sentenceOffset,
                                std::move(map), paragraph.spokenUpTo);
    paragraph.spokenUpTo = origin.Book().end;
    view.ScrollCaret();
    SentenceContext context{paragraph.inQuotation,
                            origin.Book(),
                            &origin,
                            {},
                            false,
                            QuotedStretches(sentence, origin, paragraph.marks),
                            {VoiceStretch{}}};
    context.lastInParagraph = TrimText(paragraph.rest).empty();
    if (host.WantsNextSentence()) PeekNextSentence(paragraph, sentence, state, context);
    host.Speak(sentence, context);
    paragraph.previous = std::move(sentence);
    return paragraph.previous.find(EndOfBookMarker) != std::string::npos ? SentenceOutcome::EndOfBook
                                                                         : SentenceOutcome::Spoken;
}

} // namespace

void RunReadPass(RichTextView& view, ReadingState& state, ReadLoopHost& host) {
    state.FStopReading = false;
    bool atEndOfText = false;
    int32_t lineStart = 0; // where the fetch starts a line for certain: after the last one's line feed
    while (!state.FStopReading) {
        host.ProcessMessages(atEndOfText);
        std::string fetched = GetNextParagraph(view);
        atEndOfText = fetched.empty();
        const int32_t fetchedAt = view.SelStart();
        const bool atLineStart = fetchedAt == lineStart;
        lineStart = !fetched.empty() && fetched.back() == '\n'
                        ? fetchedAt + static_cast<int32_t>(fetched.size())
                        : -1;
        if (atEndOfText) {
            if (!host.KeepPollingAtEndOfText()) return;
            continue;
        }
        if (TrimText(fetched).empty()) continue; // a blank line: no reset, no rules

        state.FLastVoice = 0;
        ParagraphProgress paragraph;
        paragraph.bookStart = view.SelStart();
        paragraph.spokenUpTo = paragraph.bookStart;
        paragraph.map = PositionMap(fetched.size());
        const ReplacementObserver observer = paragraph.map.Observer();
        paragraph.book = fetched;
        // A pass that starts inside a line (a resumed place, a bookmark, a sentence key) looks back
        // to the line's start to know whether it starts inside a quotation.
        paragraph.marks = atLineStart ? QuotationMarks(fetched, paragraph.bookStart)
                                      : QuotationMarksAround(view.Text(), paragraph.bookStart);
        paragraph.rest = ApplyParagraphRules(std::move(fetched), &observer);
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
