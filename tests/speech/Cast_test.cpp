// A voice for each character: distinct while enough voices exist, of the character's sex where the
// book tells it, never the narrator's.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "speech/Cast.h"

namespace pathwend {
namespace {

TEST(Cast, GivesEachCharacterAVoiceOfTheirSexDistinctWhileThereAreEnough) {
    // The test passes n as the narrator's voice and d as the dialogue voice. Although d stands
    // before f1 in the list, Ione gets f1 and Pet only then d, so d must be held back rather than
    // taken in list order. x tells no sex, so it goes to D only in the case where the characters
    // tell none either.
    const std::vector<CastableVoice> voices = {{"n", "male"},  {"d", "female"},  {"m1", "male"},
                                               {"m2", "male"}, {"f1", "female"}, {"x", ""}};
    using Cast = std::map<std::string, std::string>;
    // chosen is what the listener picked beforehand, cast the whole expected result. The maps are
    // compared entire, so a missing or extra character fails as a wrong voice does.
    const struct {
        const char* name;
        std::vector<CastMember> members;
        Cast chosen;
        Cast cast;
    } cases[] = {
        {"distinct, by sex",
         {{"Tarr", 9, "male"}, {"Ione", 8, "female"}, {"Jory", 7, "male"}},
         {},
         {{"Tarr", "m1"}, {"Ione", "f1"}, {"Jory", "m2"}}},
        {"the dialogue voice when no other of that sex is left",
         {{"Ione", 8, "female"}, {"Pet", 5, "female"}, {"Tibby", 4, "female"}},
         {},
         {{"Ione", "f1"}, {"Pet", "d"}, {"Tibby", "f1"}}},
        {"then the least used of that sex, never the narrator's",
         {{"A", 9, "male"}, {"B", 8, "male"}, {"C", 7, "male"}, {"D", 6, "male"}},
         {},
         {{"A", "m1"}, {"B", "m2"}, {"C", "m1"}, {"D", "m2"}}},
        {"sex not told: any voice unused, else the dialogue voice",
         {{"A", 9, ""}, {"B", 8, ""}, {"C", 7, ""}, {"D", 6, ""}, {"E", 5, ""}},
         {},
         {{"A", "m1"}, {"B", "m2"}, {"C", "f1"}, {"D", "x"}, {"E", "d"}}},
        {"the listener's choice is kept and counts as used",
         {{"Tarr", 9, "male"}, {"Jory", 7, "male"}},
         {{"Tarr", "m1"}},
         {{"Tarr", "m1"}, {"Jory", "m2"}}},
    };
    // The name is printed on failure, and the remaining cases still run.
    for (const auto& c : cases)
        EXPECT_EQ(AssignCast(c.members, voices, "n", "d", c.chosen), c.cast) << c.name;
}

} // namespace
} // namespace pathwend
