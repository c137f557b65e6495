// The program: the main window wired to the shared espeak-ng voice.
#include <QApplication>
#include <memory>

#include "app/PathwendMain.h"
#include "app/mpris/MprisPlayer.h"
#include "platform/widgets/ErrorBox.h"
#include "platform/widgets/QuitAfterFirstPaint.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    std::unique_ptr<pathwend::TfPathwendMain> window;
    try {
        pathwend::PathwendOptions options;
        options.engineSource = pathwend::RunningOrNewEspeakEngine;
        window = std::make_unique<pathwend::TfPathwendMain>(std::move(options));
    } catch (const std::exception& error) { // no speech engine: the program cannot run
        pathwend::ShowErrorBox(nullptr, QString::fromUtf8(error.what()));
        return 1;
    }
    pathwend::QuitAfterFirstPaint quitAfterFirstPaint; // the start-up benchmark's switch
    quitAfterFirstPaint.WatchWhenAsked(*window);
    pathwend::MprisPlayer mediaKeys(*window); // the desktop's media keys, while the window is open
    window->show();
    return app.exec();
}
