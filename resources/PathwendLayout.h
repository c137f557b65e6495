#pragma once
// The main window's layout: places, sizes, captions, fonts and colours of its controls, in
// pixels at 96 pixels per inch, relative to the window's client area.
#include <cstdint>

namespace pathwend::layout {

struct Rect {
    int left, top, width, height;
};
struct Rgb {
    uint8_t red, green, blue;
};

// The window was designed as 780 x 600 pixels outside its frame. On Linux the frame belongs to
// the window manager, so the client area has the design's size instead: 772 x 575 is what a
// 4-pixel sizing frame and a 21-pixel title bar leave of 780 x 600, and it gives the view the
// same 2-pixel margin below as above. It is the window's largest size; on a screen too small for
// it the window is smaller. The outer size still serves to centre the window on the screen and
// to keep it on the screen.
inline constexpr int ClientWidth = 772;
inline constexpr int ClientHeight = 575;
inline constexpr int OuterWidth = 780;
inline constexpr int OuterHeight = 600;
inline constexpr int DesignLeft = 192;
inline constexpr int DesignTop = 104;

inline constexpr const char* WindowCaption = " Recitron for Tolliver's \"Pathwend\"";
// What assistive technology calls the book view.
inline constexpr const char* BookViewName = "Pathwend, by Tolliver";

inline constexpr const char* WindowFontName = "MS Sans Serif";
// Where that font is missing, fonts of similar width stand in before the system's default sans
// serif, which is too wide for the captions.
inline constexpr const char* WindowFontSubstitutes[] = {
    "Liberation Sans", "Arimo", "Arial", "Nimbus Sans", "Helvetica", "DejaVu Sans Condensed"};
inline constexpr int WindowFontPixels = 11;  // 8 points
inline constexpr int ButtonFontPixels = 16;  // 12 points, bold
inline constexpr int HeadingFontPixels = 32; // 24 points, bold

inline constexpr Rect Riched{2, 2, 600, 571};
// The book view's page and default text, whatever the desktop's palette: the book's own text
// colours are dark.
inline constexpr Rgb PageColour{255, 255, 255};
inline constexpr Rgb PageTextColour{0, 0, 0};
inline constexpr Rect BtnRead{608, 6, 159, 48};
inline constexpr Rect BtnStop{608, 60, 159, 48};
inline constexpr Rect BtnSetBookmark{608, 115, 159, 48};
inline constexpr Rect BtnGoToBookmark{608, 170, 159, 48};
inline constexpr Rect PnlSpeaking{608, 222, 160, 229};
inline constexpr Rect BtnIncreaseFont{608, 456, 159, 48};
inline constexpr Rect BtnClose{608, 511, 159, 48};
// The status line under the buttons, on a background of its own (the window's colour is random).
inline constexpr Rect PnlStatus{608, 561, 159, 13};
inline constexpr Rgb StatusColour{255, 255, 225};
inline constexpr Rgb StatusTextColour{0, 0, 0};

inline constexpr const char* CaptionRead = "&Read";
inline constexpr const char* CaptionStop = "&Stop";
inline constexpr const char* CaptionSetBookmark = "Set &Bookmark";
inline constexpr const char* CaptionGoToBookmark = "&Go To Bookmark";
inline constexpr const char* CaptionIncreaseFont = "&Font Size +";
inline constexpr const char* CaptionClose = "&Close";

// The links panel and its heading (heading position relative to the panel).
inline constexpr Rgb PanelColour{0, 128, 128}; // teal
inline constexpr const char* PanelHint = "You must be online for these links to work";
inline constexpr int HeadingLeft = 8;
inline constexpr int HeadingTop = 6;
inline constexpr const char* HeadingCaption = "Links...";
// A pale money green: money green itself (192, 220, 192) gives only 3.2:1 on the teal.
inline constexpr Rgb HeadingColour{236, 255, 236};
inline constexpr Rgb LinkColour{255, 251, 240}; // cream

// Button glyphs: two 16 x 16 images (enabled, disabled); the Close glyph's images are 18 x 18.
inline constexpr int GlyphSize = 16;
inline constexpr int CloseGlyphSize = 18;
inline constexpr Rgb GlyphTransparentKey{128, 128, 0}; // olive

// Font Size + steps, in points; the last one disables the button.
inline constexpr double FontSteps[] = {16, 24, 36, 48};
inline constexpr const char* EnlargedFontName = "Georgia";

} // namespace pathwend::layout
