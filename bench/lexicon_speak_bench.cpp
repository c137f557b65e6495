// The recordings of bench-lexicon.sh: the book's sentences in which a respelling of the sentence
// rules fires (a row whose replacement holds a word of the pronunciation lexicon that its find
// lacks), each spoken three ways with every voice named: as the rules leave it, with the lexicon in
// force (book.wav) and without it (unaided.wav), and as plain English, the sentence before the
// sentence rules (plain.wav). Writes OUT/book.txt (the sentences' words, one a line, UTF-8), OUT/rows.txt
// (the rows that fire, with how often) and OUT/VOICE/{book,unaided,plain}.wav (mono, 16-bit, 16 kHz),
// the sentences half a second apart.
// Usage: lexicon_speak_bench OUT COUNT VOICEFOLDER RUNTIME VOICE...   (VOICE as --list-voices names it)
//   COUNT sentences, evenly spread over those in which a respelling fires (0: all of them).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/Codepage1252.h"
#include "platform/RtfReader.h"
#include "reading/PathwendUtils.h"
#include "resources/PathwendConst.h"
#include "rules/PronunciationRules.h"
#include "speech/EngineTable.h"
#include "speech/Lexicon.h"
#include "speech/VoiceFiles.h"
#include "speech/Voices.h"

using namespace pathwend;

namespace {

constexpr int Rate = 16000; // what the Whisper ear hears

std::string WithoutTags(std::string_view text) {
    std::string out;
    bool tag = false;
    for (char c : text) {
        if (c == '<') tag = true;
        out += tag ? ' ' : c;
        if (c == '>') tag = false;
    }
    return out;
}

// The rows whose replacement gives a word of the lexicon that their find does not hold.
std::set<const ReplacementPair*> Respellings(const Lexicon& lexicon) {
    std::set<const ReplacementPair*> pairs;
    for (const PronunciationRule& rule : SentenceRuleTable)
        for (int i = 0; i < rule.PairCount; ++i)
            if (lexicon.Matches(WithoutTags(rule.Pairs[i].Replacement)).size() >
                lexicon.Matches(WithoutTags(rule.Pairs[i].Find)).size())
                pairs.insert(&rule.Pairs[i]);
    return pairs;
}

std::string LabelOf(const ReplacementPair* pair) {
    for (const PronunciationRule& rule : SentenceRuleTable)
        for (int i = 0; i < rule.PairCount; ++i)
            if (&rule.Pairs[i] == pair) return std::string(rule.Label);
    return "?";
}

void WriteWav(const std::string& path, const std::vector<int16_t>& samples, int rate) {
    std::ofstream out(path, std::ios::binary);
    const auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    const auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    const uint32_t bytes = static_cast<uint32_t>(samples.size() * 2);
    out.write("RIFF", 4);
    u32(36 + bytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(static_cast<uint32_t>(rate));
    u32(static_cast<uint32_t>(rate * 2));
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(bytes);
    out.write(reinterpret_cast<const char*>(samples.data()), bytes);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 6) {
        std::fprintf(stderr, "usage: %s OUT COUNT VOICEFOLDER RUNTIME VOICE...\n", argv[0]);
        return 2;
    }
    const std::string out = argv[1];
    const size_t count = std::stoul(argv[2]);
    SetVoiceFiles({argv[3], argv[4]});
    std::vector<std::string> problems;
    std::ifstream lexiconFile(PATHWEND_SOURCE_DIR "/resources/" + std::string(BookLexiconName));
    const std::string lexiconText((std::istreambuf_iterator<char>(lexiconFile)),
                                  std::istreambuf_iterator<char>());
    const auto lexicon = std::make_shared<Lexicon>(Lexicon::Read(lexiconText, "Pathwend.pls", &problems));
    const std::set<const ReplacementPair*> respellings = Respellings(*lexicon);

    // The sentences as the read pass cuts and wraps them, before and after the sentence rules.
    const std::string path = std::string(PATHWEND_SOURCE_DIR) + "/resources/" + BookFileName;
    const std::string text = LoadDocument(ReadFileBytes(path, path)).PlainText();
    std::vector<std::string> plain, book, words;
    std::vector<std::set<std::string>> labelsOf;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find("\r\n", start);
        end = end == std::string::npos ? text.size() : end + 2;
        std::string rest = ApplyParagraphRules(text.substr(start, end - start));
        start = end;
        for (size_t offset = 0; !TrimText(rest).empty();) {
            const SentenceCut cut = TakeFirstSentence(rest, offset);
            if (cut.sentence.empty()) continue;
            const std::string wrapped = StripLineBreaks(WrapNarration(cut.sentence));
            std::set<std::string> labels;
            const ReplacementObserver observer = [&](const ReplacementPair& pair, std::span<const size_t>) {
                if (respellings.count(&pair)) labels.insert(LabelOf(&pair));
            };
            int32_t chapter = 0;
            const std::string spoken = ApplySentenceRules(wrapped, chapter, &observer);
            if (labels.empty()) continue;
            plain.push_back(wrapped);
            book.push_back(spoken);
            words.push_back(TrimText(StripTags(wrapped)));
            labelsOf.push_back(labels);
        }
    }
    if (count > 0 && count < book.size()) { // evenly spread
        const size_t all = book.size();
        for (size_t i = 0; i < count; ++i) {
            const size_t k = i * all / count;
            plain[i] = plain[k];
            book[i] = book[k];
            words[i] = words[k];
            labelsOf[i] = labelsOf[k];
        }
        for (auto* v : {&plain, &book, &words})
            v->resize(count);
        labelsOf.resize(count);
    }
    std::ofstream sentences(out + "/book.txt");
    std::map<std::string, int> fired;
    for (size_t i = 0; i < book.size(); ++i) {
        sentences << Cp1252ToUtf8(words[i]) << "\n";
        for (const std::string& label : labelsOf[i])
            ++fired[label];
    }
    std::ofstream rows(out + "/rows.txt");
    for (const auto& [label, count] : fired)
        rows << label << "\t" << count << "\n";
    std::printf("%zu sentences, %zu rows firing\n", book.size(), fired.size());

    for (int v = 5; v < argc; ++v) {
        const std::string voice = argv[v];
        const VoiceParams params{voice};
        std::string folder = voice;
        for (char& c : folder)
            if (c == ':' || c == '/') c = '_';
        std::filesystem::create_directories(out + "/" + folder);
        const auto record = [&](const std::vector<std::string>& texts, std::shared_ptr<const Lexicon> use,
                                const char* name) {
            UseSpokenLexicon(std::move(use));
            std::vector<int16_t> samples;
            for (const std::string& sapi : texts) {
                SpeakToSamples(Cp1252ToUtf16(sapi), params, Rate, [&](std::span<const int16_t> s) {
                    samples.insert(samples.end(), s.begin(), s.end());
                    return true;
                });
                samples.insert(samples.end(), static_cast<size_t>(Rate / 2), 0);
            }
            WriteWav(out + "/" + folder + "/" + name + ".wav", samples, Rate);
        };
        try {
            record(book, lexicon, "book");
            record(book, nullptr, "unaided");
            record(plain, lexicon, "plain");
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s: %s\n", voice.c_str(), e.what());
        }
    }
    return 0;
}
