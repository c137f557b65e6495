// --speakers: one line per quotation, from a position on.
#include <gtest/gtest.h>

#include <string>

#include "export/writers/SpeakerList.h"

namespace pathwend {
namespace {

TEST(SpeakerListing, ListsEachQuotationFromThePositionGivenAndTheOneItFallsInsideFirst) {
    const std::string text = "\"Come in,\" said Jory.\r\nA board read \"Keep Out\" there.\r\n\"Who?\"\r\n";
    // The two offsets are 36 and 55. Starting at 39, inside the sign's quotation, must report 39
    // itself and only the text left from there, "ep Out", not the quotation's own start. Position
    // 61 is just past the last closing quote, so the listing is empty.
    const int32_t keepOut = static_cast<int32_t>(text.find("\"Keep"));
    const int32_t who = static_cast<int32_t>(text.find("\"Who"));
    const struct {
        int32_t from;
        std::string listing;
    } cases[] = {
        {0, "0\tJory\tCome in,\n" + std::to_string(keepOut) + "\ttext\tKeep Out\n" + std::to_string(who) +
                "\tunknown\tWho?\n"},
        {keepOut + 3,
         std::to_string(keepOut + 3) + "\ttext\tep Out\n" + std::to_string(who) + "\tunknown\tWho?\n"},
        {who + 6, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SpeakerListing(text, c.from), c.listing) << c.from;
}

} // namespace
} // namespace pathwend
