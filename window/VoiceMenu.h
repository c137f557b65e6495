#pragma once
// The listener's voice controls: the book view's context menu gains "Voice", "Dialogue voice",
// "Faster", "Slower", "Normal speed" and, where an engine offers voices to download, "Get natural
// voices…"; Ctrl+Up, Ctrl+Down and Ctrl+0 change the speed in steps of 25 words per minute. Every
// change is saved to the [Voice] section at once and voices the
// next sentence the window speaks. The menu, however it is opened, shows with its first item
// selected (a screen reader says it at once) and its highlight in the window's colours.
#include <QObject>
#include <functional>
#include <string>
#include <vector>

#include "reading/ReadLoop.h"
#include "speech/Cast.h"
#include "speech/EngineTable.h"
#include "speech/VoiceSettings.h"

class QAction;
class QMenu;
class QTextEdit;
class QWidget;

namespace pathwend {

// The voices the menus offer and how a chosen name is checked; by default those of the engines
// linked as libraries (Festival's, Flite's, espeak-ng's).
struct VoiceCatalog {
    std::function<std::vector<std::string>()> englishVoices; // installed names, in menu order
    VoiceChecker check;
    // The speech service's: the name of the voice it speaks in when given a name without a module
    // (one of the built-in engines', as the settings hold by default); empty for the built-in ones.
    std::function<std::string()> ownVoice = {};
    // Starts listing the voices in the background; empty when listing them costs nothing ahead.
    std::function<void()> prepare = {};
    // What a menu shows for a voice name; empty: the name itself.
    std::function<std::string(const std::string& name)> label = {};
    // The voices of a listener who chose none; empty: the narrator's default voice alone.
    std::function<VoiceSettings()> defaults = {};
    // Gets a voice ready to speak without waiting for it (once the window shows, and when chosen).
    std::function<void(const std::string& name)> warmUp = {};
    // The engines' shops of voices to download (the context menu's "Get natural voices…");
    // empty: the menu has no such item.
    std::function<std::vector<const VoiceShop*>()> shops = {};
    // Forgets the voices listed, so that the menus list them anew (a voice was downloaded).
    std::function<void()> forget = {};
    // The voices a cast of the book's characters is made of; empty: no cast.
    std::function<std::vector<CastableVoice>()> castable = {};
};
VoiceCatalog LibraryVoiceCatalog();
// The English voices of the desktop's speech service, named "module/voice" ("espeak-ng/English
// (America)"). The window never waits for the service: the list is asked for in the background,
// and until it comes the menus list no voices and a name is taken as written. The voice menu's
// first item is the service's own voice, checked while the narrator has no voice of the service.
VoiceCatalog SpeechServiceVoiceCatalog();

// Words per minute one Faster or Slower step adds or takes away.
inline constexpr int RateStep = 25;

class VoiceMenu : public QObject {
    Q_OBJECT
  public:
    // Reads the [Voice] section of the settings file at settingsPath (a voice that cannot be used
    // is shown in one error box), adds the shortcuts to window and the items to view's context menu.
    // With readSettingsLater the section is read at Prepare, or when the settings are first wanted
    // before it: checking the voices loads their engines, which the program does after the window
    // has shown.
    VoiceMenu(QWidget& window, QTextEdit& view, std::string settingsPath, VoiceCatalog catalog,
              bool readSettingsLater = false);

    const VoiceSettings& Settings() const { return ReadSettings(); }
    // How the window voices a sentence, with the pause after it.
    VoiceParams For(const SentenceContext& context) const {
        return For(context.stretches, context.lastInParagraph);
    }
    // How the window voices the sentence after it in its paragraph (SentenceContext::nextSapiXml).
    VoiceParams ForNext(const SentenceContext& context) const {
        return For(context.nextStretches, context.nextLastInParagraph);
    }
    // How the window voices a text of these stretches: quoted speech in its speaker's voice of the
    // cast, else in the dialogue voice; with the pause after a paragraph when lastInParagraph.
    VoiceParams For(const std::vector<VoiceStretch>& stretches, bool lastInParagraph = false) const {
        const VoiceSettings& settings = ReadSettings();
        return WithVoiceChanges(settings.For(false, lastInParagraph), stretches, [&](const VoiceStretch& stretch) {
            if (stretch.dialogue && castVoice_)
                if (std::string voice = castVoice_(stretch.quoteAt); !voice.empty()) return voice;
            return settings.For(stretch.dialogue).voice;
        });
    }
    // Where For finds a quotation's voice of the cast (empty: the dialogue voice).
    void SetCastVoice(std::function<std::string(int32_t quoteAt)> castVoice) {
        castVoice_ = std::move(castVoice);
    }

    // The controls; each saves its key at once. A failed write or a voice that cannot be used is
    // shown in the error box and changes nothing.
    void Faster();
    void Slower();
    void NormalSpeed();
    // The pauses heard between sentences and after a paragraph, in milliseconds.
    void SetSentencePause(int ms);
    void SetParagraphPause(int ms);
    void ChooseNarrator(const std::string& name);
    void ChooseDialogue(const std::string& name); // empty: the same as the narrator
    // Opens "Get natural voices…" (NaturalVoicesDialog.h) on the catalog's shops; a voice it
    // downloads is in the menus the next time they open.
    void GetNaturalVoices();

    // Starts what the menus will need, without waiting for it (the program does once the window shows).
    void Prepare();
    // Adds the voice items to a context menu; the menu may be shown and deleted later. Voices
    // whose labels read alike are told apart by their names.
    void AddTo(QMenu& menu);
    QAction* FasterAction() const { return faster_; }
    QAction* SlowerAction() const { return slower_; }
    QAction* NormalSpeedAction() const { return normal_; }

  signals:
    // What a control changed, in words for the status line: "Speed 200 words per minute.".
    void Changed(const QString& said);
    // The view's context menu is being made: others may add their items, before the voice items.
    void ContextMenuOpening(QMenu* menu);

  private:
    void SetRate(int rate);
    // Writes one key; on failure shows the error and returns false.
    bool Save(std::string_view key, const std::string& value);
    void ShowProblem(const std::string& message) const;
    // The settings, read from the file the first time.
    const VoiceSettings& ReadSettings() const;
    const std::vector<std::string>& EnglishVoices();
    QString Label(const std::string& voice) const;

    QWidget& window_;
    std::string settingsPath_;
    VoiceCatalog catalog_;
    mutable VoiceSettings settings_;
    mutable bool settingsRead_ = false;
    std::vector<std::string> englishVoices_;
    bool voicesListed_ = false;
    std::function<std::string(int32_t quoteAt)> castVoice_;
    QAction* faster_ = nullptr;
    QAction* slower_ = nullptr;
    QAction* normal_ = nullptr;
};

} // namespace pathwend
