#pragma once
// The cast of the book as the window reads it: each character who speaks has a voice of their own,
// the one the listener chose in the context menu's "Cast" (kept in the [Cast] section of the
// settings file, Name=voice) or else one cast from the installed voices. Quoted speech whose
// speaker is not known stays in the dialogue voice.
#include <QObject>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "reading/Speakers.h"
#include "speech/Cast.h"

class QMenu;
class QWidget;

namespace pathwend {

class VoiceMenu;

inline constexpr const char* CastSection = "Cast";

class CastMenu : public QObject {
    Q_OBJECT
  public:
    // bookText gives the view's text (asked once, when the cast is first wanted); castable the
    // voices a cast is made of (none: no cast, all quoted speech in the dialogue voice).
    CastMenu(QWidget& window, VoiceMenu& voices, std::string settingsPath,
             std::function<std::string()> bookText, std::function<std::vector<CastableVoice>()> castable);

    // The voice of the quotation whose opening quote stands at quoteAt; empty: the dialogue voice.
    std::string VoiceOf(int32_t quoteAt);
    // Adds "Cast" to a context menu: a submenu for each character with "Hear a line" and the voices
    // to choose from.
    void AddTo(QMenu& menu);
    // Gives the character the voice, saved at once.
    void Choose(const std::string& character, const std::string& voice);
    // The characters and their voices, most lines first.
    std::vector<std::pair<std::string, std::string>> Cast();

  signals:
    void Changed(const QString& said);
    // The listener asked to hear a line of a character: the view position of its first word.
    void HearLine(int32_t at);

  private:
    void Make();

    QWidget& window_;
    VoiceMenu& voices_;
    std::string settingsPath_;
    std::function<std::string()> bookText_;
    std::function<std::vector<CastableVoice>()> castableVoices_;
    std::optional<std::vector<Quotation>> quotations_;
    std::vector<Character> characters_;
    std::vector<CastableVoice> castable_;
    std::map<std::string, std::string> cast_;
    std::string madeFor_; // the narrator and dialogue voices the cast was made beside
};

} // namespace pathwend
