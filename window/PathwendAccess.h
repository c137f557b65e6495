#pragma once
// The main window for the keyboard alone and for assistive technology (screen readers over
// AT-SPI): Tab and Shift+Tab go through the book view, the buttons and each link; Shift+F10 and
// the Menu key open the context menu; a clear mark shows the focused control; the window, the
// view and the reading state have names a screen reader can say; selected and disabled text
// keep a contrast of at least 4.5:1. None of it talks to the accessibility bus itself: Qt does.

namespace pathwend {

class TfPathwendMain;

// Sets up a window whose components have been created; the ContextMenuKeys and the FocusMark it
// adds are children of the window.
void SetUpKeyboardAndAccess(TfPathwendMain& window);

// What the window's and the Read button's accessible description say while a read pass runs
// ("Reading aloud, " and the name of the chapter being heard, UTF-8), and otherwise.
inline constexpr const char* ReadingDescription = "Reading aloud";
inline constexpr const char* NotReadingDescription = "Not reading";

} // namespace pathwend
