// What espeak-ng makes of the markup: pronunciations from its phoneme trace, pauses and
// loudness from the samples it synthesizes. No sound device is involved.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "speech/espeak/EspeakSynth.h"

namespace pathwend {
namespace {

// Feeds SAPI markup to espeak-ng and checks the result in two ways: SpokenPhonemes gives the
// phoneme trace, searched for expected pronunciations, and SynthesizeToSamples delivers audio in
// pieces, joined here into one vector. Quiet, LongestInnerPauseMs and Rms turn that vector into a
// pause length or a loudness, and the tests compare it with a bound or with the same words
// unmarked. The last test needs a process in which espeak-ng has not started yet, because it sets
// the environment that start would read.
std::vector<int16_t> Synthesize(const std::u16string& sapiXml) {
    std::vector<int16_t> all;
    SynthesizeToSamples(sapiXml, [&](std::span<const int16_t> s) {
        all.insert(all.end(), s.begin(), s.end());
        return true;
    });
    return all;
}

bool Quiet(int16_t s) {
    // 300 is about 1% of the 16-bit range. The sample is widened to int before abs, so -32768 does
    // not overflow.
    return std::abs(s) < 300;
}

// Longest quiet stretch between the first and the last audible sample, in milliseconds.
double LongestInnerPauseMs(const std::vector<int16_t>& s) {
    // Leading and trailing quiet is cut off first, so only a pause between sounds counts. An empty
    // or wholly quiet recording ends with first equal to last and gives 0.
    size_t first = 0, last = s.size();
    while (first < last && Quiet(s[first]))
        ++first;
    while (last > first && Quiet(s[last - 1]))
        --last;
    size_t longest = 0, run = 0;
    for (size_t i = first; i < last; ++i) {
        // One audible sample ends the run. Loudness of quiet, quiet, loud, quiet gives runs 1, 2,
        // 0, 1 and a longest of 2.
        run = Quiet(s[i]) ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    // At a rate of 22050, a run of 11025 samples gives 500 ms; 1000.0 keeps the division in
    // floating point.
    return 1000.0 * longest / EspeakSampleRate();
}

double Rms(const std::vector<int16_t>& s) {
    double sum = 0;
    for (int16_t x : s)
        sum += double(x) * x;
    // The empty case is answered before dividing, since 0 / 0 would give NaN, which fails every
    // comparison.
    return s.empty() ? 0 : std::sqrt(sum / s.size());
}

std::u16string PartOfSpeech(const char16_t* part, const std::u16string& word) {
    return u"<partofsp part=\"" + std::u16string(part) + u"\">" + word + u"</partofsp>";
}

// Noun (or adjective) and verb as espeak-ng's trace writes them in Sam's voice; the stress
// mark ' stands before the stressed syllable.
struct Homograph {
    // Also becomes the test's name, so it must be unique in the table and made of plain ASCII
    // letters.
    const char16_t* word;
    const char* noun;
    const char* verb;
};
// Some pairs differ in stress, others only in a sound: "estimate" stresses its first syllable both
// times and changes just the ending, @t against ,eIt.
const Homograph Homographs[] = {
    {u"present", "pr'Ez@nt", "prI#z'Ent"},
    {u"content", "k'0ntEnt", "k@nt'Ent"},
    {u"conduct", "k'0ndVkt", "k@nd'Vkt"},
    {u"objects", "'0bdZEkts", "@bdZ'Ekts"},
    {u"project", "pr'0dZEkt", "pr@dZ'Ekt"},
    {u"live", "l'aIv", "l'Iv"},
    {u"lives", "l'aIvz", "l'Ivz"},
    {u"wound", "w'u:nd", "w'aUnd"},
    {u"record", "r'Ek3d", "rI#k'o@d"},
    {u"refuse", "r'Efju:s", "rI#fj'u:z"},
    {u"invalid", "'Inv@lId", "Inv'alId"},
    {u"address", "'adrEs", "a#dr'Es"},
    {u"convert", "k'0nv3:t", "k@nv'3:t"},
    {u"converts", "k'0nv3:ts", "k@nv'3:ts"},
    {u"estimate", "'EstI#m@t", "'EstI#m,eIt"},
    {u"duplicate", "d'u:plI#k@t", "d'u:plI#k,eIt"},
    {u"use", "j'u:s", "j'u:z"},
    {u"perfect", "p'3:fIkt", "p3f'Ekt"},
};

class PartOfSpeechTest : public testing::TestWithParam<Homograph> {};

TEST_P(PartOfSpeechTest, NounAndVerbAreSaidAsEnglishSaysThem) {
    const Homograph& h = GetParam();
    // Words on both sides keep the homograph away from the edges of the trace, so it has a space
    // before and after it for the searches below.
    std::string noun = SpokenPhonemes(u"<VOICE REQUIRED=\"Name=Microsoft Sam\">the " +
                                      PartOfSpeech(u"noun", h.word) + u" was</VOICE>");
    std::string verb = SpokenPhonemes(u"<VOICE REQUIRED=\"Name=Microsoft Sam\">they " +
                                      PartOfSpeech(u"verb", h.word) + u" it</VOICE>");
    // The spaces demand a whole word: without them the phonemes of "live" would also be found
    // inside those of "lives".
    EXPECT_NE(noun.find(std::string(" ") + h.noun + " "), std::string::npos) << noun;
    EXPECT_NE(verb.find(std::string(" ") + h.verb + " "), std::string::npos) << verb;
}

INSTANTIATE_TEST_SUITE_P(Table, PartOfSpeechTest, testing::ValuesIn(Homographs), [](const auto& info) {
    // googletest accepts only ASCII letters, digits and underscores in these names and refuses
    // duplicates; the cast is lossless for such words.
    std::string name;
    for (const char16_t* c = info.param.word; *c; ++c)
        name += static_cast<char>(*c);
    return name;
});

TEST(EspeakSynth, SilenceIsAPauseOfThatLength) {
    // The tolerance leaves room for the quiet edges of the two letters, which join the inserted
    // silence in one run.
    EXPECT_NEAR(LongestInnerPauseMs(Synthesize(u"a <silence msec=\"500\"/> b")), 500, 50);
    EXPECT_LT(LongestInnerPauseMs(Synthesize(u"a b")), 100);
}

TEST(EspeakSynth, EmphasisAndVolumeChangeTheLoudness) {
    // The loudness is taken over the whole sentence, so emphasis on one word of three must still
    // lift the total by a tenth.
    const double plain = Rms(Synthesize(u"He said no."));
    EXPECT_GT(Rms(Synthesize(u"He said <emph>no</emph>.")), plain * 1.1);
    EXPECT_LT(Rms(Synthesize(u"<VOLUME LEVEL=\"50\">He said no.</VOLUME>")), plain * 0.6);
}

TEST(EspeakSynth, RateChangesTheLength) {
    const size_t plain = Synthesize(u"a quick test of speed").size();
    EXPECT_LT(Synthesize(u"<RATE SPEED=\"10\">a quick test of speed</RATE>").size(), plain * 0.6);
}

// The two patterns cannot match each other, because # stands between t and 3 in one of them. An
// unknown name, Nobody, must end in the default voice.
TEST(EspeakSynth, VoiceElementSelectsTheMappedVoiceForThatTextOnly) {
    // The American voice standing in for Sam flaps the t of "water"; the default English one does not.
    EXPECT_NE(SpokenPhonemes(u"<VOICE REQUIRED=\"Name=Microsoft Sam\">water</VOICE>").find("w'O:t#3"),
              std::string::npos);
    EXPECT_NE(SpokenPhonemes(u"water").find("w'O:t3"), std::string::npos);
    EXPECT_NE(SpokenPhonemes(u"<VOICE REQUIRED=\"Name=Nobody\">water</VOICE>").find("w'O:t3"),
              std::string::npos);
}

// The samples the espeak-ng program makes of SSML, in the voice standing in for Sam.
std::vector<int16_t> ProgramSamples(const std::string& ssml) {
    char path[] = "/tmp/espeak-ssml-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0 || write(fd, ssml.data(), ssml.size()) != static_cast<ssize_t>(ssml.size()))
        throw std::runtime_error("cannot write the SSML for espeak-ng");
    close(fd);
    FILE* program = popen(("espeak-ng -m -v en-us --stdout -f " + std::string(path)).c_str(), "r");
    if (!program) throw std::runtime_error("cannot start espeak-ng");
    std::vector<char> wav;
    char buffer[65536];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, program)) > 0;)
        wav.insert(wav.end(), buffer, buffer + n);
    pclose(program);
    unlink(path);
    constexpr size_t Header = 44; // espeak-ng's WAV header, then the samples
    std::vector<int16_t> samples(wav.size() > Header ? (wav.size() - Header) / 2 : 0);
    if (!samples.empty()) std::memcpy(samples.data(), wav.data() + Header, samples.size() * 2);
    return samples;
}

