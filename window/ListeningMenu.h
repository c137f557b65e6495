#pragma once
// The listener's moves through the book and the sleep timer: the book view's context menu gains
// "Sentence back" (Alt+Left), "Sentence forward" (Alt+Right), "Next chapter" (Ctrl+PageDown),
// "Previous chapter" (Ctrl+PageUp), a "Chapters" list, "Stop after" (the end of this chapter,
// 15, 30 or 60 minutes, off) and "Pauses" (between sentences and after a paragraph, each short,
// normal or long; saved in the settings file). The timer is not saved.
#include <QObject>
#include <QTimer>

#include "reading/BookPlaces.h"

class QAction;
class QMenu;

namespace pathwend {

class TfPathwendMain;
class VoiceMenu;

class ListeningMenu : public QObject {
    Q_OBJECT
  public:
    // Adds the shortcuts to window and the items to the context menu voiceMenu makes, before its own.
    ListeningMenu(TfPathwendMain& window, VoiceMenu& voiceMenu);

    void NextChapter();
    void PreviousChapter();
    // The pass stops at the end of the sentence being heard once minutes have passed; 0: off.
    void StopAfterMinutes(int minutes);
    // The pass stops before the next chapter's heading.
    void StopAtChapterEnd();
    void TimerOff();

    // Adds the items to a context menu; the menu may be shown and deleted later.
    void AddTo(QMenu& menu);
    QAction* SentenceBackAction() const { return back_; }
    QAction* SentenceForwardAction() const { return forward_; }
    QAction* NextChapterAction() const { return nextChapter_; }
    QAction* PreviousChapterAction() const { return previousChapter_; }
    // Minutes the timer still runs, rounded (at least 1); 0 when it does not run.
    int MinutesLeft() const;

  private:
    // Goes to the chapter's heading and names it on the status line.
    void GoToChapter(const ChapterPlace& chapter);

    TfPathwendMain& window_;
    VoiceMenu& voiceMenu_;
    QTimer sleep_;
    int sleepMinutes_ = 0;
    QAction* back_ = nullptr;
    QAction* forward_ = nullptr;
    QAction* nextChapter_ = nullptr;
    QAction* previousChapter_ = nullptr;
};

} // namespace pathwend
