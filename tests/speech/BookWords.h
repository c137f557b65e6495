#pragma once
// Every text of the shipped book cut into words as an engine that reads plain text cuts it, for
// the engines' tests: the book's text of each word that holds letters of two of the book's words
// ("and <emph>HE</emph>can" must be "he can").
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Codepage1252.h"
#include "platform/RichTextView.h"
#include "platform/RtfReader.h"
#include "platform/WholeFile.h"
#include "reading/PositionMap.h"
#include "reading/ReadLoop.h"

namespace pathwend::testing_speech {

// A word as an engine is handed it: the range of the SAPI text (code units) its letters come from.
struct EngineWord {
    uint32_t begin;
    uint32_t end;
};

struct SentenceHost : ReadLoopHost {
    std::function<void(const std::string&, const SentenceContext&)> spoken;
    void ProcessMessages(bool) override {}
    bool KeepPollingAtEndOfText() override { return false; }
    void Speak(const std::string& sapiXml, const SentenceContext& context) override {
        spoken(sapiXml, context);
    }
};

// The book's text of each engine word that holds letters of two of the book's words.
inline std::vector<std::string> JoinedWords(const std::function<std::vector<EngineWord>(std::u16string_view)>& cut) {
    const std::string path = std::string(PATHWEND_SOURCE_DIR) + "/resources/Pathwend.rtf";
    MemoryRichText view(LoadDocument(ReadFileBytes(path, path)).PlainText());
    const std::string text = view.Text();
    std::vector<std::string> joined;
    size_t words = 0;
    SentenceHost host;
    host.spoken = [&](const std::string& sapiXml, const SentenceContext& context) {
        for (const EngineWord& word : cut(Cp1252ToUtf16(sapiXml))) {
            ++words;
            TextSpan before; // the book word of the last letter that came from the book
            for (uint32_t at = word.begin; at < word.end; ++at) {
                const TextSpan now = context.origin->BookWords(at, at + 1);
                if (now.Empty()) continue; // markup, or a letter the rules put in
                const bool apart = now.begin >= before.end || now.end <= before.begin;
                if (!before.Empty() && apart &&
                    text.substr(before.end, std::max(0, now.begin - before.end)).find_first_of(" \t\r\n") !=
                        std::string::npos) {
                    joined.push_back(text.substr(before.begin, now.end - before.begin) + "  <-  " +
                                     sapiXml.substr(word.begin, word.end - word.begin));
                    break;
                }
                before = now;
            }
        }
    };
    ReadingState state;
    RunReadPass(view, state, host);
    EXPECT_GT(words, 25000u); // the whole book was read
    return joined;
}

// What the rule table itself hands over joined, the same for every engine: two respellings of a
// phrase that part it elsewhere than the book does (the lexicon says them as the book's words),
// and two rules that drop the blank before the word they respell.
inline const std::vector<std::string> JoinedByTheRules = {
    "Vis medicatrix naturae  <-  Viss",
    "had toiled  <-  hadtoy",
    "been ravin'  <-  beenraven",
    "wound up  <-  dup",
};

} // namespace pathwend::testing_speech
