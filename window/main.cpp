// The program: the main window wired to the voice its settings choose.
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/DataPaths.h"
#include "platform/widgets/ErrorBox.h"
#include "platform/widgets/QuitAfterFirstPaint.h"
#include "speech/EngineChoice.h"
#include "window/AfterFirstPaint.h"
#include "window/EngineOffer.h"
#include "window/PathwendMain.h"
#include "window/QuitOnSignal.h"
#include "window/VoiceMenu.h"
#include "window/mpris/MprisPlayer.h"
#include "window/mpris/SessionBus.h"

namespace {

constexpr const char* Help = R"(usage: pathwend [--help | --version]

Opens a window on Tolliver's novel Pathwend and reads it aloud, highlighting the sentence being
spoken and the word being heard. Qt's own options (-platform, ...) are taken too.

  --help     print this help
  --version  print the version

Keys: Alt+R Read, Alt+S Stop, Alt+B Set Bookmark, Alt+G Go To Bookmark, Alt+F Font Size +,
Alt+C Close; Ctrl+Up and Ctrl+Down speak faster or slower, Ctrl+0 at the normal speed;
Alt+Left and Alt+Right a sentence back or forward; Ctrl+PageDown and Ctrl+PageUp the next or
previous chapter. Tab and Shift+Tab move round the book view, the buttons and the links;
Shift+F10 or the Menu key opens the context menu, which chooses the voice and the dialogue voice,
a chapter and when to stop. The media keys work while the window is open, when there is a
session bus.

Settings: ~/.config/pathwend/pathwend.INI for an installed copy ($XDG_CONFIG_HOME/pathwend when
set), else pathwend.INI beside the program; [Voice] Engine=speech-dispatcher speaks through the
desktop's speech service. See pathwend(1).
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
    // Qt's accessibility bridge asks libdbus for the session bus as the first widget is made, and
    // libdbus, given no address, would autolaunch a bus daemon through the X server. Without a
    // session bus (no address, no socket in $XDG_RUNTIME_DIR) the reader stays off the bus: an
    // address that is refused at once stands while the window is made, and is taken back once it
    // shows, so that programs the reader starts (a link's browser) look for a bus as they would.
    const bool noSessionBus =
        pathwend::SessionBusAddress(std::getenv("DBUS_SESSION_BUS_ADDRESS"), std::getenv("XDG_RUNTIME_DIR")).empty();
    if (noSessionBus) ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/dev/null", 1);
    QApplication app(argc, argv);
    app.setDesktopFileName(QStringLiteral(PATHWEND_APP_ID)); // the taskbar's icon and name
    std::unique_ptr<pathwend::TfPathwendMain> window;
    try {
        pathwend::PathwendOptions options;
        options.settingsPath = pathwend::ProgramSettingsPath();
        const pathwend::EngineKind engine = pathwend::EngineKindFromSettings(options.settingsPath);
        options.engineSource = pathwend::EngineSourceFor(engine);
        if (engine == pathwend::EngineKind::SpeechService)
            options.voices = pathwend::SpeechServiceVoiceCatalog();
        options.engineFallback = [](const std::string& cause) {
            return pathwend::OfferEmbeddedEngine(nullptr, cause);
        };
        options.connectVoiceAfterFirstPaint = true;
        window = std::make_unique<pathwend::TfPathwendMain>(std::move(options));
    } catch (const std::exception& error) { // no speech engine: the program cannot run
        pathwend::ShowErrorBox(nullptr, QString::fromUtf8(error.what()));
        return 1;
    }
    new pathwend::QuitOnSignal(*window); // a logout or Ctrl+C closes the window as Close does
    // What the window with the book does not need to show waits until it has: the voice, the
    // voice lists (asked for in the background) and the desktop's media keys (while the window is
    // open). Without a speech engine the program cannot run.
    std::unique_ptr<pathwend::MprisPlayer> mediaKeys;
    new pathwend::AfterFirstPaint(*window, [&] {
        if (noSessionBus) ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
        try {
            window->SpVoice1.Connect();
        } catch (const std::exception& error) {
            pathwend::ShowErrorBox(window.get(), QString::fromUtf8(error.what()));
            QCoreApplication::exit(1);
            return;
        }
        window->Voice().Prepare();
        mediaKeys = std::make_unique<pathwend::MprisPlayer>(*window);
    });
    pathwend::QuitAfterFirstPaint quitAfterFirstPaint; // the start-up benchmark's switch
    quitAfterFirstPaint.WatchWhenAsked(*window);
    window->show();
    const int status = app.exec();
    mediaKeys.reset(); // off the bus before the window goes
    return status;
}
