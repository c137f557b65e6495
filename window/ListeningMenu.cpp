/*
 * Gives the window shortcuts for moving through the book and fills each context menu with those
 * moves, a sleep timer and the pause lengths. The window carries out the moves and the stops, and
 * VoiceMenu takes the pauses; the timer and its chosen minutes are kept here. The timer and the
 * stop at a chapter's end exclude each other, because setting either goes through
 * StopAfterMinutes(). The submenus are built anew for each menu, so their check marks show the
 * state at that moment.
 */
#include "window/ListeningMenu.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <algorithm>

#include "window/PathwendMain.h"
#include "window/VoiceMenu.h"

namespace pathwend {

ListeningMenu::ListeningMenu(TfPathwendMain& window, VoiceMenu& voiceMenu)
    : QObject(&window), window_(window), voiceMenu_(voiceMenu) {
    // The actions are added to the window itself, so the shortcuts work before any menu has been
    // opened. AddTo() then puts these same objects into every menu.
    const auto action = [&](const char* text, QKeySequence keys, auto handler) {
        auto* a = new QAction(QString::fromUtf8(text), &window);
        a->setShortcut(keys);
        a->setShortcutContext(Qt::WindowShortcut);
        a->setStatusTip(a->text() + QStringLiteral(" (") + keys.toString(QKeySequence::NativeText) +
                        QStringLiteral(")"));
        connect(a, &QAction::triggered, this, handler);
        window.addAction(a);
        return a;
    };
    back_ = action("Sentence back", QKeySequence(Qt::ALT | Qt::Key_Left),
                   [this] { window_.MoveBySentences(-1); });
    forward_ = action("Sentence forward", QKeySequence(Qt::ALT | Qt::Key_Right),
                      [this] { window_.MoveBySentences(1); });
    nextChapter_ =
        action("Next chapter", QKeySequence(Qt::CTRL | Qt::Key_PageDown), [this] { NextChapter(); });
    previousChapter_ =
        action("Previous chapter", QKeySequence(Qt::CTRL | Qt::Key_PageUp), [this] { PreviousChapter(); });

    sleep_.setSingleShot(true);
    sleep_.setTimerType(Qt::PreciseTimer); // a coarse timer may be late by minutes
    connect(&sleep_, &QTimer::timeout, this, [this] {
        sleepMinutes_ = 0;
        window_.StopAfterSentence();
    });
    connect(&voiceMenu, &VoiceMenu::ContextMenuOpening, this, [this](QMenu* menu) { AddTo(*menu); });
}

void ListeningMenu::NextChapter() {
    const auto& chapters = window_.Chapters();
    const int next = ChapterAfter(chapters, window_.ChapterMoveFrom());
    // A negative index means there is no later chapter; it has to be caught before the cast to
    // size_t, which would make it a huge index.
    if (next < 0) return window_.ShowStatus(QStringLiteral("At the last chapter."));
    GoToChapter(chapters[static_cast<size_t>(next)]);
}

void ListeningMenu::GoToChapter(const ChapterPlace& chapter) {
    window_.GoTo(chapter.start);
    window_.ShowStatus(QString::fromStdString(chapter.name));
}

// Like a player's Previous: back to the start of this chapter, or from there (or from a chapter
// entered a moment ago, or from where a press before this one went) to the one before.
void ListeningMenu::PreviousChapter() {
    const auto& chapters = window_.Chapters();
    const int before = ChapterBefore(chapters, window_.ChapterMoveFrom());
    if (before < 0) return window_.ShowStatus(QStringLiteral("At the first chapter."));
    GoToChapter(chapters[static_cast<size_t>(before)]);
}

void ListeningMenu::StopAfterMinutes(int minutes) {
    // Cleared for every value of minutes, so a timer replaces a stop at the chapter's end and 0
    // turns both off.
    window_.StopAtChapterEnd(false);
    sleepMinutes_ = minutes;
    // Starting a running timer restarts it: choosing 30 minutes with 10 left gives the full 30.
    if (minutes > 0)
        sleep_.start(std::chrono::minutes(minutes));
    else
        sleep_.stop();
}

void ListeningMenu::StopAtChapterEnd() {
    // Has to come first: StopAfterMinutes() clears the very flag that the next line sets.
    StopAfterMinutes(0);
    window_.StopAtChapterEnd(true);
}

void ListeningMenu::TimerOff() {
    StopAfterMinutes(0);
}

int ListeningMenu::MinutesLeft() const {
    if (!sleep_.isActive()) return 0;
    // Adding half a minute rounds to the nearest: 90000 ms gives 2 and 89999 ms gives 1. At 20000
    // ms the division gives 0, which max lifts to 1, so a running timer never reads as off.
    return std::max(1, static_cast<int>((sleep_.remainingTime() + 30000) / 60000));
}

// The submenus and the items made here belong to menu and go with it, while the four shortcut
// actions belong to the window and survive it.
void ListeningMenu::AddTo(QMenu& menu) {
    menu.addAction(back_);
    menu.addAction(forward_);

    QMenu* chapters = menu.addMenu(QStringLiteral("Chapters"));
    chapters->setObjectName("chaptersMenu");
    chapters->setAccessibleName(QStringLiteral("Chapters"));
    chapters->addAction(nextChapter_);
    chapters->addAction(previousChapter_);
    chapters->addSeparator();
    auto* chapterGroup = new QActionGroup(chapters);
    // A chapter number, compared with place.chapter below, not an index into the list.
    const int32_t current = ChapterAt(window_.Chapters(), window_.ListeningPosition());
    for (const ChapterPlace& place : window_.Chapters()) {
        QAction* a = chapters->addAction(QString::fromStdString(place.name));
        a->setCheckable(true);
        a->setChecked(place.chapter == current);
        chapterGroup->addAction(a);
        // The place is captured by value, so the handler does not depend on the window's list
        // staying as it was when the menu was built.
        connect(a, &QAction::triggered, this, [this, place] { GoToChapter(place); });
    }

    QMenu* sleep = menu.addMenu(QStringLiteral("Stop after"));
    sleep->setObjectName("stopAfterMenu");
    sleep->setAccessibleName(QStringLiteral("Stop after"));
    auto* sleepGroup = new QActionGroup(sleep);
    const auto item = [&](const QString& text, bool checked, auto handler) {
        QAction* a = sleep->addAction(text);
        a->setCheckable(true);
        a->setChecked(checked);
        sleepGroup->addAction(a);
        connect(a, &QAction::triggered, this, handler);
    };
    item(QStringLiteral("End of this chapter"), window_.StopsAtChapterEnd(), [this] { StopAtChapterEnd(); });
    for (int minutes : {15, 30, 60}) {
        QString text = QStringLiteral("%1 minutes").arg(minutes);
        const bool running = sleep_.isActive() && sleepMinutes_ == minutes;
        // Thirty minutes chosen ten and a half minutes ago reads "30 minutes (20 min left)".
        if (running) text += QStringLiteral(" (%1 min left)").arg(MinutesLeft());
        item(text, running, [this, minutes] { StopAfterMinutes(minutes); });
    }
    item(QStringLiteral("Off"), !sleep_.isActive() && !window_.StopsAtChapterEnd(), [this] { TimerOff(); });

    QMenu* pauses = menu.addMenu(QStringLiteral("Pauses"));
    pauses->setObjectName("pausesMenu");
    pauses->setAccessibleName(QStringLiteral("Pauses"));
    const VoiceSettings& settings = voiceMenu_.Settings();
    const auto choices = [&](const QString& what, int current, std::initializer_list<int> lengths, auto set) {
        pauses->addSection(what);
        // Each setting has its own group: in a shared one, choosing a sentence pause would uncheck
        // the paragraph pause.
        auto* group = new QActionGroup(pauses);
        const char* names[] = {"Short", "Normal", "Long"};
        size_t n = 0;
        // The lengths are matched to the names by order, so they must run from short to long and
        // be no more than three. 250 becomes "Short (0.25 s)". A saved length that is none of them
        // leaves all unchecked.
        for (int ms : lengths) {
            QAction* a = pauses->addAction(
                QStringLiteral("%1 (%2 s)").arg(QLatin1String(names[n++])).arg(ms / 1000.0));
            a->setCheckable(true);
            a->setChecked(ms == current);
            group->addAction(a);
            connect(a, &QAction::triggered, this, [this, set, ms] { (voiceMenu_.*set)(ms); });
        }
    };
    choices(QStringLiteral("Between sentences"), settings.sentencePause, {250, DefaultSentencePause, 700},
            &VoiceMenu::SetSentencePause);
    choices(QStringLiteral("After a paragraph"), settings.paragraphPause, {500, DefaultParagraphPause, 1400},
            &VoiceMenu::SetParagraphPause);
    menu.addSeparator();
}

} // namespace pathwend