// The quiet after the last audible sample, in milliseconds.
double EndPauseMs(const std::vector<int16_t>& s) {
    size_t last = s.size();
    while (last > 0 && Quiet(s[last - 1]))
        --last;
    return 1000.0 * (s.size() - last) / EspeakSampleRate();
}

// A text in the voice speaking already goes without its voice element; its end pause stays the
// one espeak-ng makes with the element. (espeak-ng ends a text later in a process otherwise than
// its program's only text after some texts, a comma's among them, with the element or without:
// the comma's comes last here.)
TEST(EspeakSynth, EndPauseIsTheVoiceElementsForEveryClosingMark) {
    for (const char* text : {"Open the door!", "Then he said \"Go on!\"", "Was the door open?",
                             "The door was open.", "Well, the door was open,"}) {
        Synthesize(u"<VOICE REQUIRED=\"Name=Microsoft Sam\">Sam speaks.</VOICE>");
        std::u16string sapi = u"<VOICE REQUIRED=\"Name=Microsoft Sam\">";
        for (const char* c = text; *c; ++c)
            sapi += static_cast<char16_t>(*c);
        sapi += u"</VOICE>";
        const double withElement =
            EndPauseMs(ProgramSamples("<voice name=\"en-us\">" + std::string(text) + "</voice>"));
        EXPECT_GT(withElement, 50) << text;
        EXPECT_NEAR(EndPauseMs(Synthesize(sapi)), withElement, 1) << text;
    }
}

