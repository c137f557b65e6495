#pragma once
// The main window: the book view on the left; on the right Read, Stop, the two bookmark buttons,
// the links panel, Font Size + and Close. The window holds the reading state and drives read
// passes, handling events at the pass's pumping points.
#include <QColor>
#include <QElapsedTimer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/widgets/TStatusLabel.h"
#include "reading/BookPlaces.h"
#include "reading/ReadLoop.h"
#include "resources/PathwendConst.h"
#include "speech/SpeechLib_TLB.h"
#include "window/VoiceMenu.h"

class QFrame;
class QLabel;
class QPushButton;
class QTimer;

namespace pathwend {

class FollowAlong;
class CastMenu;
class ListeningMenu;
class TRichEdit;

// What the window takes from its surroundings. The defaults are the program's own.
struct PathwendOptions {
    // The settings file; empty: the program's own (ProgramSettingsPath).
    std::string settingsPath;
    // The book, looked up in the working directory when relative; empty: the shipped book where
    // LocateBook finds it.
    std::string bookPath;
    // The speech engine SpVoice1 connects to.
    std::function<std::shared_ptr<SpeechEngine>()> engineSource = RunningOrNewVoicePlayer;
    // The engine that reads on when the speech service is unavailable (asked of the listener);
    // empty: the error stands.
    std::function<std::shared_ptr<SpeechEngine>(const std::string& cause)> engineFallback;
    // The seed of the window colour; empty: the time of day in milliseconds.
    std::function<uint32_t()> randomSeed;
    // Sets the view's font for Font Size +; empty: the view's default character format.
    std::function<void(TRichEdit& view, const QString& family, double points)> setViewFont;
    // The voices the context menu offers and how a chosen voice is checked; empty: those of the
    // engines linked as libraries.
    VoiceCatalog voices;
    // The voice connects when the caller says so (SpVoice1.Connect, the program's start-up does
    // once the window shows) or at the first sentence, and its settings are read with
    // Voice().Prepare() or when first wanted; false: both while the window is created.
    bool connectVoiceAfterFirstPaint = false;
};

// The window colour of a seed: three draws from a generator seeded with it, each uniform over
// 0..254, taken as blue, green and red in that order.
QColor RandomWindowColour(uint32_t seed);
// The view's next font size for Font Size +: 16, 24, 36 or 48 points by the current size.
double NextFontSize(double points);
// What the status line shows of the sentence of text (Windows-1252) that starts at start: its
// words up to about SentenceOpeningLength characters, cut at a word's end ("..." marks the cut).
inline constexpr int SentenceOpeningLength = 60;
QString SentenceOpening(std::string_view text, int32_t start);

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
    // The status line: what the window has to say, such as the end of the book; hidden when empty.
    QFrame* pnlStatus = nullptr;
    TStatusLabel* lblStatus = nullptr;
    // The marks of the sentence and the word being spoken, on riched.
    FollowAlong* followAlong = nullptr;

    // FStopReading, FLastVoice and FLastChapter.
    ReadingState& Reading() { return reading_; }
    const std::string& SettingsPath() const { return settingsPath_; }
    // Whether a read pass is running and Stop has not been pressed (and its error is not being shown).
    bool IsReading() const { return passes_ > 0 && !reading_.FStopReading && !showingPassError_; }
    // The listener's voice, speed and volume, and the context menu and keys that change them.
    VoiceMenu& Voice() { return *voiceMenu_; }
    CastMenu& Cast() { return *castMenu_; }
    // The moves by sentences and chapters and the sleep timer, in the context menu and on keys.
    ListeningMenu& Listening() { return *listeningMenu_; }
    // Next and Previous of the media keys: the caret goes to the start of the next or previous
    // paragraph. During a pass the sentence being spoken is cut short, and at the pass's next
    // pumping point the move is made; the pass then leaves its paragraph and reads on from there.
    void GoToNextParagraph();
    void GoToPreviousParagraph();

    // Where the listener is: the start of the sentence being heard during a pass, else the caret.
    int32_t ListeningPosition() const;
    // The book's chapters, found in its text when it was loaded.
    const std::vector<ChapterPlace>& Chapters() const { return chapters_; }
    // Moves the caret to position and scrolls it into view. During a pass the sentence being
    // heard is cut short and the pass goes on from position.
    void GoTo(int32_t position);
    // A sentence back or forward (steps < 0 or > 0). During a pass the first step back repeats the
    // sentence being heard when more than two seconds of it were heard; presses that come before
    // the pass has moved add up. When no pass runs, the caret moves by sentences.
    void MoveBySentences(int steps);
    // Where a move by chapters counts from: during a pass, where a move pressed before the pass
    // moved goes to, or the start of the chapter being heard when it was entered no more than two
    // seconds ago (so that a step back goes on to the chapter before, as a step back by sentences
    // does); else ListeningPosition().
    int32_t ChapterMoveFrom() const;
    // The pass stops before the next chapter's heading (on: armed, off: disarmed).
    void StopAtChapterEnd(bool on);
    bool StopsAtChapterEnd() const { return stopAtChapterEnd_; }
    // The pass stops once the sentence being heard has ended.
    void StopAfterSentence();

