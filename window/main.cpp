// The program: the main window wired to the voice its settings choose.
#include <malloc.h>

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/DataPaths.h"
#include "platform/widgets/ErrorBox.h"
#include "platform/widgets/QuitAfterFirstPaint.h"
#include "speech/EngineChoice.h"
#include "speech/VoicePlayer.h"
#include "speech/VoiceSettings.h"
#include "window/AfterFirstPaint.h"
#include "window/EngineOffer.h"
#include "window/PathwendMain.h"
#include "window/QuitOnSignal.h"
#include "window/ScreenReaderStatus.h"
#include "window/VoiceMenu.h"
#include "window/mpris/BusProbe.h"
#include "window/mpris/MprisPlayer.h"
#include "window/mpris/SessionBus.h"

namespace {

// How long the buses have to answer before the window is made: a bus answers in milliseconds,
// and the window must show within a few seconds of the start.
constexpr std::chrono::milliseconds kBusAnswerLimit{1500};
// An address that fails at once: no such socket.
constexpr const char* kRefusedAddress = "unix:path=/dev/null";

constexpr const char* Help = R"(usage: pathwend [--help | --version]

Opens a window on Tolliver's novel Pathwend and reads it aloud, highlighting the sentence being
spoken and the word being heard. Qt's own options (-platform, ...) are taken too.

  --help     print this help
  --version  print the version

Keys:
  Alt+R, Alt+S, Alt+B, Alt+G, Alt+F, Alt+C  Read, Stop, Set Bookmark, Go To Bookmark, Font Size +,
                          Close
  Tab, Shift+Tab          move round the book view, the buttons and the links; Enter or Space
                          opens the focused link
  Shift+F10, Menu         the context menu: voice, dialogue voice, speed, chapters, Stop after
  Ctrl+Up, Ctrl+Down      speak 25 words per minute faster or slower; Ctrl+0 the normal speed
  Ctrl+Home, Ctrl+End     the caret to the start or the end of the book
  Alt+Left, Alt+Right     a sentence back or forward
  Ctrl+PageDown, Ctrl+PageUp  the next or the previous chapter
  Media keys              Read, Stop, next and previous paragraph, when there is a session bus

Settings: ~/.config/pathwend/pathwend.INI for an installed copy ($XDG_CONFIG_HOME/pathwend when
set), else pathwend.INI beside the program:
  [Metrics] Left, Top     the window's position
  [Bookmarks] Line, Cursor, LastVoice, LastChapter  the bookmark
  [Reading] Position, Book  where reading stopped, and the book it was in
  [Voice] Narrator, Dialogue  the voices of the narration and of quoted speech
  [Voice] Rate, Volume    words per minute (80 to 450, default 175), volume (0 to 100)
  [Voice] SentencePause, ParagraphPause  the pauses after a sentence and after a paragraph, in
                          milliseconds (0 to 3000, default 400 and 800)
  [Voice] Engine          speech-dispatcher speaks through the desktop's speech service (absent:
                          it does beside a screen reader)
  [Voice] ScreenReader    yes or no: whether a screen reader runs (absent: as AT-SPI says)
  [Voice] VoiceFolder, OnnxRuntime  where the natural voices are kept (default
                          $XDG_DATA_HOME/pathwend/voices), the ONNX Runtime library that speaks them

Environment: HOME, XDG_CONFIG_HOME (the settings), XDG_DATA_HOME (the natural voices), HF_ENDPOINT
(the model hub they come from, default https://huggingface.co), PATHWEND_ONNXRUNTIME (the runtime
library, when the settings name none), PATHWEND_ONNX_THREADS (threads per natural voice, default 1),
DBUS_SESSION_BUS_ADDRESS,
XDG_RUNTIME_DIR (the session bus of the media keys), AT_SPI_BUS_ADDRESS (the accessibility bus), PATHWEND_EXIT_AFTER_SHOW (close once drawn).
See pathwend(1).
)";

