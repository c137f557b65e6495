#pragma once
// Whether a D-Bus bus answers, asked with a deadline. Qt's bus connections (the accessibility
// bridge's as the first widget is made, the media keys') wait for the bus's welcome without a time
// limit, on the one thread that serves every connection of the process: a bus daemon that is
// stopped or stuck would keep the window from ever appearing. The reader asks first, over a
// socket of its own, and keeps Qt off a bus that does not answer.
#include <chrono>
#include <string>

namespace pathwend {

// How the buses answered, as far as the reader uses them.
struct BusAnswers {
    bool session = false;       // the session bus welcomed a client (its Hello returned)
    bool accessibility = false; // no accessibility bus is registered, or it welcomed a client too
    bool interrupted = false;   // wakeFd became readable first: nothing more was asked
};

// Asks the session bus at sessionAddress ("unix:path=..." or "unix:abstract=...", several
// separated by ';'; any other transport is taken as answering, untried) to welcome a client, then
// whether org.a11y.Bus is registered on it and, if it is, for the accessibility bus's address and
// that bus's welcome. Everything together takes at most `limit`; what has not answered by then
// counts as not answering. Returns early, interrupted, once wakeFd (when >= 0) is readable (a
// signal's pipe). Sends nothing but the welcome and the two questions, and closes what it opened.
BusAnswers ProbeBuses(const std::string& sessionAddress, std::chrono::milliseconds limit, int wakeFd = -1);

} // namespace pathwend
