// The yardstick of bench-startup.sh: a bare Qt window of the reader's size holding an empty text
// view. Like the reader, it quits after its first paint when PATHWEND_EXIT_AFTER_SHOW is set.
#include <QApplication>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>

namespace {

class QuitAfterFirstPaint : public QObject {
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        return false;
    }
};

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QWidget window;
    window.setFixedSize(772, 575);
    QTextEdit view(&window);
    view.setGeometry(2, 2, 600, 571);
    view.setReadOnly(true);
    QuitAfterFirstPaint quitAfterFirstPaint;
    if (qEnvironmentVariableIsSet("PATHWEND_EXIT_AFTER_SHOW"))
        window.installEventFilter(&quitAfterFirstPaint);
    window.show();
    return app.exec();
}
