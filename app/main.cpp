// The program: the main window wired to the voice its settings choose.
#include <QApplication>
#include <memory>

#include "app/EngineOffer.h"
#include "app/PathwendMain.h"
#include "app/QuitOnSignal.h"
#include "app/VoiceMenu.h"
#include "app/mpris/MprisPlayer.h"
#include "platform/DataPaths.h"
#include "platform/widgets/ErrorBox.h"
#include "platform/widgets/QuitAfterFirstPaint.h"
#include "speech/EngineChoice.h"

int main(int argc, char* argv[]) {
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
        window = std::make_unique<pathwend::TfPathwendMain>(std::move(options));
    } catch (const std::exception& error) { // no speech engine: the program cannot run
        pathwend::ShowErrorBox(nullptr, QString::fromUtf8(error.what()));
        return 1;
    }
    pathwend::QuitAfterFirstPaint quitAfterFirstPaint; // the start-up benchmark's switch
    quitAfterFirstPaint.WatchWhenAsked(*window);
    new pathwend::QuitOnSignal(*window);      // a logout or Ctrl+C closes the window as Close does
    pathwend::MprisPlayer mediaKeys(*window); // the desktop's media keys, while the window is open
    window->show();
    return app.exec();
}
