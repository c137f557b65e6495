// The program: the main window wired to the shared espeak-ng voice.
#include <QApplication>
#include <QTimer>
#include <memory>

#include "app/PathwendMain.h"
#include "platform/widgets/ErrorBox.h"

namespace {

// PATHWEND_EXIT_AFTER_SHOW, for the start-up benchmark only: quit once the window has painted.
class QuitAfterFirstPaint : public QObject {
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        return false;
    }
};

} // namespace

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
    QuitAfterFirstPaint quitAfterFirstPaint;
    if (qEnvironmentVariableIsSet("PATHWEND_EXIT_AFTER_SHOW"))
        window->installEventFilter(&quitAfterFirstPaint);
    window->show();
    return app.exec();
}
