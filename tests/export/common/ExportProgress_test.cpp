// The progress figures of an export run.
#include <gtest/gtest.h>

#include "export/common/ExportProgress.h"

namespace pathwend {
namespace {

TEST(ExportProgress, ShowsChaptersShareOfTheTextAndTheTimeLeft) {
    const struct {
        // Chapters done and in all, text done and in all, then seconds elapsed. Time left scales
        // elapsed time by the text still to do: 3900 s for 150 of 200 leaves 3900 * 50 / 150 =
        // 1300 s, or 21:40. With no text done there is no rate, hence "?". Text complete but a
        // chapter unfinished holds at 99% and 19 of 20 cells.
        ProgressState state;
        const char* bar;
    } cases[] = {
        {{0, 4, 0, 200, 0.5}, "[....................]  0/4 chapters    0%  0:00 elapsed  ? left"},
        {{1, 4, 50, 200, 30}, "[#####...............]  1/4 chapters   25%  0:30 elapsed  1:30 left"},
        {{3, 4, 150, 200, 3900}, "[###############.....]  3/4 chapters   75%  1:05:00 elapsed  21:40 left"},
        {{3, 4, 200, 200, 60},
         "[###################.]  3/4 chapters   99%  1:00 elapsed  0:00 left"}, // all spoken
        {{4, 4, 200, 200, 61}, "[####################]  4/4 chapters  100%  1:01 elapsed  0:00 left"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProgressBar(c.state), c.bar);
    // Takes the second row by index, so reordering the table breaks this check; the file name
    // replaces the bar before the same figures.
    EXPECT_EQ(ChapterDoneLine("01 Chapter One.ogg", cases[1].state),
              "01 Chapter One.ogg  1/4 chapters   25%  0:30 elapsed  1:30 left");
}

} // namespace
} // namespace pathwend
