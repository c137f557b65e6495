// The cut of a text for a Piper voice, with a phonemizer that says each letter as itself: which
// ids the words start at, what their prosody does to the ids' lengths, and where the text is cut.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "speech/Lexicon.h"
#include "speech/TextShaping.h"
#include "speech/piper/PiperText.h"

namespace pathwend {
namespace {

// A clause ends after , . ? ! ; its IPA is its words in lower case, "1905" said as three words.
std::vector<PhonemeClause> Letters(std::string_view text, std::string_view) {
    std::vector<PhonemeClause> clauses;
    PhonemeClause clause;
    std::string word;
    const auto endWord = [&] {
        if (word == "1905") word = "nine teen five";
        if (!word.empty()) clause.ipa += (clause.ipa.empty() ? "" : " ") + word;
        word.clear();
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (std::isalnum(static_cast<unsigned char>(c)))
            word += char(std::tolower(c));
        else
            endWord();
        if (std::string_view(",.?!").find(c) != std::string_view::npos) {
            clause.end = i + 1;
            clause.terminator = c;
            clause.sentenceEnd = c != ',';
            clauses.push_back(clause);
            clause = {};
            clause.begin = i + 1;
        }
    }
    endWord();
    clause.end = text.size();
    if (!clause.ipa.empty()) clauses.push_back(clause);
    return clauses;
}

PiperConfig Config() {
    PiperConfig config;
    int64_t id = 0;
    for (const char* symbol : {"_", "^", "$", " ", ",", ".", "?", "!"})
        config.ids[symbol] = {id++};
    for (char c = 'a'; c <= 'z'; ++c)
        if (c != 'q') config.ids[std::string(1, c)] = {id++}; // q: a phoneme the voice lacks
    return config;
}

// The phonemes of the ids from the first id of a word to the next blank or punctuation.
std::string WordAt(const PiperConfig& config, const PiperSentence& sentence, size_t word) {
    std::string said;
    for (size_t i = sentence.words[word].firstId; i < sentence.ids.size(); ++i) {
        std::string symbol;
        for (const auto& [s, ids] : config.ids)
            if (ids.front() == sentence.ids[i]) symbol = s;
        if (symbol == "_") continue;
        if (symbol.size() != 1 || !std::isalpha(static_cast<unsigned char>(symbol[0]))) break;
        said += symbol;
    }
    return said;
}

TEST(PiperText, WordsStartAtTheirPhonemesAndKeepTheirPlaces) {
    const PiperConfig config = Config();
    const std::u16string sapi = u"Ann saw <emph>Bo</emph> &amp; quit in 1905.";
    const std::vector<PiperSentence> cut = CutForPiper(sapi, config, Letters);
    ASSERT_EQ(cut.size(), 1u);
    const PiperSentence& s = cut[0];
    // Start, pad; each phoneme and a pad; the end.
    EXPECT_EQ(s.ids.front(), config.ids.at("^").front());
    EXPECT_EQ(s.ids[1], config.ids.at("_").front());
    EXPECT_EQ(s.ids.back(), config.ids.at("$").front());
    ASSERT_EQ(s.lengthFactors.size(), s.ids.size());
    // "&" is a word the phonemizer says nothing for: no word is told for it.
    std::vector<std::u16string> texts;
    for (const PiperWord& w : s.words)
        texts.push_back(sapi.substr(w.begin, w.end - w.begin));
    EXPECT_EQ(texts, (std::vector<std::u16string>{u"Ann", u"saw", u"Bo", u"quit", u"in", u"1905"}));
    EXPECT_EQ(WordAt(config, s, 0), "ann");
    EXPECT_EQ(WordAt(config, s, 2), "bo");
    EXPECT_EQ(WordAt(config, s, 3), "uit");  // the voice has no q
    EXPECT_EQ(WordAt(config, s, 5), "nine"); // the first of its three words
    for (size_t i = 1; i < s.words.size(); ++i)
        EXPECT_GE(s.words[i].firstId, s.words[i - 1].firstId);
    // The emphasised word is longer and louder; the others as the voice says them.
    EXPECT_FLOAT_EQ(s.lengthFactors[s.words[2].firstId], float(PiperEmphasisStretch));
    EXPECT_DOUBLE_EQ(s.words[2].gain, PiperEmphasisGain);
    EXPECT_FLOAT_EQ(s.lengthFactors[s.words[1].firstId], 1.0f);
}

// A run of words the lexicon holds is said by its phones, as one word told at its first; the
// words around it keep theirs.
TEST(PiperText, ALexiconsWordsAreSaidByItsPhones) {
    const PiperConfig config = Config();
    const Lexicon lexicon = Lexicon::Read("<lexicon alphabet=\"ipa\"><lexeme><grapheme>on eszt</grapheme>"
                                          "<phoneme>ɑnɪst</phoneme></lexeme><lexeme><grapheme>bo</grapheme>"
                                          "<phoneme>bˈoʊ</phoneme></lexeme></lexicon>",
                                          "", nullptr);
    const std::u16string sapi = u"The On Eszt man, bo.";
    const std::vector<PiperSentence> cut = CutForPiper(sapi, config, Letters, &lexicon);
    ASSERT_EQ(cut.size(), 1u);
    std::vector<std::u16string> texts;
    for (const PiperWord& w : cut[0].words)
        texts.push_back(sapi.substr(w.begin, w.end - w.begin));
    EXPECT_EQ(texts, (std::vector<std::u16string>{u"The", u"On", u"man", u"bo"}));
    EXPECT_EQ(WordAt(config, cut[0], 1), "nst"); // the voice has ids of its letters only
    EXPECT_EQ(WordAt(config, cut[0], 2), "man");
    // Stress marks stand just before their vowels, as the phonemizer writes them.
    EXPECT_EQ(PiperIpa("ˈwaʊnd ˌʌp"), "wˈaʊnd ˌʌp");
    EXPECT_EQ(PiperIpa("ˈwɝsən ɡoʊ"), "wˈɜːsən ɡoʊ");
}

std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every phoneme of the book's lexicon is one the voices have an id of: none is left out unsaid.
TEST(PiperText, TheBooksLexiconSaysOnlyPhonemesTheVoiceKnows) {
    const std::string voice = PATHWEND_TEST_VOICES "/en_US-ljspeech-medium.onnx.json";
    if (!std::filesystem::exists(voice)) GTEST_SKIP() << "the set-up fetched no voice";
    const PiperConfig config = ReadPiperConfig(FileText(voice));
    const Lexicon lexicon =
        Lexicon::Read(FileText(PATHWEND_SOURCE_DIR "/resources/Pathwend.pls"), "", nullptr);
    ASSERT_FALSE(lexicon.Empty());
    for (const LexiconEntry& entry : lexicon.Entries()) {
        const std::string ipa = PiperIpa(entry.ipa);
        for (size_t at = 0; at < ipa.size();) {
            const size_t start = at;
            NextCodePoint(ipa, at);
            EXPECT_TRUE(config.ids.count(ipa.substr(start, at - start))) << entry.graphemes[0] << ": " << ipa;
        }
    }
}

TEST(PiperText, ProsodyBecomesLengthsGainAndPitch) {
    const PiperConfig config = Config();
    const std::vector<PiperSentence> cut = CutForPiper(
        u"<rate speed=\"10\">go</rate> <volume level=\"50\">now</volume> <pitch middle=\"10\">up</pitch>.",
        config, Letters);
    ASSERT_EQ(cut.size(), 1u);
    const std::vector<PiperWord>& w = cut[0].words;
    ASSERT_EQ(w.size(), 3u);
    EXPECT_NEAR(cut[0].lengthFactors[w[0].firstId], 1 / 3.0, 1e-6); // 3^(10/10) times as fast
    EXPECT_DOUBLE_EQ(w[1].gain, 0.5);
    // A raised word is made longer by its pitch, to be shortened again as it is raised.
    EXPECT_DOUBLE_EQ(w[2].pitch, std::sqrt(2.0));
    EXPECT_NEAR(cut[0].lengthFactors[w[2].firstId], std::sqrt(2.0), 1e-6);
}

TEST(PiperText, SilencesSentencesAndALongFirstClauseCutTheText) {
    const PiperConfig config = Config();
    std::u16string longClause;
    for (int i = 0; i < 12; ++i)
        longClause += u"many words ";
    const std::vector<PiperSentence> cut = CutForPiper(
        u"One. Two?<silence msec=\"300\"/>" + longClause + u"here, and the rest of it.", config, Letters);
    ASSERT_EQ(cut.size(), 4u);
    EXPECT_EQ(cut[0].words.size(), 1u);
    EXPECT_TRUE(cut[0].pauseAfter);
    EXPECT_EQ(cut[1].words.size(), 1u);
    EXPECT_EQ(cut[2].silenceMs, 300);
    EXPECT_TRUE(cut[2].ids.empty());
    // The text's first sentence was short: a later long one is said whole.
    EXPECT_EQ(cut[3].words.size(), 25u + 5u);
}

TEST(PiperText, ALongFirstSentenceSaysItsFirstClauseAlone) {
    const PiperConfig config = Config();
    std::u16string longClause;
    for (int i = 0; i < 12; ++i)
        longClause += u"many words ";
    const std::vector<PiperSentence> cut =
        CutForPiper(longClause + u"here, and the rest of it.", config, Letters);
    ASSERT_EQ(cut.size(), 2u);
    EXPECT_EQ(cut[0].words.size(), 25u);
    EXPECT_FALSE(cut[0].pauseAfter);
    EXPECT_EQ(cut[1].words.size(), 5u);
    EXPECT_TRUE(cut[1].pauseAfter);
}

TEST(PiperText, AConfigurationThatIsNoPiperVoicesIsRefused) {
    EXPECT_THROW(ReadPiperConfig("{"), std::runtime_error);
    EXPECT_THROW(
        ReadPiperConfig(R"({"audio":{"sample_rate":22050},"espeak":{"voice":"en"},"phoneme_id_map":{}})"),
        std::runtime_error);
    const PiperConfig config = ReadPiperConfig(
        R"({"audio":{"sample_rate":16000},"espeak":{"voice":"en-us"},"inference":{"noise_scale":0.5},)"
        R"("phoneme_id_map":{"_":[0],"^":[1],"$":[2]," ":[3],"a":[4,5]}})");
    EXPECT_EQ(config.sampleRate, 16000);
    EXPECT_EQ(config.espeakVoice, "en-us");
    EXPECT_FLOAT_EQ(config.noiseScale, 0.5f);
    EXPECT_EQ(config.ids.at("a"), (std::vector<int64_t>{4, 5}));
}

} // namespace
} // namespace pathwend
