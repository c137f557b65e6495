#pragma once
// What the voice component drives: an engine that speaks SAPI 5 XML and returns when the
// listener has heard it. The real one is espeak-ng (EspeakEngine); tests plug in a recorder.
#include <functional>
#include <memory>
#include <string>

#include "speech/VoiceParams.h"

namespace pathwend {

class SpeechEngine {
  public:
    virtual ~SpeechEngine() = default;
    // Prepares the engine and its audio output. Throws std::runtime_error naming the cause
    // (no engine data, no sound device or server).
    virtual void Open() = 0;
    // Speaks one text of SAPI 5 XML (UTF-16) and returns when it has been heard to the end.
    // whileWaiting is called every few milliseconds on the calling thread meanwhile (the window
    // repaints there). voice says how it is voiced (VoiceParams{}: as the markup says at espeak-ng's
    // own speed). Throws std::runtime_error when the engine or the audio output fails.
    virtual void Speak(const std::u16string& sapiXml, const std::function<void()>& whileWaiting,
                       const VoiceParams& voice = {}) = 0;
    // Cuts the text being spoken short; Speak then returns soon. Safe to call from whileWaiting.
    virtual void Cancel() = 0;
    virtual void Close() = 0;
};

// The process's one espeak-ng engine ("running or new": every caller shares it).
std::shared_ptr<SpeechEngine> RunningOrNewEspeakEngine();

} // namespace pathwend
