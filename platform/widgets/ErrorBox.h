#pragma once
// The standard error box: every error the program shows goes through ShowErrorBox, so tests
// can observe the message instead of a modal box.
#include <QString>
#include <functional>
#include <string>

class QWidget;

namespace pathwend {

// The box's text: the message, followed by a period when its last character sorts after '.'.
QString ErrorBoxText(const QString& message);
// The application's title: the executable's file name up to its first period, the first
// character as it is and every one after it in lower case ("PathWend.bin" -> "Pathwend").
QString ApplicationTitle();
QString ApplicationTitleFor(const QString& executablePath);

// Shows the modal error box (error icon, OK button, the application title as caption), or,
// when an observer is installed, hands caption and text to it and returns at once.
void ShowErrorBox(QWidget* parent, const QString& message);
void ShowErrorBox(QWidget* parent, const std::string& message); // Windows-1252 message

// From now on no box is shown and none waits for OK: the program is ending (a signal) and no
// one may be there to press it. Every message then goes to stderr as "<title>: <text>", and the
// box showing now is reported there too once it is closed. Closing the boxes that are open is
// left to the caller (they are modal dialogs like any other). With false, boxes are shown again.
void EndErrorBoxes(bool end = true);

using ErrorBoxObserver = std::function<void(const QString& caption, const QString& text)>;
// Installs (or, with an empty function, removes) the observer. Returns the previous one.
ErrorBoxObserver SetErrorBoxObserver(ErrorBoxObserver observer);

} // namespace pathwend
