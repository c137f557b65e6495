// The whole text pipeline on any book text: a read pass over it (paragraph rules, sentence
// cutter, voice envelope, sentence rules) ends, and every text it speaks translates for the engine.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "SsmlCheck.h"
#include "platform/Codepage1252.h"
#include "platform/RichTextView.h"
#include "reading/ReadLoop.h"
#include "speech/espeak/EspeakSsml.h"

namespace {

class Host : public pathwend::ReadLoopHost {
  public:
    Host(pathwend::ReadingState& state, int32_t voice) : state_(state), voice_(voice) {}
    void ProcessMessages(bool) override {}
    bool KeepPollingAtEndOfText() override { return false; }
    void Speak(const std::string& sapiXml, const pathwend::SentenceContext& context) override {
        if (++spoken_ > 1'000'000) std::abort(); // a pass that never ends
        pathwend::fuzz::CheckSsml(pathwend::SapiXmlToSsml(pathwend::Cp1252ToUtf16(sapiXml)));
        CheckMarks(sapiXml, context);
    }
    // As Go To Bookmark can during a paragraph: a voice index from the settings file.
    void ParagraphStarted(const std::string&) override { state_.FLastVoice = voice_; }

  private:
    // The sentence lies in the paragraph, after the one before it, and every range of the spoken
    // text marks whole words inside the sentence.
    void CheckMarks(const std::string& sapiXml, const pathwend::SentenceContext& context) {
        if (!context.origin || context.book.begin < spokenUpTo_ || context.book.end < context.book.begin)
            std::abort();
        spokenUpTo_ = context.book.end;
        for (size_t at = 0; at <= sapiXml.size(); at += 1 + at % 7) {
            const pathwend::TextSpan word = context.origin->BookWords(at, at + 1 + at % 5);
            if (word.begin < context.book.begin || word.end > context.book.end || word.end < word.begin)
                std::abort();
        }
    }

    pathwend::ReadingState& state_;
    int32_t spokenUpTo_ = 0;
    int32_t voice_;
    size_t spoken_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    pathwend::ReadingState state;
    state.FLastChapter = static_cast<int8_t>(data[0]);
    Host host(state, data[0] & 1 ? 1 : 0);
    pathwend::MemoryRichText view(std::string(reinterpret_cast<const char*>(data) + 1, size - 1) + "\r\n");
    pathwend::RunReadPass(view, state, host);
    return 0;
}
