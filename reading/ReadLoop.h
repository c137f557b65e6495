#pragma once
// One read pass: from the caret, paragraph by paragraph and sentence by sentence, through
// the rules and the envelope to the voice. The pass owns no window: its host pumps events at
// the pass's three pumping points, speaks, and says what to do at the end of the text.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/RichTextView.h"
#include "reading/PositionMap.h"
#include "reading/Quotations.h"

namespace pathwend {

// The reading state the window keeps; all zero when the window is created.
struct ReadingState {
    bool FStopReading = false;
    int32_t FLastVoice = 0;
    int32_t FLastChapter = 0;
};

// What the pass knows of a sentence it hands to the voice, beside its text.
struct SentenceContext {
    bool dialogue = false; // wrapped as quoted speech by the sentence-by-sentence tracker
    TextSpan book;         // the sentence's own text in the view: inside the selected paragraph
    // Maps positions of the spoken text back to whole words of the view; valid while Speak runs.
    const SentenceOrigin* origin = nullptr;
    // The sentence likely spoken next in the paragraph (empty at its end) and whether it is quoted
    // speech: a voice may make it while this one plays. Only for a host that wants it.
    std::string nextSapiXml;
    bool nextDialogue = false;
    // Which stretches of the text are quoted speech by the book's own quotation marks (and so in
    // which kind of voice each word is heard), whatever the tracker said; the same for the next
    // sentence when it is given.
    std::vector<VoiceStretch> stretches = {VoiceStretch{}};
    std::vector<VoiceStretch> nextStretches = {VoiceStretch{}};
    // The last sentence of its paragraph (the pause after it is a paragraph's); the same of the
    // next sentence.
    bool lastInParagraph = false;
    bool nextLastInParagraph = false;
};

class ReadLoopHost {
  public:
    virtual ~ReadLoopHost() = default;
    // A pumping point: handle pending events (handlers such as Stop or Read run inside).
    // atEndOfText is true when no line feed follows the caret; a host that keeps polling
    // should then block until an event arrives instead of returning at once.
    virtual void ProcessMessages(bool atEndOfText) = 0;
    // Called when the fetch found no line feed: true keeps the pass polling (the window),
    // false ends the pass (the export tool).
    virtual bool KeepPollingAtEndOfText() = 0;
    // Speaks one sentence of SAPI 5 XML (Windows-1252); returns when it has been spoken.
    // Errors are thrown and end the pass.
    virtual void Speak(const std::string& sapiXml, const SentenceContext& context) = 0;
    // Called after the paragraph rules ran on a fetched, non-blank paragraph (for tests and tools).
    virtual void ParagraphStarted(const std::string& /*paragraph*/) {}
    // Asked after the pumping point that starts each sentence: true leaves the rest of the
    // paragraph unspoken, and the pass fetches its next paragraph from the selection (the host
    // moved it there).
    virtual bool LeaveParagraph() { return false; }
    // Whether Speak wants the next sentence of the paragraph in its context.
    virtual bool WantsNextSentence() const { return false; }
};

// Runs one pass over the view as the Read button does. Returns when the pass ends: Stop
// (state.FStopReading seen at a stop test), the end-of-book marker in a spoken sentence, or
// the host declining to poll at the end of the text. Errors of any step propagate, leaving
// state.FStopReading as it was and the paragraph selected. The pass keeps its paragraph, previous
// sentence and quotation flag on its own stack, so a pass started from inside a pumping point
// (Read clicked during a pass) reads on from the selection and the outer pass resumes after it.
void RunReadPass(RichTextView& view, ReadingState& state, ReadLoopHost& host);

} // namespace pathwend
