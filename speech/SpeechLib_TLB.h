#pragma once
// The voice component: the window's SpVoice1. It connects to the speech engine once, speaks
// SAPI 5 XML through it and disconnects when released.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "speech/SpeechEngine.h"
#include "speech/VoicePlayer.h"

namespace pathwend {

enum SpeechVoiceSpeakFlags : int32_t {
    SVSFDefault = 0,
    SVSFlagsAsync = 1,
    SVSFPurgeBeforeSpeak = 2,
    SVSFIsFilename = 4,
    SVSFIsXML = 8,
    SVSFIsNotXML = 16,
};

enum class TConnectKind { ckRunningOrNew, ckNewInstance, ckRunningInstance };

class TSpVoice {
  public:
    // engineSource gives the engine at Connect; by default the process's one player of the voices
    // linked as libraries.
    explicit TSpVoice(std::function<std::shared_ptr<SpeechEngine>()> engineSource = RunningOrNewVoicePlayer);
    ~TSpVoice(); // disconnects

    bool AutoConnect = true;
    TConnectKind ConnectKind = TConnectKind::ckRunningOrNew;
    // Bookmark events of the engine (the program's handler does nothing; none are produced).
    std::function<void(int32_t streamNumber, const std::u16string& bookmark)> OnBookmark;
    // Called repeatedly while Speak waits for the audio to finish.
    std::function<void()> OnWaiting;
    // Called when the engine finds its speech service unavailable (SpeechServiceUnavailable):
    // an engine returned takes over, and the text is spoken again with it; none, and the error
    // stands.
    std::function<std::shared_ptr<SpeechEngine>(const std::string& cause)> OnEngineUnavailable;
    // Word events: while Speak waits, each word of the text as it is heard, by its place in the
    // text handed to Speak (code units from 0, markup counted). Engines without word events
    // never call it.
    std::function<void(int32_t streamNumber, int32_t characterPosition, int32_t length)> OnWord;
    // While Speak waits: the text is heard again from its start, and its word events with it
    // (the speech service cut it short for another program's message).
    std::function<void(int32_t streamNumber)> OnRestart;

    // Connects to the engine; throws std::runtime_error when there is none.
    void Connect();
    void Disconnect();
    bool Connected() const { return engine_ != nullptr; }
    // Called once the component has been loaded: connects when AutoConnect is set.
    void Loaded();

    // Speaks text (SAPI 5 XML when flags holds SVSFIsXML), voiced as voice says, and returns when
    // it has been heard.
    // Connects first when not connected; still not connected (the engine source gave no engine):
    // throws "DefaultInterface is NULL. Component is not connected to Server. You must call
    // 'Connect' or 'ConnectTo' before this operation". Returns a stream number.
    int32_t Speak(const std::u16string& text, int32_t flags, const VoiceParams& voice = {});
    // The text (SAPI 5 XML) likely spoken after the next Speak, and how: the engine may make it ahead.
    void Prepare(const std::u16string& sapiXml, const VoiceParams& voice) {
        if (engine_) engine_->Prepare(sapiXml, voice);
    }
    // Cuts the sentence being spoken short (closing the window during a pass).
    void Cancel();
    // Whether the sentence being spoken waits on a sound output that has stopped moving.
    bool OutputStalled() const { return engine_ && engine_->OutputStalled(); }

  private:
    std::function<std::shared_ptr<SpeechEngine>()> engineSource_;
    std::shared_ptr<SpeechEngine> engine_;
    int32_t streamNumber_ = 0;
};

} // namespace pathwend
