#include "export/writers/Transcript.h"

#include <algorithm>
#include <stdexcept>

#include "platform/Codepage1252.h"
#include "platform/RichTextView.h"
#include "platform/RtfReader.h"
#include "reading/ReadLoop.h"

namespace pathwend {

namespace {

// A host with no events to process that hands each text on instead of speaking it and ends the
// pass where the window would start waiting for a click or Stop.
class CollectingHost : public ReadLoopHost {
  public:
    CollectingHost(const ReadingState& state, const SpokenTextSink& sink) : state_(state), sink_(sink) {}

    void ProcessMessages(bool /*atEndOfText*/) override {}
    bool KeepPollingAtEndOfText() override { return false; }
    void Speak(const std::string& sapiXml, const SentenceContext& context) override {
        sink_(sapiXml, state_.FLastChapter, context);
    }

  private:
    const ReadingState& state_;
    const SpokenTextSink& sink_;
};

} // namespace

std::string LoadViewText(const std::string& bookFile) {
    return LoadDocument(ReadFileBytes(bookFile, bookFile)).PlainText();
}

void ForEachSpokenText(const std::string& bookFile, int32_t from, const SpokenTextSink& sink) {
    ForEachSpokenTextIn(LoadViewText(bookFile), from, sink);
}

void ForEachSpokenTextIn(std::string viewText, int32_t from, const SpokenTextSink& sink) {
    // A book of blank paragraphs has nothing to speak: one look at its text says so, where the
    // pass would fetch every paragraph (the bytes TrimText removes are blank).
    const size_t start = std::min(static_cast<size_t>(std::max(from, 0)), viewText.size());
    if (std::all_of(viewText.begin() + static_cast<std::ptrdiff_t>(start), viewText.end(),
                    [](char c) { return static_cast<unsigned char>(c) <= 0x20; }))
        return;
    MemoryRichText view(std::move(viewText));
    view.SetSelStart(from);
    ReadingState state;
    CollectingHost host(state, sink);
    RunReadPass(view, state, host);
}

void WriteTranscript(const ExportOptions& options, std::ostream& out) {
    size_t texts = 0;
    ForEachSpokenText(options.bookFile, options.from,
                      [&](const std::string& sapiXml, int32_t chapter, const SentenceContext&) {
                          ++texts;
                          if (options.chapters) out << chapter << '\t';
                          out << Cp1252ToUtf8(sapiXml) << '\n';
                          if (!out) throw std::runtime_error("Cannot write the transcript");
                      });
    if (!out.flush()) throw std::runtime_error("Cannot write the transcript");
    if (texts == 0)
        throw std::runtime_error("The book " + options.bookFile + " has no text to speak" +
                                 (options.from > 0 ? " from position " + std::to_string(options.from) : ""));
}

} // namespace pathwend
