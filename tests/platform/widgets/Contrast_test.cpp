#include "platform/widgets/Contrast.h"

#include <gtest/gtest.h>

namespace pathwend {
namespace {

TEST(Contrast, RatiosOfKnownPairs) {
    const struct {
        QColor a, b;
        double ratio;
    } cases[] = {
        {Qt::black, Qt::white, 21.0},
        {Qt::white, Qt::black, 21.0},
        {QColor(0, 128, 128), QColor(0, 128, 128), 1.0},
        {QColor(118, 118, 118), Qt::white, 4.54},           // the lightest grey that passes for text
        {QColor(0, 128, 128), QColor(255, 251, 240), 4.62}, // cream on teal
        {QColor(0, 128, 128), QColor(192, 220, 192), 3.24}, // money green on teal
        {QColor(255, 0, 0), Qt::white, 4.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.a.name().toStdString() + " " + c.b.name().toStdString());
        EXPECT_NEAR(ContrastRatio(c.a, c.b), c.ratio, 0.01);
    }
}

// The window picks each of red, green and blue from 0..254; the mark must stand out on all of it.
TEST(Contrast, TheMarkStandsOutOnEveryColour) {
    double worst = 21;
    for (int red = 0; red <= 255; red += 3)
        for (int green = 0; green <= 255; green += 3)
            for (int blue = 0; blue <= 255; blue += 3) {
                const QColor background(red, green, blue);
                worst = std::min(worst, ContrastRatio(MarkColourOn(background), background));
            }
    EXPECT_GE(worst, 4.5);
    EXPECT_EQ(MarkColourOn(Qt::white), QColor(Qt::black));
    EXPECT_EQ(MarkColourOn(QColor(0, 0, 128)), QColor(Qt::white));
}

} // namespace
} // namespace pathwend
