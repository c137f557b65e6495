// The yardstick of bench-startup.sh: a bare Qt window of the reader's size holding an empty text
// view. Like the reader, it quits after its first paint when PATHWEND_EXIT_AFTER_SHOW is set.
#include <QApplication>
#include <QTextEdit>
#include <QWidget>

#include "platform/widgets/QuitAfterFirstPaint.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QWidget window;
    window.setFixedSize(772, 575);
    QTextEdit view(&window);
    view.setGeometry(2, 2, 600, 571);
    view.setReadOnly(true);
    pathwend::QuitAfterFirstPaint quitAfterFirstPaint;
    quitAfterFirstPaint.WatchWhenAsked(window);
    window.show();
    return app.exec();
}
