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
// The application's title: the executable's file name without extension, every letter after
// the first in lower case ("pathwend" -> "Pathwend").
QString ApplicationTitle();

// Shows the modal error box (error icon, OK button, the application title as caption), or,
// when an observer is installed, hands caption and text to it and returns at once.
void ShowErrorBox(QWidget* parent, const QString& message);
void ShowErrorBox(QWidget* parent, const std::string& message); // Windows-1252 message

using ErrorBoxObserver = std::function<void(const QString& caption, const QString& text)>;
// Installs (or, with an empty function, removes) the observer. Returns the previous one.
ErrorBoxObserver SetErrorBoxObserver(ErrorBoxObserver observer);

} // namespace pathwend
