#pragma once
// The window's pictures, drawn by us: the button glyphs and the application icon.
// A glyph is a strip of two square images side by side, the first for the enabled button, the
// second, grey with a white shadow, for the disabled one. Both lie on an olive background
// (red 128, green 128, blue 0), and the colour of a strip's bottom-left pixel is drawn transparent.
#include <QIcon>
#include <QImage>

namespace pathwend::glyphs {

QImage ReadGlyph();         // 32 x 16: a grey loudspeaker sending out red sound strokes
QImage StopGlyph();         // 32 x 16: a black square inside a white and a cyan square frame
QImage SetBookmarkGlyph();  // 32 x 16: a closed blue book
QImage GoToBookmarkGlyph(); // 32 x 16: an open white book with blue edges
// The two glyphs drawn in the button's text colour (ink), so that they stand out on the button in
// a dark theme as in a light one.
// 32 x 16: two capital letters A in ink with a plus above them (red on a light button)
QImage IncreaseFontGlyph(const QColor& ink = Qt::black);
// 36 x 18: a door standing open; its edges in ink (on a dark button the doorway is left open)
QImage CloseGlyph(const QColor& ink = Qt::black);

// A button icon from a strip: the first image for the Normal mode (and so for Active and
// Selected), the second for Disabled; pixels of the bottom-left pixel's colour are transparent.
QIcon GlyphIcon(const QImage& strip);

// The program's icon, at 16, 32 and 48 pixels: a blue book sending out red sound strokes.
QIcon ApplicationIcon();
// The same drawing as one square image of size pixels (the installed icons are made from it);
// needs no application object.
QImage ApplicationIconImage(int size);

} // namespace pathwend::glyphs
