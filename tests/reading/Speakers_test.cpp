// Who speaks each quotation, by the rules a reader follows, on small made-up scenes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reading/Speakers.h"
#include "tests/reading/BookText.h"

namespace pathwend {
namespace {

using test::Book;

// The result holds one label per quotation, in the order AttributeQuotations returns them.
// Comparing whole vectors therefore also catches a quotation that is missed or counted twice,
// besides one given to the wrong speaker.
std::vector<std::string> Speakers(const std::string& scene) {
    std::vector<std::string> speakers;
    for (const Quotation& quotation : AttributeQuotations(Book(scene)))
        speakers.push_back(SpeakerLabel(quotation));
    return speakers;
}

// Two labels are not names: "unknown" is expected where the scene leaves the speaker open, and
// "text" where the quoted words are writing, such as a sign or a letter, that nobody speaks.
TEST(Speakers, AreFoundByTheRulesAReaderFollows) {
    using V = std::vector<std::string>;
    // Each scene is attributed on its own, so a row must contain all the evidence its answer
    // needs. In the scene for taking turns, the first two lines name Jory and Ione, and only that
    // lets the two bare quotations after them come out as Jory and Ione again.
    const struct {
        const char* rule;
        // The line ends are part of the evidence: two quotations on one line share a speaker, as
        // with Rab, while a new line can change the speaker.
        const char* scene; // lines end in CR LF
        V speakers;
    } cases[] = {
        {"a speech verb and a name after", "″Come in,″ said Jory.\r\n", {"Jory"}},
        {"a name and a speech verb after", "″Come in,″ Tarr said slowly.\r\n", {"Tarr"}},
        {"a title is part of the name", "″Sit down,″ said Aunt Pet.\r\n", {"Aunt Pet"}},
        {"the Colonel", "″Nonsense, sir,″ said the Colonel.\r\n", {"the Colonel"}},
        {"old Tarr is Tarr", "″Now,″ said Tarr.\r\n\r\n″Well,″ said old Tarr.\r\n", {"Tarr", "Tarr"}},
        {"the forms of a name are the one the book uses alone",
         "″Now,″ said Rab.\r\n\r\n″Well,″ said Rab Drumquhair.\r\n\r\n″So,″ said Drumquhair.\r\n\r\n"
         "″Go,″ said Rab Drumquhair.\r\n",
         {"Rab", "Rab", "Rab", "Rab"}},
        {"a speech verb before", "Ione said, ″Wait here.″\r\n", {"Ione"}},
        {"a name heading the narration before",
         "″Where?″ said Jory to Noxie.\r\nNoxie shrugged. ″When it remembers.″\r\n",
         {"Jory", "Noxie"}},
        {"one speaker to a paragraph", "″Go,″ said Rab, ″and hurry. Now.″\r\n", {"Rab", "Rab"}},
        {"two speakers take turns",
         "″Ready?″ said Jory.\r\n″Yes,″ said Ione.\r\n″Then go.″\r\n″I am going.″\r\n",
         {"Jory", "Ione", "Jory", "Ione"}},
        {"a pronoun is the last one of that sex named",
         "″Hello,″ said Ione. She was in the boat.\r\n″Hello,″ said Jory.\r\n″Row,″ she said.\r\n",
         {"Ione", "Jory", "Ione"}},
        {"a pronoun stands for the name that opens the paragraph",
         "″Yes,″ said Ione to Tarr. She smiled.\r\nTarr, who was tired, sat down. ″No,″ he said.\r\n",
         {"Ione", "Tarr"}},
        {"the one addressed answers next",
         "″Ready?″ said Jory. He looked at Ione.\r\n″Ione, come here.″\r\n″I am here.″\r\n",
         {"Jory", "unknown", "Ione"}},
        {"the one addressed is not the speaker",
         "″Yes,″ said Jory.\r\n″No,″ said Ione.\r\n″Jory, listen.″\r\n",
         {"Jory", "Ione", "unknown"}},
        {"a sign or a quoted word is no one's speech", "A board read ″Keep Out″ in red paint.\r\n", {"text"}},
        {"a letter is no one's speech", "″Dear sir,″ it ran, ″we regret.″\r\n", {"text", "text"}},
        {"unsure: unknown", "″Who is there?″\r\n", {"unknown"}},
        {"a capital that only opens sentences is no name", "Except once. ″Well.″\r\n", {"unknown"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Speakers(c.scene), c.speakers) << c.rule;
}

TEST(Speakers, TheCastIsEveryoneWhoSpeaksWithTheSexTheTextTellsIt) {
    // The text goes through Book once here, because the attribution and the cast below must both
    // work on the same converted string.
    const std::string scene = Book(
        "″Yes,″ said Ione, and she smiled.\r\n″No,″ said Jory, and he frowned.\r\n″Maybe,″ said Jory.\r\n"
        "″Hush,″ said Aunt Pet.\r\n″Hm,″ said Quenby.\r\n");
    const std::vector<Character> cast = BookCast(scene, AttributeQuotations(scene));
    // The lines below index up to cast[3], so a wrong size has to end the test here.
    ASSERT_EQ(cast.size(), 4u);
    EXPECT_EQ(cast[0].name, "Jory"); // most lines first
    // Jory's lines are his two quotations, "No" and "Maybe"; the other three speakers have one
    // each.
    EXPECT_EQ(cast[0].lines, 2);
    EXPECT_EQ(cast[0].sex, Sex::Male);
    EXPECT_EQ(cast[1].sex, Sex::Female);  // Ione: "she"
    EXPECT_EQ(cast[2].sex, Sex::Female);  // Aunt Pet: the title
    // Three speakers tie at one line each, so this index also expects Quenby to come last among
    // them.
    EXPECT_EQ(cast[3].sex, Sex::Unknown); // Quenby: the text does not say
}

} // namespace
} // namespace pathwend
