/*
 * Fills the book view's context menu with voice and speed items and carries out what they choose.
 * Two factories build the catalog of functions that the menu works through, one over the linked
 * engines and one over the speech service; the menu tests which optional functions are set instead
 * of asking which engine it has. The settings are loaded from the file once, at the first need. A
 * control then changes the copy in memory only after any write it needs has succeeded, and
 * announces the result with Changed, so file, memory and status line agree.
 */
#include "window/VoiceMenu.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QTextEdit>
#include <algorithm>
#include <exception>

#include "platform/ProfileFile.h"
#include "platform/widgets/ErrorBox.h"
#include "speech/SpeechService.h"
#include "speech/Voices.h"
#include "window/NaturalVoicesDialog.h"

#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace pathwend {

namespace {

// Qt's menus are windows of their own and take the application's highlight, light blue under
// white text: the window's highlight, which reads well, goes to the menu and each of its submenus.
void UseHighlightOf(const QWidget& window, QMenu& menu) {
    // Call this once the menu has its items: it walks the actions present now, so a submenu added
    // later would keep the application's highlight.
    QPalette palette = menu.palette();
    for (const QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText}) {
        const QColor colour = window.palette().color(QPalette::Active, role);
        // The window's active colour goes into both groups, so the highlighted item looks the same
        // whether or not the menu counts as the active window.
        palette.setColor(QPalette::Active, role, colour);
        palette.setColor(QPalette::Inactive, role, colour);
    }
    menu.setPalette(palette);
    for (QAction* action : menu.actions())
        if (action->menu()) UseHighlightOf(window, *action->menu());
}

// Passes over separators and items that are hidden or disabled; a menu with no other item is left
// without a selection.
void SelectFirstItem(QMenu& menu) {
    for (QAction* action : menu.actions())
        if (action->isVisible() && action->isEnabled() && !action->isSeparator())
            return menu.setActiveAction(action);
}

QString RateSaid(int rate) {
    const char* end = rate >= MaxRate       ? ", the fastest"
                      : rate <= MinRate     ? ", the slowest"
                      : rate == DefaultRate ? ", normal"
                                            : "";
    return QStringLiteral("Speed %1 words per minute%2.").arg(rate).arg(QLatin1String(end));
}

} // namespace

VoiceCatalog LibraryVoiceCatalog() {
    // Listed once: the menus and their labels ask often, the voices change only when one is
    // downloaded (forget).
    struct Listed {
        std::mutex mutex;
        std::optional<std::vector<VoiceEntry>> voices;
    };
    // Static, so catalogs made by separate calls share one list, and the lambdas can use it
    // without capturing it, however long they are kept.
    static Listed listed;
    const auto voices = [] {
        // The lock is held during the listing, so a second caller waits for the result instead of
        // listing again. If the listing throws, the optional stays empty and the next call tries
        // again.
        std::lock_guard lock(listed.mutex);
        if (!listed.voices) listed.voices = SpeakingVoices(true);
        // A copy, because a forget on another thread may clear the shared list while the caller
        // still goes through its own.
        return *listed.voices;
    };
    VoiceCatalog catalog{[voices] {
                             std::vector<std::string> names;
                             for (const VoiceEntry& voice : voices())
                                 names.push_back(voice.name);
                             return names;
                         },
                         CheckVoice};
    catalog.label = [voices](const std::string& name) {
        for (const VoiceEntry& voice : voices())
            if (voice.name == name) return voice.label;
        // A name that is not in the list, such as one kept in the settings file, is shown as it
        // stands.
        return name;
    };
    catalog.defaults = NaturalVoiceSettings;
    catalog.castable = CastableVoices;
    catalog.warmUp = [](const std::string& name) { WarmUpVoice(name); };
    catalog.shops = [] {
        std::vector<const VoiceShop*> shops;
        for (const EngineRow& row : EngineTable())
            if (row.shop) shops.push_back(row.shop);
        return shops;
    };
    // Empties only the list kept here. VoiceMenu holds a copy of the names, which GetNaturalVoices
    // marks as stale at the same time.
    catalog.forget = [] {
        std::lock_guard lock(listed.mutex);
        listed.voices.reset();
    };
    return catalog;
}

