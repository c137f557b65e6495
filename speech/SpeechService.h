#pragma once
// The speech engine on the desktop's speech service: each sentence is one SSML message to the
// service, spoken by the output module and voice the listener chose there. The service's folder
// (speech/service/, Speech Dispatcher) defines these.
#include <memory>
#include <string>
#include <vector>

#include "speech/SpeechEngine.h"

namespace pathwend {

// What the listener chose of the service; empty fields leave the service's own defaults.
struct SpeechServiceChoice {
    std::string module; // an output module ("espeak-ng", "rhvoice", ...)
    std::string voice;  // one of the module's synthesis voices
};

// A new engine talking to the service that SPEECHD_ADDRESS names (the user's own by default),
// started by the service's library when it is not running. Open() returns at once: connecting
// happens on the engine's worker, and every call into the library runs there, so a service that hangs never
// holds up the calling thread. Speak waits at most ServiceAnswerLimit for the service to take the
// message and returns when the service reports its end; Cancel makes Speak return within
// CancelLimit, whatever the service does. A sentence the service cancels unasked, for another
// program's message (a screen reader's), is sent again once the service has spoken that message,
// from the word it was cut at (the last word mark the service reported): the restart listener is
// told, and the words from that one on are told again. No word is begun more than twice: a word
// cut in two sends is passed over in the next, and a last word cut twice ends the sentence.
std::shared_ptr<SpeechEngine> NewSpeechServiceEngine(SpeechServiceChoice choice = {});

// One voice of the service: its output module and the module's name for it; the reader names it
// "module/name" in its settings and menus.
struct SpeechServiceVoice {
    std::string module;
    std::string name;
    std::string language;
};

// The output modules of the service and their voices, modules in the service's order. Connects
// for the question and disconnects; throws SpeechServiceUnavailable naming the cause. When
// defaultModule is given, it receives the module the service speaks with unless told otherwise.
std::vector<SpeechServiceVoice> ListSpeechServiceVoices(std::string* defaultModule = nullptr);

} // namespace pathwend
