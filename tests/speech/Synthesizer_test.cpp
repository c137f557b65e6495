// What every engine of the table promises through the engine interface, for each voice its row
// knows: one paragraph holding every markup element, measured in the samples and the word events
// the voice gives. A new engine's voices are tested here by its row.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "speech/EngineTable.h"
#include "speech/Lexicon.h"
#include "tests/speech/SignalMeasures.h"
#include "tests/speech/Spoken.h"
#include "tests/speech/TestVoiceFiles.h"

namespace pathwend {
namespace {

const std::u16string Paragraph =
    u"<voice required=\"Name=Microsoft Sam\">Ann said the <emph>record</emph> was old, and Bo &amp; I "
    u"laughed.<silence msec=\"600\"/> Every <partofsp part=\"verb\">record</partofsp> is a "
    u"<partofsp part=\"noun\">present</partofsp> <pitch middle=\"10\">in many old songs</pitch>, "
    u"<rate speed=\"5\">said the ferry man</rate> <volume level=\"40\">in a low voice</volume>.</voice>";

using testing_speech::Spoken;

std::u16string Replaced(std::u16string text, std::u16string_view what, std::u16string_view with) {
    text.replace(text.find(what), what.size(), with);
    return text;
}

std::u16string Without(std::u16string text, std::u16string_view open, std::u16string_view close) {
    return Replaced(Replaced(std::move(text), open, u""), close, u"");
}

std::string Narrow(std::u16string_view text) {
    return std::string(text.begin(), text.end());
}

// The samples from the start of the n-th word whose text is first (counted from 0) to the start of
// the word after the last of words.
std::span<const int16_t> WordsSpan(const Spoken& s, std::u16string_view first, size_t words, int nth = 0) {
    for (size_t i = 0; i + words < s.words.size(); ++i)
        if (s.texts[i] == first && nth-- == 0)
            return std::span<const int16_t>(s.samples).subspan(
                size_t(s.words[i].sample), size_t(s.words[i + words].sample - s.words[i].sample));
    ADD_FAILURE() << "no " << Narrow(first) << " followed by " << words << " words";
    return {};
}

double Length(std::span<const int16_t> s) {
    return double(s.size());
}

// A row of the table and one of the voices it knows.
struct TableVoice {
    const EngineRow* row;
    const KnownVoice* voice;
};

std::vector<TableVoice> TableVoices() {
    std::vector<TableVoice> voices;
    for (const EngineRow& row : EngineTable())
        for (const KnownVoice& voice : row.voices)
            voices.push_back({&row, &voice});
    return voices;
}

void PrintTo(const TableVoice& voice, std::ostream* out) {
    *out << voice.row->prefix << voice.voice->name;
}

class SynthesizerVoice : public testing::TestWithParam<TableVoice> {
  protected:
    // A voice fetched only when asked is tested where the set-up fetched it (the tests' voice
    // folder holds the one the set-up fetches); every other voice comes with its package.
    void SetUp() override {
        testing_speech::UseTestVoiceFiles();
        if (!GetParam().row->shop) return;
        const std::string name = std::string(GetParam().row->prefix) + Name();
        for (const OfferedVoice& offered : GetParam().row->shop->offered(false))
            if (offered.name == name && !offered.installed) GTEST_SKIP() << "not fetched by the set-up";
    }

