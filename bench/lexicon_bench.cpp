// Which of the book's respelled forms each engine says otherwise than the pronunciation lexicon:
// every entry of the lexicon is spoken alone by Festival, Flite, espeak-ng and Piper's phonemizer,
// its phones read back from the engine (no sound is made) and compared, phone by phone, stress
// left aside, with the entry's phones in the engine's own phone set. For each entry that differs
// it prints the engine, the rows of the sentence rules whose replacement makes the form, the form,
// the phones said and the lexicon's; last, a count per engine. The same with the lexicon in force
// (the default) and without it (--unaided: what the engines make of the respellings alone, the
// list that fills the lexicon).
// Usage: lexicon_bench [--unaided] [--lexicon FILE.pls] [--engines festival,flite,espeak,piper]
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "rules/PronunciationRules.h"
#include "speech/EngineTable.h"
#include "speech/Lexicon.h"
#include "speech/espeak/EspeakSsml.h"
#include "speech/espeak/EspeakSynth.h"
#include "speech/festival/FestivalSynth.h"
#include "speech/flite/FliteSynth.h"
#ifdef PATHWEND_NEURAL_VOICES
#include "speech/piper/PiperText.h"
#endif

namespace {

using namespace pathwend;

std::u16string Utf16(const std::string& utf8) {
    std::u16string out;
    for (size_t at = 0; at < utf8.size();) {
        size_t i = at;
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        char32_t cp = c;
        int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        if (more) cp = c & (0x3F >> more);
        for (++i; more-- > 0 && i < utf8.size(); ++i)
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[i]) & 0x3F);
        at = i;
        if (cp >= 0x10000) {
            out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

// CMU phones without their stress digits and pauses, blank-separated.
std::string CmuWithoutStress(const std::vector<std::string>& phones) {
    std::string out;
    for (std::string p : phones) {
        if (p == "pau" || p == "|") continue;
        while (!p.empty() && p.back() >= '0' && p.back() <= '9')
            p.pop_back();
        out += (out.empty() ? "" : " ") + p;
    }
    return out;
}

// espeak-ng's mnemonics without stress marks and word breaks, its allophones as the phoneme they
// are said for: a flapped t or d ("t#"), a linking mark (";"), an n before k or g said "N", the
// r-coloured schwa before an r ("3r").
std::string EspeakPlain(const std::string& phonemes) {
    std::string out;
    for (size_t i = 0; i < phonemes.size(); ++i) {
        const char c = phonemes[i];
        if (std::strchr("',%= \n_-;", c)) continue;
        if (c == '#' && !out.empty() && (out.back() == 't' || out.back() == 'd')) continue;
        if (c == 'N' && i + 1 < phonemes.size() && (phonemes[i + 1] == 'k' || phonemes[i + 1] == 'g')) {
            out += 'n';
            continue;
        }
        if (c == '3' && i + 1 < phonemes.size() && phonemes[i + 1] == 'r') {
            out += '@';
            continue;
        }
        out += c;
    }
    return out;
}

// IPA without stress marks and blanks.
std::string IpaPlain(const std::string& ipa) {
    std::string out;
    for (size_t i = 0; i < ipa.size();) {
        if (ipa.compare(i, 2, "ˈ") == 0 || ipa.compare(i, 2, "ˌ") == 0) {
            i += 2;
            continue;
        }
        if (ipa[i] == ' ' || ipa[i] == '\n') {
            ++i;
            continue;
        }
        out += ipa[i++];
    }
    return out;
}

struct Engine {
    std::string name;
    // The phones the engine says for the text, and those the lexicon means, comparable.
    std::string (*said)(const std::string& text);
    std::string (*meant)(const std::string& ipa);
};

std::string SapiOf(const std::string& text) {
    return "<VOICE REQUIRED=\"Name=Microsoft Sam\">" + text + "</VOICE>";
}

const Engine Engines[] = {
    {"festival",
     [](const std::string& text) { return CmuWithoutStress(Split(FestivalPhones(Utf16(SapiOf(text))))); },
     [](const std::string& ipa) { return CmuWithoutStress(IpaToCmu(ipa)); }},
    {"flite",
     [](const std::string& text) { return CmuWithoutStress(Split(FliteSpokenPhones(Utf16(SapiOf(text))))); },
     [](const std::string& ipa) { return CmuWithoutStress(IpaToCmu(ipa)); }},
    {"espeak", [](const std::string& text) { return EspeakPlain(SpokenPhonemes(Utf16(SapiOf(text)))); },
     [](const std::string& ipa) { return EspeakPlain(EspeakPhonemes(ipa)); }},
#ifdef PATHWEND_NEURAL_VOICES
    {"piper",
     [](const std::string& text) {
         // The ids Piper's cut gives, read back as the phonemes they stand for: every phoneme of the
         // phonemizer's and the lexicon's has an id of its own here.
         PiperConfig config;
         std::map<int64_t, std::string> phonemes;
         const auto add = [&](const std::string& ipa) {
             for (size_t at = 0; at < ipa.size();) {
                 size_t end = at + 1;
                 while (end < ipa.size() && (static_cast<unsigned char>(ipa[end]) & 0xC0) == 0x80)
                     ++end;
                 const std::string p = ipa.substr(at, end - at);
                 if (!config.ids.count(p)) {
                     const int64_t id = static_cast<int64_t>(config.ids.size());
                     config.ids[p] = {id};
                     phonemes[id] = p;
                 }
                 at = end;
             }
         };
         add("_^$ ");
         for (const PhonemeClause& clause : TablePhonemizer()(text, config.espeakVoice))
             add(clause.ipa);
         for (const LexiconEntry& entry : SpokenLexicon()->Entries())
             add(PiperIpa(entry.ipa));
         std::string said;
         const std::shared_ptr<const Lexicon> lexicon = SpokenLexicon();
         for (const PiperSentence& sentence :
              CutForPiper(Utf16(SapiOf(text)), config, TablePhonemizer(), lexicon.get()))
             for (int64_t id : sentence.ids)
                 if (phonemes[id] != "_" && phonemes[id] != "^" && phonemes[id] != "$") said += phonemes[id];
         std::string plain;
         for (char c : IpaPlain(said))
             if (!std::strchr(".,;:!?", c)) plain += c;
         return plain;
     },
     [](const std::string& ipa) { return IpaPlain(PiperIpa(ipa)); }},
#endif
};

// The labels of the sentence rules whose replacement holds the grapheme as whole words.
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
    std::string file, only = "festival,flite,espeak,piper";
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
    for (const Engine& engine : Engines) {
        if (("," + only + ",").find("," + engine.name + ",") == std::string::npos) continue;
        differing[engine.name] = 0;
        for (const LexiconEntry& entry : lexicon->Entries()) {
            const std::string& form = entry.graphemes.front();
            UseSpokenLexicon(unaided ? nullptr : lexicon);
            std::string said;
            try {
                said = engine.said(form);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "%s cannot speak: %s\n", engine.name.c_str(), e.what());
                break;
            }
            UseSpokenLexicon(lexicon);
            const std::string meant = engine.meant(entry.ipa);
            if (said == meant) continue;
            ++differing[engine.name];
            std::printf("%s\t%s\t%s\tsays %s\tlexicon %s\n", engine.name.c_str(), RowsOf(form).c_str(),
                        form.c_str(), said.c_str(), meant.c_str());
        }
    }
    std::printf("entries: %zu (%s)\n", lexicon->Entries().size(),
                unaided ? "without the lexicon" : "with the lexicon");
    for (const auto& [name, count] : differing)
        std::printf("%s: %d said otherwise\n", name.c_str(), count);
    return 0;
}
