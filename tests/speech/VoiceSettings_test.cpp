// The [Voice] section of the settings file as the window reads it, with a stand-in for the
// engine's voices: "en-us", "en-gb-scotland" installed, "mb-en1" known but failing to load.
#include <gtest/gtest.h>

#include "speech/VoiceSettings.h"

namespace pathwend {
namespace {

VoiceCheck FakeCheck(std::string_view name) {
    std::string lower(name);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "en-us" || lower == "en-gb-scotland") return {lower, {}};
    if (lower == "mb-en1") return {{}, "espeak-ng could not load the voice mb-en1"};
    return {{}, "espeak-ng has no voice of that name"};
}

struct Case {
    const char* name;
    const char* file;
    // Fields left out of a case's initialiser keep their defaults, so a row states just what its
    // text changes, up to the last field it needs.
    VoiceSettings expected;
    const char* message; // "" when none
};

const VoiceSettings Defaults{};

// Rate is taken from 80 to 450 and Volume from 0 to 100, ends included. A value outside falls back
// to the default instead of the nearest limit: 79 gives 175, not 80. Bad numbers pass without a
// message, while a refused voice name is reported. Hexadecimal is read too, 0x12C being 300, and a
// Dialogue voice equal to the narrator's is stored as empty.
const Case Cases[] = {
    {"absent", "[Metrics]\r\nLeft=1\r\n", Defaults, ""},
    {"empty values", "[Voice]\r\nNarrator=\r\nDialogue=\r\nRate=\r\nVolume=\r\n", Defaults, ""},
    {"all set",
     "[Voice]\r\nNarrator=en-gb-scotland\r\nDialogue=en-us\r\nRate=300\r\nVolume=40\r\n",
     {"en-gb-scotland", "en-us", 300, 40},
     ""},
    {"hand-written, odd case",
     "[voice]\nnarrator = EN-GB-Scotland \nRATE= 80\nvolume=0\n",
     {"en-gb-scotland", "", 80, 0},
     ""},
    {"dialogue same as narrator", "[Voice]\nDialogue=EN-US\n", Defaults, ""},
    {"garbage numbers", "[Voice]\nRate=fast\nVolume=12%\n", Defaults, ""},
    {"out of range", "[Voice]\nRate=79\nVolume=101\n", Defaults, ""},
    {"out of range above", "[Voice]\nRate=451\nVolume=-1\n", Defaults, ""},
    {"edges", "[Voice]\nRate=450\nVolume=100\n", {"en-us", "", 450, 100}, ""},
    {"profile integers", "[Voice]\nRate=0x12C\n", {"en-us", "", 300, 100}, ""},
    {"unknown narrator",
     "[Voice]\nNarrator=klingon\nRate=200\n",
     {"en-us", "", 200, 100},
     "The Narrator voice klingon of the settings: espeak-ng has no voice of that name. en-us speaks instead"},
    {"unknown dialogue: the narrator's",
     "[Voice]\nNarrator=en-gb-scotland\nDialogue=nobody\n",
     {"en-gb-scotland", "", 175, 100},
     "The Dialogue voice nobody of the settings: espeak-ng has no voice of that name. en-gb-scotland speaks "
     "instead"},
    {"known but fails to load", "[Voice]\nDialogue=mb-en1\n", Defaults,
     "The Dialogue voice mb-en1 of the settings: espeak-ng could not load the voice mb-en1. en-us speaks "
     "instead"},
    {"both bad: one message", "[Voice]\nNarrator=x\nDialogue=y\n", Defaults,
     "The Narrator voice x of the settings: espeak-ng has no voice of that name. en-us speaks instead\n"
     "The Dialogue voice y of the settings: espeak-ng has no voice of that name. en-us speaks instead"},
    {"pauses", "[Voice]\nSentencePause=250\nParagraphPause=3000\n", {"en-us", "", 175, 100, 250, 3000}, ""},
    {"pauses out of range", "[Voice]\nSentencePause=-1\nParagraphPause=3001\n", Defaults, ""},
    {"only the first section counts", "[Voice]\nRate=100\n[Voice]\nRate=200\n", {"en-us", "", 100, 100}, ""},
};

class ReadVoiceSection : public testing::TestWithParam<Case> {};

TEST_P(ReadVoiceSection, GivesTheSettingsAndOneMessage) {
    // Starts non-empty so that a row expecting no message proves the parser clears what was there.
    std::string message = "stale";
    EXPECT_EQ(ParseVoiceSettings(GetParam().file, FakeCheck, message), GetParam().expected);
    EXPECT_EQ(message, GetParam().message);
}

// GoogleTest accepts letters, digits and underscores in these names and needs them unique, so two
// rows must differ in more than punctuation. "both bad: one message" becomes
// "both_bad__one_message".
INSTANTIATE_TEST_SUITE_P(Table, ReadVoiceSection, testing::ValuesIn(Cases), [](const auto& info) {
    std::string name = info.param.name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
});

TEST(VoiceSettings, DialogueSentencesTakeTheDialogueVoiceWhenOneIsChosen) {
    const VoiceSettings both{"en-gb-scotland", "en-us", 250, 70};
    EXPECT_EQ(both.For(false), (VoiceParams{"en-gb-scotland", 250, 70}));
    EXPECT_EQ(both.For(true), (VoiceParams{"en-us", 250, 70}));
    const VoiceSettings one{"en-gb-scotland", "", 175, 100};
    // An empty Dialogue means the narrator speaks quotations as well, so the flag makes no
    // difference here.
    EXPECT_EQ(one.For(true), one.For(false));
}

TEST(VoiceSettings, ASentenceEndsWithTheSentencesOrTheParagraphsPause) {
    // The last two values are the sentence and paragraph pauses. The second argument of For picks
    // between them, true giving 900; leaving it out gives -1 even though both pauses are set.
    const VoiceSettings settings{"en-us", "", 175, 100, 300, 900};
    EXPECT_EQ(settings.For(false, false).pauseMs, 300);
    EXPECT_EQ(settings.For(true, true).pauseMs, 900);
    EXPECT_EQ(settings.For(false).pauseMs, -1); // the voice's own pauses
}

TEST(VoiceSettings, TheVoiceFilesAreTheSectionsFolderAndRuntime) {
    EXPECT_EQ(
        ParseVoiceFiles("[Voice]\nVoiceFolder=/data/voices\nOnnxRuntime=/opt/ort/libonnxruntime.so.1\n"),
        (VoiceFiles{"/data/voices", "/opt/ort/libonnxruntime.so.1"}));
    // A key under another section is ignored, and a [Voice] section without the two keys leaves
    // both paths at their defaults.
    EXPECT_EQ(ParseVoiceFiles("[Metrics]\nVoiceFolder=/elsewhere\n[Voice]\nRate=200\n"), VoiceFiles{});
}

} // namespace
} // namespace pathwend
