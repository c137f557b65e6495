#pragma once
// How well a colour stands out against another: relative luminance and contrast ratio as the
// accessibility guidelines for the web define them (sRGB, 1:1 to 21:1), and the colour of a mark
// that stands out on any background.
#include <QColor>

namespace pathwend {

// Contrast that normal text needs against its background, and a focus mark or other graphic.
inline constexpr double TextContrast = 4.5;
inline constexpr double MarkContrast = 3.0;

// 0 (black) to 1 (white); the alpha channel is ignored.
double RelativeLuminance(const QColor& colour);
// (lighter + 0.05) / (darker + 0.05): 1 for equal luminances, 21 for black on white.
double ContrastRatio(const QColor& a, const QColor& b);
// Black or white, whichever contrasts more with background; at least 4.58:1 on every colour.
QColor MarkColourOn(const QColor& background);

} // namespace pathwend
