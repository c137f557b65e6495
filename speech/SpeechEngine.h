#pragma once
// What the voice component drives: an engine that speaks SAPI 5 XML and returns when the
// listener has heard it. Two fill it in: the player of the voices linked as libraries
// (VoicePlayer.h) and the desktop's speech service (SpeechService.h); tests plug in a recorder.
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "speech/VoiceParams.h"

namespace pathwend {

// The desktop's speech service could not be reached, could not be started, or has no working
// output module. Its engine's Speak throws it, so that the window can offer the voices built in.
class SpeechServiceUnavailable : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class SpeechEngine {
  public:
    virtual ~SpeechEngine() = default;
    // Prepares the engine and its audio output. Throws std::runtime_error naming the cause
    // (no engine data, no sound device or server).
    virtual void Open() = 0;
    // Speaks one text of SAPI 5 XML (UTF-16) and returns when it has been heard to the end.
    // whileWaiting is called every few milliseconds on the calling thread meanwhile (the window
    // repaints there). voice says how it is voiced (VoiceParams{}: in the voice the markup names
    // at the voice's own speed). Throws std::runtime_error when the engine or the audio output fails.
    virtual void Speak(const std::u16string& sapiXml, const std::function<void()>& whileWaiting,
                       const VoiceParams& voice = {}) = 0;
    // Cuts the text being spoken short; Speak then returns soon, whatever the sound output does.
    // Safe to call from whileWaiting and from any thread.
    virtual void Cancel() = 0;
    // Whether the text being spoken waits on a sound output that has not moved for a while (half
    // a second): the caller may then act on a click at once rather than after the sentence. A
    // sound output that does not move for 5 seconds ends the text with the error "The sound
    // output stopped responding." Any thread.
    virtual bool OutputStalled() const { return false; }
    // Told, while Speak waits and on its thread, of each word of the text as it is heard: the
    // range of the SAPI XML (code units) the word comes from. The next Speak uses the listener
    // set last; an engine that reports no words never calls it.
    using HeardWordListener = std::function<void(size_t begin, size_t end)>;
    virtual void SetWordListener(HeardWordListener /*listener*/) {}
    // Told, while Speak waits and on its thread, that the text was cut short and goes on again
    // (another program's message cut it, and it is spoken on once the engine is free for it), from
    // the word where it was cut or from its start: the words from there on are told again. The
    // next Speak uses the listener set last; an engine that never cuts a text unasked never calls it.
    using RestartListener = std::function<void()>;
    virtual void SetRestartListener(RestartListener /*listener*/) {}
    // The text likely spoken after the next Speak (the rest of a paragraph is known ahead): an
    // engine may make its sound while the one before plays, so that it follows without a wait.
    // A text spoken that is not the one prepared is made as usual. Any thread.
    virtual void Prepare(const std::u16string& /*sapiXml*/, const VoiceParams& /*voice*/) {}
    virtual void Close() = 0;
};

} // namespace pathwend
