#include "app/export/Transcript.h"

#include <stdexcept>

#include "platform/Codepage1252.h"
#include "platform/RichTextView.h"
#include "platform/RtfReader.h"
#include "reading/ReadLoop.h"

namespace pathwend {

namespace {

// A host with no events to process that prints instead of speaking and ends the pass where
// the window would start waiting for a click or Stop.
class TranscriptHost : public ReadLoopHost {
  public:
    TranscriptHost(std::ostream& out, const ReadingState& state, bool chapters)
        : out_(out), state_(state), chapters_(chapters) {}

    void ProcessMessages(bool /*atEndOfText*/) override {}
    bool KeepPollingAtEndOfText() override { return false; }
    void Speak(const std::string& sapiXml) override {
        if (chapters_) out_ << state_.FLastChapter << '\t';
        out_ << Cp1252ToUtf8(sapiXml) << '\n';
        if (!out_) throw std::runtime_error("Cannot write the transcript");
    }

  private:
    std::ostream& out_;
    const ReadingState& state_;
    bool chapters_;
};

} // namespace

void WriteTranscript(const ExportOptions& options, std::ostream& out) {
    MemoryRichText view(LoadDocument(ReadFileBytes(options.bookFile, options.bookFile)).PlainText());
    view.SetSelStart(options.from);
    ReadingState state;
    TranscriptHost host(out, state, options.chapters);
    RunReadPass(view, state, host);
    if (!out.flush()) throw std::runtime_error("Cannot write the transcript");
}

} // namespace pathwend