// --help and --version answer without a window; anything else is left to Qt.
bool AnsweredOnTheCommandLine(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(Help, stdout);
            return true;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::puts("pathwend " PATHWEND_VERSION);
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char* argv[]) {
    if (AnsweredOnTheCommandLine(argc, argv)) return 0;
    pathwend::QuitOnSignal::CatchSignals(); // a logout or Ctrl+C is heard from here on
    // Each sentence's samples, and the engines' buffers for it, are blocks of hundreds of
    // kilobytes made on the speech threads. glibc raises the size from which it maps a block by
    // itself to the largest such block freed so far, and then carves them out of the thread's
    // heap instead, where much of them stays with the program once freed, behind smaller blocks
    // made after them: the program grew by some MB over minutes of reading. A fixed threshold maps
    // every block of 256 KB or more by itself and gives it back to the system when it is freed.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    // Qt's accessibility bridge asks libdbus for the session bus as the first widget is made, and
    // then for the accessibility bus; libdbus, given no address, would autolaunch a bus daemon
    // through the X server, and a bus that does not answer keeps it waiting for ever. Without a
    // session bus (no address, no socket in $XDG_RUNTIME_DIR), or with one that does not answer in
    // time, the reader stays off the bus: an address that is refused at once stands while the
    // window is made, and is taken back once it shows, so that programs the reader starts (a link's
    // browser) look for a bus as they would. An accessibility bus that does not answer is left
    // out the same way.
    const char* givenAddress = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const std::string busAddress = pathwend::SessionBusAddress(givenAddress, std::getenv("XDG_RUNTIME_DIR"));
    const pathwend::BusAnswers buses =
        busAddress.empty()
            ? pathwend::BusAnswers{}
            : pathwend::ProbeBuses(busAddress, kBusAnswerLimit, pathwend::QuitOnSignal::CaughtFd());
    if (buses.interrupted) return 0; // a signal before there was anything to close
    const bool offTheBus = !buses.session;
    const bool addressGiven = givenAddress != nullptr;
    const std::string restoredAddress = addressGiven ? givenAddress : "";
    const bool withoutAccessibilityBus =
        buses.session && !buses.accessibility && !std::getenv("AT_SPI_BUS_ADDRESS");
    if (offTheBus) ::setenv("DBUS_SESSION_BUS_ADDRESS", kRefusedAddress, 1);
    if (withoutAccessibilityBus) ::setenv("AT_SPI_BUS_ADDRESS", kRefusedAddress, 1);
    QApplication app(argc, argv);
    app.setDesktopFileName(QStringLiteral(PATHWEND_APP_ID)); // the taskbar's icon and name
    std::unique_ptr<pathwend::TfPathwendMain> window;
    bool screenReader = false, engineChosen = false, throughService = false;
    try {
        pathwend::PathwendOptions options;
        options.settingsPath = pathwend::ProgramSettingsPath();
        pathwend::SetVoiceFiles(pathwend::LoadVoiceFiles(options.settingsPath));
        // Beside a screen reader the reader speaks through the service the screen reader speaks
        // through, unless the listener chose an engine: one queue, one voice at a time.
        screenReader = pathwend::ScreenReaderBeside(options.settingsPath,
                                                    !offTheBus && pathwend::SessionScreenReaderEnabled());
        engineChosen = pathwend::EngineChosenInSettings(options.settingsPath);
        const pathwend::EngineKind engine =
            pathwend::EngineKindFromSettings(options.settingsPath, screenReader);
        options.engineSource = pathwend::EngineSourceFor(engine);
        throughService = engine == pathwend::EngineKind::SpeechService;
        if (engine == pathwend::EngineKind::SpeechService)
            options.voices = pathwend::SpeechServiceVoiceCatalog();
        options.engineFallback = [&window,
                                  byDefault = screenReader && !engineChosen](const std::string& cause) {
            if (!byDefault) return pathwend::OfferEmbeddedEngine(nullptr, cause);
            // Not the listener's choice: the voices built in read on without a question.
            if (window)
                window->ShowStatus(QString::fromUtf8(cause) +
                                   QStringLiteral(". The reader speaks with its own voices."));
            return pathwend::RunningOrNewVoicePlayer();
        };
        options.connectVoiceAfterFirstPaint = true;
        window = std::make_unique<pathwend::TfPathwendMain>(std::move(options));
    } catch (const std::exception& error) { // no speech engine: the program cannot run
        pathwend::ShowErrorBox(nullptr, QString::fromUtf8(error.what()));
        return 1;
    }
    new pathwend::QuitOnSignal(*window); // from now on a logout or Ctrl+C closes it as Close does
    // What the window with the book does not need to show waits until it has: the voice, the
    // voice lists (asked for in the background) and the desktop's media keys (while the window is
    // open). Without a speech engine the program cannot run.
    std::unique_ptr<pathwend::MprisPlayer> mediaKeys;
    new pathwend::AfterFirstPaint(*window, [&] {
        if (offTheBus && addressGiven) ::setenv("DBUS_SESSION_BUS_ADDRESS", restoredAddress.c_str(), 1);
        if (offTheBus && !addressGiven) ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
        if (withoutAccessibilityBus) ::unsetenv("AT_SPI_BUS_ADDRESS");
        try {
            window->SpVoice1.Connect();
        } catch (const std::exception& error) {
            pathwend::ShowErrorBox(window.get(), QString::fromUtf8(error.what()));
            QCoreApplication::exit(1);
            return;
        }
        window->Voice().Prepare();
        if (screenReader)
            window->ShowStatus(pathwend::ScreenReaderEngineStatus(throughService, engineChosen));
        mediaKeys = std::make_unique<pathwend::MprisPlayer>(
            *window, pathwend::ConnectToSessionBus(offTheBus ? std::string() : busAddress));
    });
    pathwend::QuitAfterFirstPaint quitAfterFirstPaint; // the start-up benchmark's switch
    quitAfterFirstPaint.WatchWhenAsked(*window);
    window->show();
    const int status = app.exec();
    mediaKeys.reset(); // off the bus before the window goes
    return status;
}
