#pragma once
// For the start-up benchmark only: installed on a window when PATHWEND_EXIT_AFTER_SHOW is set,
// it prints "painted <microseconds since the epoch>" on standard output once the window's first
// paint is complete (the window's own paint event comes before its children's: the moment is
// taken when the event loop is next free, with everything drawn and handed to the display), and
// ends the application.
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <cstdio>

namespace pathwend {

class QuitAfterFirstPaint : public QObject {
  public:
    // Installs itself on window when the benchmark's switch is set.
    void WatchWhenAsked(QObject& window) {
        if (qEnvironmentVariableIsSet("PATHWEND_EXIT_AFTER_SHOW")) window.installEventFilter(this);
    }

  private:
    bool painted_ = false;

    // Out of line, so that a profiler can stop at it (callgrind's --dump-before).
    [[gnu::noinline]] static void MarkPainted() {
        const auto now = std::chrono::system_clock::now().time_since_epoch();
        std::printf(
            "painted %lld\n",
            static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(now).count()));
        std::fflush(stdout);
    }

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && !painted_) {
            painted_ = true;
            QTimer::singleShot(0, qApp, [] {
                MarkPainted();
                QCoreApplication::quit();
            });
        }
        return false;
    }
};

} // namespace pathwend
