// Which engine the settings file chooses.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "platform/ProfileFile.h"
#include "speech/EngineChoice.h"
#include "speech/VoiceSettings.h"

namespace pathwend {
namespace {

struct Case {
    const char* file; // the settings file's text; nullptr: there is none
    EngineKind kind;
    bool screenReader = false; // a screen reader speaks beside the reader
};

class EngineKindFromSettingsTest : public testing::TestWithParam<Case> {};

TEST_P(EngineKindFromSettingsTest, Reads) {
    // Each case runs in a process of its own, maybe at the same time as the others.
    const std::string path = testing::TempDir() + "engine-choice." + std::to_string(getpid()) + ".INI";
    std::remove(path.c_str());
    if (GetParam().file) std::ofstream(path) << GetParam().file;
    EXPECT_EQ(EngineKindFromSettings(path, GetParam().screenReader), GetParam().kind)
        << (GetParam().file ? GetParam().file : "(none)");
}

INSTANTIATE_TEST_SUITE_P(
    Table, EngineKindFromSettingsTest,
    testing::Values(Case{nullptr, EngineKind::BuiltIn}, Case{"[Metrics]\r\nLeft=3\r\n", EngineKind::BuiltIn},
                    Case{"[Voice]\r\nEngine=speech-dispatcher\r\n", EngineKind::SpeechService},
                    Case{"[voice]\nengine =  Speech-Dispatcher \n", EngineKind::SpeechService},
                    Case{"[Voice]\nEngine=espeak-ng\n", EngineKind::BuiltIn},
                    Case{"[Voice]\nEngine=\n", EngineKind::BuiltIn},
                    Case{"[Voice]\nEngine=festival\n", EngineKind::BuiltIn},
                    Case{"[Voice]\nEngine=speech-dispatcherX\n", EngineKind::BuiltIn},
                    // Beside a screen reader: the service unless the listener chose otherwise.
                    Case{nullptr, EngineKind::SpeechService, true},
                    Case{"[Voice]\nEngine=\n", EngineKind::SpeechService, true},
                    Case{"[Voice]\nEngine=espeak-ng\n", EngineKind::BuiltIn, true},
                    Case{"[Voice]\nEngine=speech-dispatcher\n", EngineKind::SpeechService, true}));

// The listener's [Voice] ScreenReader wins over what the session says.
TEST(ScreenReaderBeside, TheListenersSettingWins) {
    const struct {
        const char* file;
        bool sessionSays, beside;
    } cases[] = {
        {"", false, false},
        {"", true, true},
        {"[Voice]\nScreenReader=yes\n", false, true},
        {"[voice]\nscreenreader = No \n", true, false},
        {"[Voice]\nScreenReader=maybe\n", true, true},
    };
    const std::string path = testing::TempDir() + "screen-reader." + std::to_string(getpid()) + ".INI";
    for (const auto& c : cases) {
        std::ofstream(path) << c.file;
        EXPECT_EQ(ScreenReaderBeside(path, c.sessionSays), c.beside) << c.file << c.sessionSays;
        EXPECT_EQ(EngineChosenInSettings(path), false);
    }
    std::ofstream(path) << "[Voice]\nEngine= espeak-ng\n";
    EXPECT_TRUE(EngineChosenInSettings(path));
    std::remove(path.c_str());
}

// The speech service names its voices freely: blanks, brackets, letters beyond ASCII.
TEST(SpeechServiceVoiceNames, RoundTripThroughTheSettingsFile) {
    const std::string path = testing::TempDir() + "service-voices." + std::to_string(getpid()) + ".INI";
    std::remove(path.c_str());
    const std::string narrator = "rhvoice/Zo\xC3\xAB (Anna) \xD0\x90\xD0\xBD\xD0\xBD\xD0\xB0";
    const std::string dialogue = "espeak-ng/English (Great Britain)";
    TIniFile ini(path);
    ini.WriteString(VoiceSection, EngineKey, "speech-dispatcher");
    ini.WriteString(VoiceSection, NarratorKey, narrator);
    ini.WriteString(VoiceSection, DialogueKey, dialogue);
    std::string message;
    // The ini object is still alive here, so the written values must already have reached the
    // disk. The callback accepts each name as it stands, so a changed name could only come from
    // storing or loading it.
    const VoiceSettings settings = LoadVoiceSettings(
        path,
        [](std::string_view name) {
            return VoiceCheck{std::string(name), {}};
        },
        message);
    EXPECT_EQ(settings.narrator, narrator);
    EXPECT_EQ(settings.dialogue, dialogue);
    EXPECT_EQ(message, "");
    EXPECT_EQ(EngineKindFromSettings(path), EngineKind::SpeechService);
}

} // namespace
} // namespace pathwend