    Synthesizer& Engine() const { return GetParam().row->synthesizer(); }
    std::string Name() const { return std::string(GetParam().voice->name); }
    VoiceParams Voice(int rate = DefaultRate, int volume = DefaultVolume) const {
        return {Name(), rate, volume};
    }
    Spoken Speak(const std::u16string& sapi, const VoiceParams& voice) const {
        return testing_speech::Speak(Engine(), sapi, voice);
    }
    Spoken Speak(const std::u16string& sapi) const { return Speak(sapi, Voice()); }
    int Rate() const { return Engine().SampleRate(Name()); }
};

TEST_P(SynthesizerVoice, IsOfferedAndSpeaksInASpeakingVoicesRange) {
    const std::vector<pathwend::SynthesizerVoice> voices = Engine().Voices(true);
    EXPECT_NE(std::find_if(voices.begin(), voices.end(), [&](const auto& v) { return v.name == Name(); }),
              voices.end());
    EXPECT_EQ(Engine().VoiceProblem(Name()), "");
    EXPECT_EQ(Engine().CheckVoice(Name()).name, Name());
    EXPECT_GE(Rate(), 16000);
    EXPECT_LE(Rate(), Engine().HighestSampleRate());
    // At its rate its voice is in a speaking voice's range: a wrong rate would move it an octave.
    const double f0 = signal::MedianF0(Speak(Paragraph).samples, Rate());
    EXPECT_GT(f0, 75);
    EXPECT_LT(f0, 260);
}

TEST_P(SynthesizerVoice, TellsWordsInOrderWithTheirPlacesInTheText) {
    const Spoken s = Speak(Paragraph);
    // Each word by where it starts in the text: an engine may end a word's range after its first
    // character (a word it says by its phonemes), its entity, or the stop after it.
    std::vector<size_t> starts, expected;
    for (const SpokenWord& w : s.words)
        starts.push_back(w.begin);
    const std::u16string_view text(Paragraph);
    size_t from = 0;
    for (const char16_t* word :
         {u"Ann",     u"said",  u"the",    u"record", u"was", u"old",     u"and", u"Bo",   u"&amp;", u"I",
          u"laughed", u"Every", u"record", u"is",     u"a",   u"present", u"in",  u"many", u"old",   u"songs",
          u"said",    u"the",   u"ferry",  u"man",    u"in",  u"a",       u"low", u"voice"})
        expected.push_back(from = text.find(std::u16string_view(word), from + 1));
    EXPECT_EQ(starts, expected);
    for (size_t i = 0; i < s.words.size(); ++i) {
        EXPECT_GT(s.words[i].end, s.words[i].begin) << i;
        if (i > 0) {
            EXPECT_GT(s.words[i].sample, s.words[i - 1].sample) << i;
        }
    }
    ASSERT_FALSE(s.words.empty());
    EXPECT_LT(s.words.back().sample, int64_t(s.samples.size()));
}

// A small lexicon of the book's kind: a respelling of two words, a name in capitals, a respelling.
std::shared_ptr<const Lexicon> SmallLexicon() {
    return std::make_shared<Lexicon>(Lexicon::Read(
        "<lexicon alphabet=\"ipa\"><lexeme><grapheme>on eszt</grapheme><phoneme>ˈɑːnɪst</phoneme></lexeme>"
        "<lexeme><grapheme>Tarrowgh</grapheme><phoneme>ˈtæɹoʊ</phoneme></lexeme>"
        "<lexeme><grapheme>wownd</grapheme><phoneme>ˈwaʊnd</phoneme></lexeme></lexicon>",
        "test", nullptr));
}
const std::u16string LexiconText =
    u"<voice required=\"Name=Microsoft Sam\">They were on eszt, and TARROWGH wownd it.</voice>";

// The words of a lexicon are said by its phones, and told as the words of the text they are: a
// run of words the lexicon holds as one is one word, every other word is told as before.
TEST_P(SynthesizerVoice, ALexiconsWordsAreHeardAndToldAsTheTextsWords) {
    UseSpokenLexicon(nullptr); // none, whatever the working folder holds
    const Spoken unaided = Speak(LexiconText);
    UseSpokenLexicon(SmallLexicon());
    const Spoken s = Speak(LexiconText);
    UseSpokenLexicon(nullptr);
    EXPECT_NE(s.samples, unaided.samples);
    std::vector<size_t> starts, expected;
    for (const SpokenWord& w : s.words)
        starts.push_back(w.begin);
    for (const char16_t* word : {u"They", u"were", u"on", u"and", u"TARROWGH", u"wownd", u"it"})
        expected.push_back(LexiconText.find(word));
    EXPECT_EQ(starts, expected);
}

// Every engine that takes phones says each entry by the lexicon's phones in its own notation,
// whatever its own reading of the letters.
TEST(EngineTable, EveryEngineThatTakesPhonesSaysTheLexiconsPhones) {
    const std::shared_ptr<const Lexicon> lexicon = SmallLexicon();
    for (const EngineRow& row : EngineTable()) {
        if (!row.spokenPhones) continue;
        SCOPED_TRACE(std::string(row.synthesizer().EngineName()));
        ASSERT_NE(row.lexiconPhones, nullptr);
        UseSpokenLexicon(nullptr);
        const std::string unaided = row.spokenPhones(LexiconText);
        UseSpokenLexicon(lexicon);
        const std::string said = row.spokenPhones(LexiconText);
        UseSpokenLexicon(nullptr);
        size_t knownBefore = 0;
        for (const LexiconEntry& entry : lexicon->Entries()) {
            const std::string phones = row.lexiconPhones(entry.ipa);
            EXPECT_NE(said.find(phones), std::string::npos)
                << entry.graphemes[0] << ": " << phones << " in " << said;
            knownBefore += unaided.find(phones) != std::string::npos;
        }
        EXPECT_LT(knownBefore, lexicon->Entries().size()) << unaided;
    }
}

// A silence is its length: the text has a quiet stretch that long, and a longer silence makes the
// text that much longer, to a few milliseconds (espeak-ng counts pauses in its own units).
TEST_P(SynthesizerVoice, TheSilenceIsItsLength) {
    const Spoken s = Speak(Paragraph);
    const Spoken longer = Speak(Replaced(Paragraph, u"600", u"1500"));
    const int64_t fewMs = Rate() * 5 / 1000;
    // Heard as its length: the engine's own pauses at its sides are left out, not added to it.
    const int64_t heard = signal::LongestSilence(s.samples, 0, int64_t(s.samples.size()), 64);
    EXPECT_GE(heard, Rate() * 600 / 1000 - 2 * fewMs);
    EXPECT_LE(heard, Rate() * 680 / 1000);
    EXPECT_NEAR(double(longer.samples.size() - s.samples.size()), Rate() * 0.9, double(fewMs));
}

// Each element against the same paragraph without it (or with another value), measured on the
// words it holds.
TEST_P(SynthesizerVoice, ProsodyElementsChangeTheirWords) {
    const Spoken marked = Speak(Paragraph);
    const int rate = Rate();
    const auto f0 = [rate](std::span<const int16_t> s) { return signal::MedianF0(s, rate); };
    const auto lengthTimesF0 = [&](std::span<const int16_t> s) { return Length(s) * f0(s); };
    const struct {
        const char16_t* open;
        const char16_t* close;
        const char16_t* first;
        size_t words;
        std::function<double(std::span<const int16_t>)> measure;
        double atLeast, atMost;
        // The paragraph compared with has the element open so instead: an engine may say the
        // words of a prosody of their own apart from the rest.
        const char16_t* instead = nullptr;
    } cases[] = {
        {u"<emph>", u"</emph>", u"record", 1, lengthTimesF0, 1.05, 2.5},     // longer, higher or both
        {u"<rate speed=\"5\">", u"</rate>", u"said", 4, Length, 0.45, 0.75}, // 3^-0.5
        {u"<pitch middle=\"10\">", u"</pitch>", u"in", 4, f0, 1.2, 2.1},     // 2^0.5 or more
        {u"<volume level=\"40\">", u"</volume>", u"low", 1, signal::Rms, 0.48, 0.52,
         u"<volume level=\"80\">"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.open));
        const Spoken plain =
            Speak(c.instead ? Replaced(Paragraph, c.open, c.instead) : Without(Paragraph, c.open, c.close));
        const int nth = std::u16string_view(c.first) == u"said" ? 1 : 0; // the second "said"
        const double ratio = c.measure(WordsSpan(marked, c.first, c.words, nth)) /
                             c.measure(WordsSpan(plain, c.first, c.words, nth));
        EXPECT_GE(ratio, c.atLeast);
        EXPECT_LE(ratio, c.atMost);
    }
}

TEST_P(SynthesizerVoice, ListenersRateAndVolumeApply) {
    const std::u16string sentence = u"The ferry left the landing at noon, and nobody saw it go.";
    const Spoken normal = Speak(sentence);
    const Spoken fast = Speak(sentence, Voice(350));
    const Spoken slow = Speak(sentence, Voice(100));
    const Spoken quiet = Speak(sentence, Voice(DefaultRate, 50));
    EXPECT_NEAR(double(fast.samples.size()) / double(normal.samples.size()), 0.5, 0.12);
    EXPECT_NEAR(double(slow.samples.size()) / double(normal.samples.size()), 1.75, 0.25);
    EXPECT_NEAR(signal::Rms(quiet.samples) / signal::Rms(normal.samples), 0.5, 0.02);
    EXPECT_EQ(signal::Rms(Speak(sentence, Voice(DefaultRate, 0)).samples), 0);
}

TEST_P(SynthesizerVoice, PartOfSpeechChangesTheWord) {
    for (const char16_t* word : {u"present", u"record", u"object"}) {
        const auto as = [&](const char16_t* part) {
            return Speak(u"They said <partofsp part=\"" + std::u16string(part) + u"\">" + word +
                         u"</partofsp> again.")
                .samples;
        };
        EXPECT_NE(as(u"noun"), as(u"verb")) << Narrow(word);
    }
}

// A word starts where its sound starts after a pause: the first word, the word after the
// silence and the word after the comma's pause.
TEST_P(SynthesizerVoice, WordsStartAtTheirSoundsOnsets) {
    const Spoken s = Speak(Paragraph);
    const double threshold = signal::Rms(s.samples) * 0.1;
    const int64_t tolerance = Rate() / 20;
    for (const char16_t* word : {u"Ann", u"and", u"Every"}) {
        SCOPED_TRACE(Narrow(word));
        const auto at = std::find(s.texts.begin(), s.texts.end(), word);
        ASSERT_NE(at, s.texts.end());
        const int64_t sample = s.words[size_t(at - s.texts.begin())].sample;
        const int64_t from = std::max<int64_t>(0, sample - Rate() / 10);
        ASSERT_LT(
            signal::Rms(std::span<const int16_t>(s.samples).subspan(size_t(from), size_t(sample - from))),
            threshold); // a pause before it
        EXPECT_NEAR(double(signal::Onset(s.samples, Rate(), from, threshold)), double(sample),
                    double(tolerance));
    }
}

// The same text gives the same samples from any thread, whatever came before, where the engine's
// row promises it; its words, from every engine.
TEST_P(SynthesizerVoice, SameTextSameSamplesFromAnyThread) {
    const Spoken first = Speak(Paragraph);
    Spoken second, third;
    std::thread a([&] { second = Speak(Paragraph); });
    std::thread b([&] {
        third = Speak(u"Something else first.", Voice(200));
        third = Speak(Paragraph);
    });
    a.join();
    b.join();
    EXPECT_EQ(first.texts, second.texts);
    EXPECT_EQ(first.texts, third.texts);
    if (!GetParam().row->repeatable) return;
    EXPECT_EQ(first.samples, second.samples);
    EXPECT_EQ(first.samples, third.samples);
}

// Samples come as they are made: words are told between them, each before the samples that hold
// its start; a sink that says stop ends the text, and the next one starts clean.
TEST_P(SynthesizerVoice, StreamsAndStopsWhenAsked) {
    std::vector<int64_t> heldBeforeWord; // samples handed over before each word was told
    int64_t held = 0;
    size_t calls = 0;
    const WordSink words = [&](const SpokenWord& w) {
        heldBeforeWord.push_back(held);
        EXPECT_LE(held, w.sample);
    };
    Engine().Synthesize(
        Paragraph, Voice(),
        [&](std::span<const int16_t> s) {
            held += int64_t(s.size());
            ++calls;
            return true;
        },
        &words);
    ASSERT_FALSE(heldBeforeWord.empty());
    EXPECT_LT(heldBeforeWord.front(), held / 10);
    EXPECT_GT(heldBeforeWord.back(), held / 2);
    EXPECT_GT(calls, 20u);

    const Spoken whole = Speak(Paragraph);
    calls = 0;
    Engine().Synthesize(Paragraph, Voice(), [&](std::span<const int16_t>) { return ++calls < 3; });
    EXPECT_EQ(calls, 3u);
    const Spoken again = Speak(Paragraph);
    EXPECT_EQ(again.texts, whole.texts);
    if (GetParam().row->repeatable) {
        EXPECT_EQ(again.samples, whole.samples);
    }
}

TEST_P(SynthesizerVoice, AnErrorInTheSinkIsRethrown) {
    EXPECT_THROW(
        Engine().Synthesize(Paragraph, Voice(),
                            [](std::span<const int16_t>) -> bool { throw std::logic_error("sink"); }),
        std::logic_error);
    EXPECT_FALSE(Speak(u"Again.").samples.empty());
}

// A voice the engine lacks is no voice of it, and the engine says why.
TEST_P(SynthesizerVoice, AVoiceItLacksIsRefusedWithTheReason) {
    const VoiceCheck check = Engine().CheckVoice("nonesuch");
    EXPECT_EQ(check.name, "");
    EXPECT_NE(check.problem, "");
    EXPECT_NE(Engine().VoiceProblem("nonesuch"), "");
}

INSTANTIATE_TEST_SUITE_P(Table, SynthesizerVoice, testing::ValuesIn(TableVoices()),
                         [](const testing::TestParamInfo<TableVoice>& info) {
                             std::string name;
                             for (char c :
                                  std::string(info.param.row->prefix) + std::string(info.param.voice->name))
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

} // namespace
} // namespace pathwend
