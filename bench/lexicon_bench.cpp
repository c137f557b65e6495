// Which of the book's respelled forms each engine says otherwise than the pronunciation lexicon:
// each spelling of every entry of the lexicon, as written and in capitals, is spoken alone by each
// engine of the table that takes phones (Festival, Flite, espeak-ng, Piper's cut of the text), its
// phones read back from the engine (no sound is made) and compared, phone by phone, stress left
// aside, with the entry's phones in the engine's own notation. For each form said otherwise it
// prints the engine, the rows of the sentence rules whose replacement makes the form, the form,
// the phones said and the lexicon's; last, per engine, the entries with a form said otherwise. The same with
// the lexicon in force (the default) and without it (--unaided: what the engines make of the respellings
// alone, the list that fills the lexicon). Usage: lexicon_bench [--unaided] [--lexicon FILE.pls] [--engines
// festival,flite,espeak-ng,piper]
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "rules/PronunciationRules.h"
#include "speech/EngineTable.h"
#include "speech/Lexicon.h"
#include "speech/TextShaping.h"

namespace {

using namespace pathwend;

std::u16string Utf16(const std::string& utf8) {
    std::u16string out;
    for (size_t at = 0; at < utf8.size();) {
        const char32_t c = NextCodePoint(utf8, at);
        if (c >= 0x10000) {
            out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

std::string UpperAscii(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

std::u16string SapiOf(const std::string& text) {
    return Utf16("<VOICE REQUIRED=\"Name=Microsoft Sam\">" + text + "</VOICE>");
}

// The labels of the sentence rules whose replacement holds the grapheme as whole words (found
// without regard to case, as the engines match them).
std::string RowsOf(const std::string& grapheme) {
    std::vector<std::string> problems;
    const Lexicon one = Lexicon::Read("<lexicon alphabet=\"ipa\"><lexeme><grapheme>" + grapheme +
                                          "</grapheme><phoneme>ə</phoneme></lexeme></lexicon>",
                                      "", &problems);
    std::string rows;
    for (const PronunciationRule& rule : SentenceRuleTable)
        for (int i = 0; i < rule.PairCount; ++i) {
            std::string text;
            bool tag = false;
            for (char c : rule.Pairs[i].Replacement) {
                if (c == '<') tag = true;
                text += tag ? ' ' : c;
                if (c == '>') tag = false;
            }
            if (!one.Matches(text).empty() && one.Matches(std::string(rule.Pairs[i].Find)).empty()) {
                rows += (rows.empty() ? "" : " ") + std::string(rule.Label);
                break;
            }
        }
    return rows.empty() ? "-" : rows;
}

} // namespace

int main(int argc, char** argv) {
    bool unaided = false;
    std::string file, only = "festival,flite,espeak-ng,piper";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--unaided") {
            unaided = true;
        } else if (arg == "--lexicon" && i + 1 < argc) {
            file = argv[++i];
        } else if (arg == "--engines" && i + 1 < argc) {
            only = argv[++i];
        } else {
            std::fprintf(stderr, "usage: %s [--unaided] [--lexicon FILE.pls] [--engines LIST]\n", argv[0]);
            return 2;
        }
    }
    std::shared_ptr<const Lexicon> lexicon = SpokenLexicon();
    // Run from elsewhere than the build's top folder: the tree's own.
    if (file.empty() && lexicon->Empty())
        file = PATHWEND_SOURCE_DIR "/resources/" + std::string(BookLexiconName);
    if (!file.empty()) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        std::vector<std::string> problems;
        lexicon = std::make_shared<Lexicon>(Lexicon::Read(text.str(), file, &problems));
        for (const std::string& p : problems)
            std::fprintf(stderr, "%s\n", p.c_str());
    }
    if (lexicon->Empty()) {
        std::fprintf(stderr, "no lexicon in %s\n", file.c_str());
        return 1;
    }
    std::map<std::string, int> differing;
    for (const EngineRow& row : EngineTable()) {
        if (!row.spokenPhones || !row.lexiconPhones) continue;
        const std::string name = LowerAscii(row.synthesizer().EngineName());
        if (("," + only + ",").find("," + name + ",") == std::string::npos) continue;
        differing[name] = 0;
        bool failed = false;
        for (const LexiconEntry& entry : lexicon->Entries()) {
            // Each spelling, and each in capitals as the book's signs have them ("TARROWGH").
            std::vector<std::string> forms;
            for (const std::string& grapheme : entry.graphemes)
                for (const std::string& form : {grapheme, UpperAscii(grapheme)})
                    if (std::find(forms.begin(), forms.end(), form) == forms.end()) forms.push_back(form);
            const std::string meant = row.lexiconPhones(entry.ipa);
            bool differs = false;
            for (const std::string& form : forms) {
                UseSpokenLexicon(unaided ? nullptr : lexicon);
                std::string said;
                try {
                    said = row.spokenPhones(SapiOf(form));
                } catch (const std::exception& e) {
                    std::fprintf(stderr, "%s cannot speak: %s\n", name.c_str(), e.what());
                    failed = true;
                }
                UseSpokenLexicon(lexicon);
                if (failed) break;
                if (said == meant) continue;
                differs = true;
                std::printf("%s\t%s\t%s\tsays %s\tlexicon %s\n", name.c_str(), RowsOf(form).c_str(),
                            form.c_str(), said.c_str(), meant.c_str());
            }
            if (failed) break;
            differing[name] += differs;
        }
    }
    std::printf("entries: %zu (%s)\n", lexicon->Entries().size(),
                unaided ? "without the lexicon" : "with the lexicon");
    for (const auto& [name, count] : differing)
        std::printf("%s: %d said otherwise\n", name.c_str(), count);
    return 0;
}
