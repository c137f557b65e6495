/*
 * Works out who speaks each quotation in the book, gives those speakers voices, and offers the
 * choice in a context menu. VoiceOf(), Cast() and AddTo() all go through Make(), which reads and
 * attributes the text once and casts again only when the narrator and dialogue voices differ from
 * the pair kept in madeFor_. A choice goes to the settings file first, then into the cast, and
 * makes the next lookup cast anew.
 */
#include "window/CastMenu.h"

#include <QActionGroup>
#include <QMenu>
#include <exception>

#include "platform/ProfileFile.h"
#include "platform/widgets/ErrorBox.h"
#include "window/VoiceMenu.h"

namespace pathwend {

CastMenu::CastMenu(QWidget& window, VoiceMenu& voices, std::string settingsPath,
                   std::function<std::string()> bookText,
                   std::function<std::vector<CastableVoice>()> castable)
    : QObject(&window), window_(window), voices_(voices), settingsPath_(std::move(settingsPath)),
      bookText_(std::move(bookText)), castableVoices_(std::move(castable)) {}

void CastMenu::Make() {
    // An engaged quotations_ marks the text and the voices as already asked for, even when the
    // book has no quotations. An empty castable_ after a failed call therefore stays empty as long
    // as this object lives.
    if (!quotations_) {
        const std::string text = bookText_();
        quotations_ = AttributeQuotations(text);
        characters_ = BookCast(text, *quotations_);
        try {
            if (castableVoices_) castable_ = castableVoices_();
        } catch (const std::exception&) {
            castable_.clear(); // no engine to ask: no cast, and reading says why
        }
    }
    const VoiceSettings& settings = voices_.Settings();
    const std::string dialogue = settings.dialogue.empty() ? settings.narrator : settings.dialogue;
    // The newline keeps the two names apart: "ab" with "c" and "a" with "bc" give different keys.
    // It also means that a cleared madeFor_ never matches, which Choose() relies on.
    if (madeFor_ == settings.narrator + '\n' + dialogue) return;
    madeFor_ = settings.narrator + '\n' + dialogue;
    std::map<std::string, std::string> chosen;
    std::vector<CastMember> members;
    try {
        const TIniFile ini(settingsPath_);
        for (const Character& character : characters_) {
            members.push_back({character.name, character.lines, SexName(character.sex)});
            const std::string voice = ini.ReadString(CastSection, character.name, "");
            if (!voice.empty()) chosen[character.name] = voice;
        }
    } catch (const std::exception&) {
        // an unreadable settings file: the cast as made
    }
    // With no voices to cast from, only the listener's own choices stand; a character without one
    // is missing from cast_, and VoiceOf() answers empty.
    cast_ = castable_.empty() ? chosen : AssignCast(members, castable_, settings.narrator, dialogue, chosen);
}

std::string CastMenu::VoiceOf(int32_t quoteAt) {
    Make();
    const Quotation* quotation = QuotationAt(*quotations_, quoteAt);
    if (!quotation || quotation->speaker.empty()) return {};
    const auto voice = cast_.find(quotation->speaker);
    return voice == cast_.end() ? std::string() : voice->second;
}

std::vector<std::pair<std::string, std::string>> CastMenu::Cast() {
    Make();
    std::vector<std::pair<std::string, std::string>> cast;
    for (const Character& character : characters_)
        cast.emplace_back(character.name,
                          cast_.count(character.name) ? cast_.at(character.name) : std::string());
    return cast;
}

void CastMenu::Choose(const std::string& character, const std::string& voice) {
    try {
        // Written before anything changes in memory: if it fails, the old voice stays and Changed
        // is not emitted.
        TIniFile(settingsPath_).WriteString(CastSection, character, voice);
    } catch (const std::exception& error) {
        ShowErrorBox(&window_, QString::fromUtf8(error.what()));
        return;
    }
    cast_[character] = voice;
    madeFor_.clear(); // made again around the choice
    emit Changed(QStringLiteral("%1 speaks in %2.")
                     .arg(QString::fromStdString(character), QString::fromStdString(voice)));
}

void CastMenu::AddTo(QMenu& menu) {
    const std::vector<std::pair<std::string, std::string>> cast = Cast();
    // castable_ is filled by the Make() inside Cast(), so this test has to come after that call.
    if (cast.empty() || castable_.empty()) return;
    QMenu* castMenu = menu.addMenu(QStringLiteral("Cast"));
    castMenu->setObjectName("castMenu");
    for (const auto& [character, current] : cast) {
        QMenu* sub = castMenu->addMenu(QString::fromStdString(character));
        // Their first line of some length, else their first.
        int32_t line = -1;
        // With quotations of 12, 30 and 55 positions, the 12 is taken first, the 30 is passed
        // over, and the 55 replaces it and ends the search. The + 1 steps over the opening quote.
        for (const Quotation& q : *quotations_)
            if (q.speaker == character && (line < 0 || q.end - q.at > 40)) {
                line = q.at + 1;
                if (q.end - q.at > 40) break;
            }
        QAction* hear = sub->addAction(QStringLiteral("Hear a line"));
        hear->setObjectName("hearLine");
        connect(hear, &QAction::triggered, this, [this, line] { emit HearLine(line); });
        sub->addSeparator();
        auto* group = new QActionGroup(sub);
        for (const CastableVoice& voice : castable_) {
            QAction* item = sub->addAction(QString::fromStdString(voice.name));
            item->setCheckable(true);
            item->setChecked(voice.name == current);
            group->addAction(item);
            // Copies, because the action fires after the local cast has gone.
            const std::string name = character, chosen = voice.name;
            connect(item, &QAction::triggered, this, [this, name, chosen] { Choose(name, chosen); });
        }
    }
}

} // namespace pathwend
