#pragma once
// Whether the session says a screen reader runs: AT-SPI's ScreenReaderEnabled, a property of
// org.a11y.Status on the accessibility bus's launcher (org.a11y.Bus on the session bus), which
// Orca and other screen readers set while they run.
#include <QString>

namespace pathwend {

// Asks the session bus (Qt's connection: call it only once the bus is known to answer) and waits
// at most timeoutMs; false when there is no launcher, no answer in time or no such property.
bool SessionScreenReaderEnabled(int timeoutMs = 500);

// What the status line says of the engine that reads beside a screen reader: the speech service
// (chosen by the listener or by default) or the voices built in.
QString ScreenReaderEngineStatus(bool throughService, bool chosenByListener);

} // namespace pathwend
