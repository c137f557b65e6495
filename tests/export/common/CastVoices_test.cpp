// The cast of an export: a voice for each character who speaks, and how the files credit it.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "export/common/BookInfo.h"

namespace pathwend {
namespace {

// Three people speak here. Jory speaks twice, which must still give one entry, so the cast below
// has three.
const std::string Scene = "\"Row,\" said Jory, and he rowed.\r\n\"Wait,\" said Tarr, and he waited.\r\n"
                          "\"Hush,\" said Aunt Pet.\r\n\"Hm,\" said Jory.\r\n";

TEST(CastVoices, EachCharacterHasAVoiceOfTheirOwnOtherThanTheNarratorsAndTheChoiceGiven) {
    std::string problem;
    const std::map<std::string, std::string> cast = book::CastVoices(
        Scene, "flite:rms", "festival:cmu_us_slt_arctic_hts", {{"Tarr", "flite:kal"}}, problem);
    EXPECT_EQ(problem, "");
    ASSERT_EQ(cast.size(), 3u);
    EXPECT_EQ(cast.at("Tarr"), "flite:kal");
    // Which voice Jory gets is left open; it may only not be the narrator's or the one given to
    // Tarr.
    EXPECT_NE(cast.at("Jory"), "flite:rms");
    EXPECT_NE(cast.at("Jory"), "flite:kal");
    EXPECT_NE(cast.at("Aunt Pet"), "flite:rms");

    // A voice given to a name that speaks nowhere in the scene yields an empty cast, with the
    // reason in problem.
    EXPECT_TRUE(
        book::CastVoices(Scene, "flite:rms", "flite:slt", {{"Quenby", "flite:kal"}}, problem).empty());
    EXPECT_NE(problem.find("No one named Quenby"), std::string::npos) << problem;
}

TEST(CastVoices, TheFilesCreditEachVoiceOfTheCastWithItsCharacters) {
    ExportOptions options;
    options.voice = "flite:rms";
    options.dialogueVoice = "flite:slt";
    // Jory and Tarr share a voice, so one credit names both. Ione has the dialogue voice, already
    // credited as such, so her name is not listed.
    options.cast = {
        {"Jory", "flite:awb"}, {"Tarr", "flite:awb"}, {"Ione", "flite:slt"}, {"Rab", "flite:kal"}};
    EXPECT_EQ(
        book::VoiceCredits(options, true),
        (std::vector<std::string>{"Flite, voice flite:rms", "Flite, voice flite:slt (dialogue)",
                                  "Flite, voice flite:awb (Jory, Tarr)", "Flite, voice flite:kal (Rab)"}));
    // With false, the narrator's voice alone is credited, though the options still hold a dialogue
    // voice and a cast.
    EXPECT_EQ(book::VoiceCredits(options, false), std::vector<std::string>{"Flite, voice flite:rms"});
}

} // namespace
} // namespace pathwend
