#pragma once
// The main window: the book view on the left; on the right Read, Stop, the two bookmark buttons,
// the links panel, Font Size + and Close. The window holds the reading state and drives read
// passes, handling events at the pass's pumping points.
#include <QColor>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/VoiceMenu.h"
#include "reading/ReadLoop.h"
#include "resources/PathwendConst.h"
#include "speech/SpeechLib_TLB.h"

class QFrame;
class QLabel;
class QPushButton;

namespace pathwend {

class FollowAlong;
class TRichEdit;

// What the window takes from its surroundings. The defaults are the program's own.
struct PathwendOptions {
    // The settings file; empty: the program's own (ProgramSettingsPath).
    std::string settingsPath;
    // The book, looked up in the working directory when relative; empty: the shipped book where
    // LocateBook finds it.
    std::string bookPath;
    // The speech engine SpVoice1 connects to.
    std::function<std::shared_ptr<SpeechEngine>()> engineSource = RunningOrNewEspeakEngine;
    // The engine that reads on when the speech service is unavailable (asked of the listener);
    // empty: the error stands.
    std::function<std::shared_ptr<SpeechEngine>(const std::string& cause)> engineFallback;
    // The seed of the window colour; empty: the time of day in milliseconds.
    std::function<uint32_t()> randomSeed;
    // Sets the view's font for Font Size +; empty: the view's default character format.
    std::function<void(TRichEdit& view, const QString& family, double points)> setViewFont;
    // The voices the context menu offers and how a chosen voice is checked; empty: espeak-ng's.
    VoiceCatalog voices;
};

// The window colour of a seed: three draws from a generator seeded with it, each uniform over
// 0..254, taken as blue, green and red in that order.
QColor RandomWindowColour(uint32_t seed);
// The view's next font size for Font Size +: 16, 24, 36 or 48 points by the current size.
double NextFontSize(double points);

class TfPathwendMain : public QWidget, private ReadLoopHost {
    Q_OBJECT
  public:
    // Creates the components and connects SpVoice1, then initialises the window (InitForm).
    // Throws when there is no speech engine: the program cannot run without one. An error while
    // initialising is shown in the error box and the window is still usable.
    explicit TfPathwendMain(PathwendOptions options = {}, QWidget* parent = nullptr);
    // Saves the window's position; a failed write is shown in the error box.
    ~TfPathwendMain() override;

    // Components, in the order of the window's layout.
    TSpVoice SpVoice1;
    TRichEdit* riched = nullptr;
    QPushButton* btnRead = nullptr;
    QPushButton* btnSetBookmark = nullptr;
    QPushButton* btnGoToBookmark = nullptr;
    QPushButton* btnStop = nullptr;
    QPushButton* btnIncreaseFont = nullptr;
    QFrame* pnlSpeaking = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* lblemail = nullptr;
    QLabel* lbl4Novels = nullptr;
    QPushButton* btnClose = nullptr;
    QLabel* lblTolliverLink = nullptr;
    QLabel* lblFenmarrowReader = nullptr;
    QLabel* lblBrindlewickLink = nullptr;
    QLabel* lblAllSoftware = nullptr;
    QLabel* lblQuillaby = nullptr;
    QLabel* lblDrumlow = nullptr;
    QLabel* lblCragmoor = nullptr;
    QLabel* lblOsterfell = nullptr;
    // The marks of the sentence and the word being spoken, on riched.
    FollowAlong* followAlong = nullptr;

    // FStopReading, FLastVoice and FLastChapter.
    ReadingState& Reading() { return reading_; }
    const std::string& SettingsPath() const { return settingsPath_; }
    // Whether a read pass is running (it runs on at the end of the text until Stop).
    bool IsReading() const { return passes_ > 0; }
    // The listener's voice, speed and volume, and the context menu and keys that change them.
    VoiceMenu& Voice() { return *voiceMenu_; }
    // Next and Previous of the media keys: the caret goes to the start of the next or previous
    // paragraph. During a pass the move waits for the pass's next pumping point; the pass then
    // leaves its paragraph after the sentence being spoken and reads on from there.
    void GoToNextParagraph();
    void GoToPreviousParagraph();

    // Click handlers. Errors leave them and are shown in the error box.
    // Runs one read pass and returns when it ends; a nested call runs a nested pass.
    void btnReadClick();
    void btnStopClick();
    void btnSetBookmarkClick();
    void btnGoToBookmarkClick();
    void btnIncreaseFontClick();

  signals:
    // A pass started or ended, or a sentence was spoken (the chapter may have changed).
    void ReadingChanged();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void CreateComponents();
    void FormCreate();
    void InitForm();
    void FormDestroy();
    void LoadMetrics();
    void SaveMetrics();
    void SpVoice1Waiting();
    // Runs a handler, showing an error it raises in the error box.
    void Guarded(const std::function<void()>& handler);
    // Runs a button's handler now, or at the next pumping point when a sentence is being spoken.
    void Click(std::function<void()> handler);
    void RunPendingClicks();

    // ReadLoopHost: how a pass running in this window pumps, polls and speaks.
    void ProcessMessages(bool atEndOfText) override;
    bool KeepPollingAtEndOfText() override;
    void Speak(const std::string& sapiXml, const SentenceContext& context) override;
    void ParagraphStarted(const std::string& paragraph) override;
    bool LeaveParagraph() override;
    // Moves the caret by paragraphs: forward when steps > 0, back when < 0.
    void MoveByParagraphs(int steps);

    PathwendOptions options_;
    std::string settingsPath_;
    ReadingState reading_;
    bool speaking_ = false;                            // inside SpVoice1.Speak
    const SentenceOrigin* speakingOrigin_ = nullptr;   // where the sentence being spoken came from
    std::vector<std::function<void()>> pendingClicks_; // clicked while a sentence was spoken
    bool closing_ = false;                             // the window has been closed: running passes end
    bool clicksCutSentence_ = false;                   // clicks cut a sentence on a stalled output short
    int passes_ = 0;                                   // read passes running, nested ones included
    int pendingParagraphMove_ = 0;                     // Next (+1) and Previous (-1) pressed during a pass
    bool leaveParagraph_ = false;                      // ... and moved the caret at a pumping point
    VoiceMenu* voiceMenu_ = nullptr;                   // owned by the window
};

} // namespace pathwend
