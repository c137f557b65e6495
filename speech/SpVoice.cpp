/*
 * Connects a speech engine on demand and passes texts to it, turning what the engine reports into
 * the component's events. The engine pointer is the shared state: connecting fills it,
 * disconnecting empties it, and cancelling does nothing without it. Speak blocks until the text
 * ends, and a fallback engine may take over in the middle of it.
 */
#include <stdexcept>

#include "speech/SapiMarkup.h"
#include "speech/SpeechLib_TLB.h"

namespace pathwend {

TSpVoice::TSpVoice(std::function<std::shared_ptr<SpeechEngine>()> engineSource)
    : engineSource_(std::move(engineSource)) {}

TSpVoice::~TSpVoice() {
    Disconnect();
}

void TSpVoice::Loaded() {
    if (AutoConnect) Connect();
}

void TSpVoice::Connect() {
    if (engine_) return;
    std::shared_ptr<SpeechEngine> engine = engineSource_ ? engineSource_() : nullptr;
    if (!engine) throw std::runtime_error("No speech engine is available");
    engine->Open();
    // Stored only once Open has returned: if it throws, the component stays unconnected and a
    // later call tries again.
    engine_ = std::move(engine);
}

void TSpVoice::Disconnect() {
    engine_.reset();
}

int32_t TSpVoice::Speak(const std::u16string& text, int32_t flags, const VoiceParams& voice) {
    // Like the component it stands in for, Speak connects first when it is not connected; an
    // engine source that gives no engine leaves it unconnected, and that is an error.
    if (!engine_)
        if (std::shared_ptr<SpeechEngine> engine = engineSource_ ? engineSource_() : nullptr) {
            engine->Open();
            engine_ = std::move(engine);
        }
    if (!engine_)
        throw std::runtime_error(
            "DefaultInterface is NULL. Component is not connected to Server. You must call "
            "'Connect' or 'ConnectTo' before this operation");
    if (flags & SVSFIsFilename) throw std::invalid_argument("Speaking a file is not supported");
    // Held here too: a handler run by OnWaiting may disconnect the component meanwhile.
    std::shared_ptr<SpeechEngine> engine = engine_;
    const std::u16string sapiXml = (flags & SVSFIsXML) ? text : PlainTextToSapiXml(text);
    // Calling an empty std::function throws, so an unset handler becomes one that does nothing.
    const std::function<void()> whileWaiting = OnWaiting ? OnWaiting : [] {};
    const auto listenForWords = [&](SpeechEngine& speaker) {
        // Word ranges count units of the XML the engine gets; plain text is rewritten first, so
        // its places could differ from the caller's.
        if (OnWord && (flags & SVSFIsXML)) {
            // The count rises only at the return, hence + 1: the first text reports stream 1. A
            // range 4 to 9 becomes position 4, length 5.
            speaker.SetWordListener([this, stream = streamNumber_ + 1](size_t begin, size_t end) {
                OnWord(stream, static_cast<int32_t>(begin), static_cast<int32_t>(end - begin));
            });
        } else {
            // Clears a listener left by an earlier Speak, since the engine uses the last one set.
            speaker.SetWordListener(nullptr);
        }
        if (OnRestart)
            speaker.SetRestartListener([this, stream = streamNumber_ + 1] { OnRestart(stream); });
        else
            speaker.SetRestartListener(nullptr);
    };
    listenForWords(*engine);
    try {
        engine->Speak(sapiXml, whileWaiting, voice);
    } catch (const SpeechServiceUnavailable& e) {
        std::shared_ptr<SpeechEngine> instead = OnEngineUnavailable ? OnEngineUnavailable(e.what()) : nullptr;
        if (!instead) throw;
        instead->Open();
        // If a handler disconnected or replaced the engine meanwhile, that stands; the fallback
        // then speaks this text only.
        if (engine_ == engine) engine_ = instead;
        listenForWords(*instead);
        instead->Speak(sapiXml, whileWaiting, voice);
    }
    // A Speak that throws uses up no number.
    return ++streamNumber_;
}

void TSpVoice::Cancel() {
    if (engine_) engine_->Cancel();
}

} // namespace pathwend
