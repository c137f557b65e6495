#pragma once
// For the start-up benchmark only: installed on a window when PATHWEND_EXIT_AFTER_SHOW is set,
// it prints "painted <microseconds since the epoch>" on standard output when the window paints
// for the first time, and ends the application.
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

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && !painted_) {
            painted_ = true;
            const auto now = std::chrono::system_clock::now().time_since_epoch();
            std::printf("painted %lld\n",
                        static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(now).count()));
            std::fflush(stdout);
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return false;
    }
};

} // namespace pathwend