TEST(EspeakSynth, BookTextIsNeverPhonemeInput) {
    // Double square brackets are espeak-ng's own notation for phoneme input, so brackets in a
    // book's text must not reach it in that role.
    EXPECT_EQ(SpokenPhonemes(u"say [[h@l'oU]] now").find("h@l'oU"), std::string::npos);
}

TEST(EspeakSynth, SinkStopsSynthesisAndItsErrorsComeBack) {
    int pieces = 0;
    SynthesizeToSamples(u"A long sentence that takes many pieces of audio to say.",
                        [&](auto) { return ++pieces < 2; });
    // The sink accepts the first piece and refuses the second; a count above 2 would mean it was
    // called again after saying stop.
    EXPECT_EQ(pieces, 2);
    EXPECT_THROW(SynthesizeToSamples(u"Hello.", [](auto) -> bool { throw std::runtime_error("disk full"); }),
                 std::runtime_error);
    // Neither the stop nor the exception may leave the synthesizer unusable for the next text.
    EXPECT_GT(Synthesize(u"Still works.").size(), 0u);
}

// A sound server that takes the connection and never answers (a stopped one): espeak-ng starts and
// synthesizes without contacting it. (espeak-ng starts once per process, and each test here runs
// in a process of its own.)
TEST(EspeakSynth, StartsAndSpeaksWithoutContactingTheSoundServer) {
    const std::string path = testing::TempDir() + "pathwend-silent-server";
    ::unlink(path.c_str());
    const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // copy writes no terminator; the zeroed struct and the byte held back supply it.
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Once listening, the kernel queues connections without any accept, so a client would connect
    // and then wait for an answer.
    ASSERT_EQ(::listen(server, 8), 0);
    // Must come before the first synthesis in this process, which is what starts espeak-ng.
    setenv("PULSE_SERVER", ("unix:" + path).c_str(), 1);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_GT(Synthesize(u"<VOICE REQUIRED=\"Name=Microsoft Sam\">Hello there.</VOICE>").size(), 5000u);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    // A listening socket becomes readable when a connection is waiting. The zero timeout only
    // looks, and a result of 0 means nobody knocked.
    pollfd knock{server, POLLIN, 0};
    EXPECT_EQ(::poll(&knock, 1, 0), 0) << "a connection reached the sound server";
    unsetenv("PULSE_SERVER");
    ::close(server);
    ::unlink(path.c_str());
}

} // namespace
} // namespace pathwend
