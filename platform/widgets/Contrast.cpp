/*
 * Undoes the sRGB curve on each channel, weighs the results into one luminance, and compares
 * luminances to pick black or white for a mark.
 */
#include "platform/widgets/Contrast.h"

#include <algorithm>
#include <cmath>

namespace pathwend {

namespace {

double Linear(double channel) {
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

} // namespace

double RelativeLuminance(const QColor& colour) {
    const QColor rgb = colour.toRgb();
    return 0.2126 * Linear(rgb.redF()) + 0.7152 * Linear(rgb.greenF()) + 0.0722 * Linear(rgb.blueF());
}

double ContrastRatio(const QColor& a, const QColor& b) {
    const double la = RelativeLuminance(a);
    const double lb = RelativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor MarkColourOn(const QColor& background) {
    const QColor black(Qt::black), white(Qt::white);
    // At a background luminance of 0.18 black gives 0.23 / 0.05 = 4.6 and white 1.05 / 0.23 =
    // 4.57, so black is taken; a tie also goes to black.
    return ContrastRatio(black, background) >= ContrastRatio(white, background) ? black : white;
}

} // namespace pathwend
