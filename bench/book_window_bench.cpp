// The floor of bench-startup.sh: Qt alone showing the book. A window of the reader's size whose
// read-only text view is given the book as HTML (made from the RTF by `unrtf --html`, with its
// fonts and colours) before it first shows. Like the reader, it quits after its first paint when
// PATHWEND_EXIT_AFTER_SHOW is set.
//   book_window_bench BOOK.html
#include <QApplication>
#include <QFile>
#include <QTextEdit>
#include <QWidget>
#include <cstdio>

#include "platform/widgets/QuitAfterFirstPaint.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: book_window_bench BOOK.html\n", stderr);
        return 2;
    }
    QFile html(QString::fromLocal8Bit(argv[1]));
    if (!html.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    QWidget window;
    window.setFixedSize(772, 575);
    QTextEdit view(&window);
    view.setGeometry(2, 2, 600, 571);
    view.setReadOnly(true);
    view.setHtml(QString::fromUtf8(html.readAll()));
    pathwend::QuitAfterFirstPaint quitAfterFirstPaint;
    quitAfterFirstPaint.WatchWhenAsked(window);
    window.show();
    return app.exec();
}