    // Shows text on the status line, which assistive technology hears as a status bar; empty
    // hides it. Every action of the window says here what it did.
    void ShowStatus(const QString& text);
    // The name of the chapter that holds position; empty for a book without chapters.
    QString PlaceName(int32_t position) const;

    // Click handlers. Errors leave them and are shown in the error box.
    // Runs one read pass and returns when it ends; a nested call runs a nested pass.
    void btnReadClick();
    void btnStopClick();
    // The cast's "Hear a line": the sentence at `at` read as Read reads it, and then the caret and
    // the place to listen on as they were. Nothing while a pass reads.
    void HearLine(int32_t at);
    void btnSetBookmarkClick();
    void btnGoToBookmarkClick();
    void btnIncreaseFontClick();

  signals:
    // A pass started or ended, or a sentence was spoken (the chapter may have changed).
    void ReadingChanged();
    // A pass stopped before a chapter's heading as StopAtChapterEnd asked.
    void StoppedAtChapterEnd();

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
    // Runs a click (if any) that does not wait for the sentence being heard: the sentence is cut short.
    void CuttingClick(std::function<void()> handler);
    // Cuts the sentence being spoken short (once), noting whether its last word had been heard.
    void CutSentence();
    // A word of the sentence being spoken is heard (a span of the view's text).
    void WordHeard(TextSpan word);
    // The sentence's last word has been heard out: its start was heard, and since then as long
    // as a word of this sentence takes on average.
    bool LastWordHeard() const;
    // What a pass leaves behind: the caret after Stop, and the position stored for the next start.
    void PassEnded();
    // Scrolls position into view: its line in the upper third of the view when nearTop is set or
    // the line is not wholly in sight, else the view stays.
    void ShowPlace(int32_t position, bool nearTop);
    bool IsChapterStart(int32_t position) const;
    // The pass read the book to its end: the next Read starts at the top.
    void BookEnded();
    void LoadReadingPosition();
    void SaveReadingPosition(int32_t position);
    // During a pass: the place (a paragraph's start) is stored at once, or, when the last store was
    // less than a few seconds ago, once those seconds have passed.
    void StorePlaceSoon(int32_t position);
    void StorePendingPlace();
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
    bool WantsNextSentence() const override { return true; }
    // Moves the caret by paragraphs: forward when steps > 0, back when < 0.
    void MoveByParagraphs(int steps);

    PathwendOptions options_;
    std::string settingsPath_;
    ReadingState reading_;
    bool speaking_ = false;                            // inside SpVoice1.Speak
    const SentenceOrigin* speakingOrigin_ = nullptr;   // where the sentence being spoken came from
    std::vector<std::function<void()>> pendingClicks_; // clicked while a sentence was spoken
    bool closing_ = false;                             // the window has been closed: running passes end
    bool showingPassError_ = false;                    // the error that ended a pass is in its box
    bool clicksCutSentence_ = false;                   // clicks cut a sentence on a stalled output short
    int passes_ = 0;                                   // read passes running, nested ones included
    int pendingParagraphMove_ = 0;                     // Next (+1) and Previous (-1) pressed during a pass
    bool leaveParagraph_ = false;                      // ... and moved the caret at a pumping point
    VoiceMenu* voiceMenu_ = nullptr;                   // owned by the window
    ListeningMenu* listeningMenu_ = nullptr;           // owned by the window
    CastMenu* castMenu_ = nullptr;                     // owned by the window
    std::vector<ChapterPlace> chapters_;               // of the loaded book
    std::string bookFingerprint_;                      // of the loaded book
    TextSpan heard_;                                   // the sentence being heard, or heard last
    bool heardToItsEnd_ = false;                       // ... and not cut short, or cut after its last word
    bool lastWordHeardWhenCut_ = false;                // LastWordHeard() when it was cut short
    int32_t lastWordStart_ = 0;                        // where its last word starts in the view
    qint64 firstWordAt_ = -1, lastWordAt_ = -1;        // when its first and its last word were heard
    int wordsHeard_ = 0;                               // of it, by word events
    bool bookEnded_ = false;                           // the pass heard the book's last sentence
    bool heardAny_ = false;                            // a sentence has been spoken since the last Read
    bool hearingLine_ = false;                         // the pass reads one line of the cast
    QElapsedTimer sentenceClock_;                      // since the sentence being heard started
    QElapsedTimer chapterClock_;                       // since the pass's first sentence of its chapter
    int heardChapter_ = -1;                            // the chapter of the sentence being heard
    std::optional<int32_t> pendingJump_;               // where the pass goes on at its next pumping point
    int32_t resumeAt_ = -1;                            // the place stored when the last pass ended
    int32_t caretAfterPass_ = -1;                      // where the caret stood then
    bool stopAtChapterEnd_ = false;
    int paragraphsInPass_ = 0;                         // fetched by the running pass
    QTimer* placeTimer_ = nullptr;                     // stores placeToStore_ when it fires
    int32_t placeToStore_ = -1;                        // a paragraph's start not yet stored; -1 none
    QElapsedTimer placeStored_;                        // since the place was last stored during a pass
};

} // namespace pathwend
