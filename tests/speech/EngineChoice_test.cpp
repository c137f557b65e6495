// Which engine the settings file chooses.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "speech/EngineChoice.h"

namespace pathwend {
namespace {

struct Case {
    const char* file; // the settings file's text; nullptr: there is none
    EngineKind kind;
};

class EngineKindFromSettingsTest : public testing::TestWithParam<Case> {};

TEST_P(EngineKindFromSettingsTest, Reads) {
    const std::string path = testing::TempDir() + "engine-choice.INI";
    std::remove(path.c_str());
    if (GetParam().file) std::ofstream(path) << GetParam().file;
    EXPECT_EQ(EngineKindFromSettings(path), GetParam().kind)
        << (GetParam().file ? GetParam().file : "(none)");
}

INSTANTIATE_TEST_SUITE_P(
    Table, EngineKindFromSettingsTest,
    testing::Values(Case{nullptr, EngineKind::Espeak}, Case{"[Metrics]\r\nLeft=3\r\n", EngineKind::Espeak},
                    Case{"[Voice]\r\nEngine=speech-dispatcher\r\n", EngineKind::SpeechService},
                    Case{"[voice]\nengine =  Speech-Dispatcher \n", EngineKind::SpeechService},
                    Case{"[Voice]\nEngine=espeak-ng\n", EngineKind::Espeak},
                    Case{"[Voice]\nEngine=\n", EngineKind::Espeak},
                    Case{"[Voice]\nEngine=festival\n", EngineKind::Espeak},
                    Case{"[Voice]\nEngine=speech-dispatcherX\n", EngineKind::Espeak}));

} // namespace
} // namespace pathwend