VoiceCatalog SpeechServiceVoiceCatalog() {
    // Asked once, on a thread of its own that the window never waits for, when the voices are
    // first wanted (Prepare, once the window shows, or a menu).
    struct Answer {
        std::vector<std::string> names;
        std::string defaultModule;
    };
    // Owned jointly by the catalog's lambdas and the thread, so the detached thread can still
    // deliver its answer after the catalog is gone. The promise must stay declared before the
    // future, which is initialised from it.
    struct Question {
        std::once_flag asked;
        std::promise<Answer> answer;
        std::shared_future<Answer> voices = answer.get_future().share();
    };
    auto question = std::make_shared<Question>();
    const auto ask = [question] {
        // However often the menus ask, one thread is started. Should starting it throw, the flag
        // stays unset and the next call tries again.
        std::call_once(question->asked, [question] {
            std::thread([question] {
                Answer found;
                // The language test looks at the first two letters and folds their case: 'E'
                // (0x45) | 0x20 is 'e' (0x65), so "en", "EN" and "en-GB" pass, while "e" is too
                // short and "fr" fails.
                try {
                    // English voices; the espeak-ng module also lists every voice with each of its
                    // variants ("English (America)+Alex"), which would make the menu hundreds long.
                    for (const SpeechServiceVoice& voice : ListSpeechServiceVoices(&found.defaultModule))
                        if (voice.language.size() >= 2 && (voice.language[0] | 0x20) == 'e' &&
                            (voice.language[1] | 0x20) == 'n' && voice.name.find('+') == std::string::npos)
                            found.names.push_back(voice.module + "/" + voice.name);
                } catch (const std::exception&) {
                    // no service: the menu lists no voices, and reading reports why
                }
                // Reached after a caught exception too, so the future becomes ready even without a
                // service, with whatever was found until then.
                question->answer.set_value(std::move(found));
            }).detach();
        });
    };
    // The answer when it has come; never waits, and a check alone does not ask.
    const auto ready = [question]() -> const Answer* {
        // A wait of zero seconds only polls. The pointer returned stays valid while question
        // lives, and the answer does not change once it is set, so the window's thread reads it
        // without a lock.
        if (question->voices.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return nullptr;
        return &question->voices.get();
    };
    // The values follow the order of VoiceCatalog's fields: englishVoices, check, ownVoice,
    // prepare. The rest stay empty, so the menus show plain names, offer no downloads and warm
    // nothing up.
    return {[ask, ready] {
                // The first call usually finds no answer yet and returns an empty list, which
                // EnglishVoices takes as a reason to ask again at the next menu.
                ask();
                const Answer* answer = ready();
                return answer ? answer->names : std::vector<std::string>();
            },
            [ready](std::string_view name) -> VoiceCheck {
                const Answer* answer = ready();
                // Until the service answers, and for a voice of the built-in engine (no module
                // named), the name stands as written: the service then speaks in its own voice.
                if (!answer || name.find('/') == std::string_view::npos) return {std::string(name), {}};
                if (std::find(answer->names.begin(), answer->names.end(), name) != answer->names.end())
                    return {std::string(name), {}};
                // The empty name is what marks a refusal; ChooseNarrator and ChooseDialogue test
                // it and show the problem text.
                return {{}, "not found"};
            },
            [ask, ready] {
                ask();
                const Answer* answer = ready();
                return answer && !answer->defaultModule.empty()
                           ? "The service's default (" + answer->defaultModule + ")"
                           : std::string("The service's default");
            },
            ask};
}

VoiceMenu::VoiceMenu(QWidget& window, QTextEdit& view, std::string settingsPath, VoiceCatalog catalog,
                     bool readSettingsLater)
    : QObject(&window), window_(window), settingsPath_(std::move(settingsPath)),
      catalog_(std::move(catalog)) {
    if (!readSettingsLater) ReadSettings();

    const auto action = [&](const char* text, QKeySequence keys, void (VoiceMenu::*handler)()) {
        auto* a = new QAction(QString::fromUtf8(text), &window);
        a->setShortcut(keys);
        a->setShortcutContext(Qt::WindowShortcut);
        connect(a, &QAction::triggered, this, handler);
        // Adding the action to the window makes its shortcut work while no menu is open. AddTo
        // puts the same three actions into each menu.
        window.addAction(a);
        return a;
    };
    faster_ = action("Faster", QKeySequence(Qt::CTRL | Qt::Key_Up), &VoiceMenu::Faster);
    slower_ = action("Slower", QKeySequence(Qt::CTRL | Qt::Key_Down), &VoiceMenu::Slower);
    normal_ = action("Normal speed", QKeySequence(Qt::CTRL | Qt::Key_0), &VoiceMenu::NormalSpeed);

    // With this policy the view emits customContextMenuRequested instead of showing its standard
    // menu, which is built and extended here.
    view.setContextMenuPolicy(Qt::CustomContextMenu);
    connect(&view, &QWidget::customContextMenuRequested, this, [this, &view](const QPoint& pos) {
        QMenu* menu = view.createStandardContextMenu();
        menu->setObjectName("voiceContextMenu");
        // The caller owns the standard menu, and popup() returns while it is still open, so the
        // menu has to delete itself when it closes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->addSeparator();
        emit ContextMenuOpening(menu);
        AddTo(*menu);
        UseHighlightOf(window_, *menu);
        // Not exec(): a pass goes on reading while the menu is open.
        menu->popup(view.viewport()->mapToGlobal(pos));
        SelectFirstItem(*menu);
    });
}

void VoiceMenu::AddTo(QMenu& menu) {
    const auto voiceList = [&](const char* title, const char* name, const std::string& current,
                               bool sameAsNarrator, void (VoiceMenu::*choose)(const std::string&)) {
        QMenu* sub = menu.addMenu(QString::fromUtf8(title));
        sub->setObjectName(name);
        // Makes the items exclusive, so one at most is checked; as a child of the submenu it is
        // deleted with it.
        auto* group = new QActionGroup(sub);
        const auto item = [&](const QString& text, const std::string& voice, bool checked) {
            QAction* a = sub->addAction(text);
            a->setCheckable(true);
            a->setChecked(checked);
            group->addAction(a);
            // The voice and the handler are captured by value, because the item is triggered long
            // after AddTo has returned.
            connect(a, &QAction::triggered, this, [this, choose, voice] { (this->*choose)(voice); });
        };
        if (sameAsNarrator) {
            item(QStringLiteral("Same as narrator"), {}, current.empty());
            sub->addSeparator();
        } else if (catalog_.ownVoice) {
            // Choosing this item stores the default narrator's name. When a stored name has no
            // module, heard below turns it into an empty string, and this item is the one checked.
            item(QString::fromStdString(catalog_.ownVoice()), std::string(DefaultNarratorVoice),
                 current.empty());
            sub->addSeparator();
        }
        // A copy, so that adding the current voice below does not change the list kept for later
        // menus.
        std::vector<std::string> voices = EnglishVoices();
        if (!current.empty() && std::find(voices.begin(), voices.end(), current) == voices.end())
            voices.push_back(current); // chosen in the settings file: an MBROLA voice, say
        std::vector<QString> labels;
        for (const std::string& voice : voices)
            labels.push_back(Label(voice));
        for (size_t i = 0; i < voices.size(); ++i) {
            // The count includes the label itself, so more than 1 means another voice shares it.
            // Two voices "x/Anna" and "y/Anna" both labelled "Anna" show as "Anna (x/Anna)" and
            // "Anna (y/Anna)".
            const bool alike = std::count(labels.begin(), labels.end(), labels[i]) > 1;
            item(alike ? QStringLiteral("%1 (%2)").arg(labels[i], QString::fromStdString(voices[i]))
                       : labels[i],
                 voices[i], voices[i] == current);
        }
    };
    // The speech service speaks a name without a module (a voice of the built-in engine) in its
    // own voice, the narrator's for dialogue: the menus check what is heard, never a name the
    // service does not have.
    const auto heard = [this](const std::string& name) {
        return catalog_.ownVoice && name.find('/') == std::string::npos ? std::string() : name;
    };
    voiceList("Voice", "voiceMenu", heard(ReadSettings().narrator), false, &VoiceMenu::ChooseNarrator);
    // settings_ can be read directly here, because the line above has already loaded it.
    voiceList("Dialogue voice", "dialogueVoiceMenu", heard(settings_.dialogue), true,
              &VoiceMenu::ChooseDialogue);
    std::vector<const VoiceShop*> shops;
    try {
        if (catalog_.shops) shops = catalog_.shops();
    } catch (const std::exception&) {
        // no engines to ask: nothing to download either, and reading says why
    }
    if (!shops.empty()) {
        QAction* get = menu.addAction(QStringLiteral("Get natural voices…"));
        get->setObjectName("getNaturalVoices");
        connect(get, &QAction::triggered, this, &VoiceMenu::GetNaturalVoices);
    }
    // The menu does not take ownership of these actions: they belong to the window and survive the
    // menu's deletion.
    menu.addAction(faster_);
    menu.addAction(slower_);
    menu.addAction(normal_);
}

const VoiceSettings& VoiceMenu::ReadSettings() const {
    // The flag is set before the loading, so a call that arrives while the error box below is open
    // gets the settings as they stand, without a second load or a second box. A failed load is not
    // repeated either.
    if (std::exchange(settingsRead_, true)) return settings_;
    std::string message;
    try {
        settings_ = LoadVoiceSettings(settingsPath_, catalog_.check, message,
                                      catalog_.defaults ? catalog_.defaults() : VoiceSettings{});
    } catch (const std::exception& error) {
        message = error.what();
    }
    // A message can come from a load that succeeded with a remark on a voice, or from an
    // exception, after which settings_ keeps the values it had.
    if (!message.empty()) ShowProblem(message);
    return settings_;
}

QString VoiceMenu::Label(const std::string& voice) const {
    return QString::fromStdString(catalog_.label ? catalog_.label(voice) : voice);
}

void VoiceMenu::Prepare() {
    // Must come first: the warm-up below needs the names from the file, which the constructor may
    // have left unread.
    ReadSettings();
    if (catalog_.prepare) catalog_.prepare();
    if (catalog_.warmUp) {
        catalog_.warmUp(settings_.narrator);
        catalog_.warmUp(settings_.dialogue);
    }
}

const std::vector<std::string>& VoiceMenu::EnglishVoices() {
    if (!voicesListed_) {
        try {
            if (catalog_.englishVoices) englishVoices_ = catalog_.englishVoices();
            // None yet: the speech service may still be answering; asked again at the next menu.
            voicesListed_ = !englishVoices_.empty();
        } catch (const std::exception& error) {
            // Also counts as listed after a failure. AddTo asks for the list twice per menu, and
            // each time would otherwise show the error box again.
            voicesListed_ = true;
            ShowProblem(error.what());
        }
    }
    return englishVoices_;
}

// The last step is cut short at the limit: 10 below MaxRate, it adds 10 instead of 25. At the
// limit nothing is written, but Changed is still emitted, so the listener hears that this is the
// fastest.
void VoiceMenu::Faster() {
    SetRate(std::min(ReadSettings().rate + RateStep, MaxRate));
}

void VoiceMenu::Slower() {
    SetRate(std::max(ReadSettings().rate - RateStep, MinRate));
}

void VoiceMenu::NormalSpeed() {
    SetRate(DefaultRate);
}

void VoiceMenu::SetRate(int rate) {
    // Reading the settings here also guards the assignment below: a first load that came later
    // would overwrite the new rate. An unchanged rate skips the write.
    if (rate != ReadSettings().rate && !Save(RateKey, std::to_string(rate))) return;
    settings_.rate = rate;
    emit Changed(RateSaid(rate));
}

void VoiceMenu::SetSentencePause(int ms) {
    if (ms != ReadSettings().sentencePause && !Save(SentencePauseKey, std::to_string(ms))) return;
    settings_.sentencePause = ms;
    // Milliseconds are shown as seconds with two decimals: 350 gives "0.35", 1250 gives "1.25".
    emit Changed(QStringLiteral("Pause between sentences: %1 seconds.").arg(ms / 1000.0, 0, 'f', 2));
}

void VoiceMenu::SetParagraphPause(int ms) {
    if (ms != ReadSettings().paragraphPause && !Save(ParagraphPauseKey, std::to_string(ms))) return;
    settings_.paragraphPause = ms;
    emit Changed(QStringLiteral("Pause after a paragraph: %1 seconds.").arg(ms / 1000.0, 0, 'f', 2));
}

void VoiceMenu::ChooseNarrator(const std::string& name) {
    // Loads the settings before one of them is changed, since a later first load would replace the
    // whole structure, the new choice included.
    ReadSettings();
    VoiceCheck found = catalog_.check(name);
    if (found.name.empty()) return ShowProblem("The voice " + name + ": " + found.problem);
    // Saves the name the checker returned, which need not be spelled as the one passed in. If the
    // write fails, the old voice stays in use.
    if (!Save(NarratorKey, found.name)) return;
    settings_.narrator = found.name;
    emit Changed(QStringLiteral("Voice: %1.").arg(Label(found.name)));
    if (catalog_.warmUp) catalog_.warmUp(settings_.narrator);
}

void VoiceMenu::ChooseDialogue(const std::string& name) {
    ReadSettings();
    std::string voice;
    // An empty name skips the check and is saved as an empty value, which stands for the
    // narrator's voice.
    if (!name.empty()) {
        VoiceCheck found = catalog_.check(name);
        if (found.name.empty()) return ShowProblem("The voice " + name + ": " + found.problem);
        voice = found.name;
    }
    if (!Save(DialogueKey, voice)) return;
    settings_.dialogue = voice;
    emit Changed(voice.empty() ? QStringLiteral("Dialogue voice: same as narrator.")
                               : QStringLiteral("Dialogue voice: %1.").arg(Label(voice)));
    if (catalog_.warmUp) catalog_.warmUp(settings_.dialogue);
}

void VoiceMenu::GetNaturalVoices() {
    auto* dialog = new NaturalVoicesDialog(&window_, catalog_.shops ? catalog_.shops()
                                                                    : std::vector<const VoiceShop*>());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &NaturalVoicesDialog::VoiceInstalled, this, [this] {
        // Both lists must go: with the catalog's kept, the next menu would fetch the old names
        // again; with the menu's flag kept, it would not ask at all.
        if (catalog_.forget) catalog_.forget();
        voicesListed_ = false;
    });
    // open() returns at once, so the dialog lives on after this method and deletes itself when
    // closed.
    dialog->open();
}

// Turns an exception from the write into an error box and false, which tells the callers to leave
// settings_ alone and emit nothing.
bool VoiceMenu::Save(std::string_view key, const std::string& value) {
    try {
        TIniFile(settingsPath_).WriteString(VoiceSection, key, value);
        return true;
    } catch (const std::exception& error) {
        ShowProblem(error.what());
        return false;
    }
}

// Const because ReadSettings, which is const too, reports its problems through it.
void VoiceMenu::ShowProblem(const std::string& message) const {
    ShowErrorBox(&window_, QString::fromUtf8(message));
}

} // namespace pathwend
