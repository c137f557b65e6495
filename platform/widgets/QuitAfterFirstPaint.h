#pragma once
// For the start-up benchmark only: installed on a window when PATHWEND_EXIT_AFTER_SHOW is set,
// it ends the application once the window has painted for the first time.
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>

namespace pathwend {

class QuitAfterFirstPaint : public QObject {
  public:
    // Installs itself on window when the benchmark's switch is set.
    void WatchWhenAsked(QObject& window) {
        if (qEnvironmentVariableIsSet("PATHWEND_EXIT_AFTER_SHOW")) window.installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        return false;
    }
};

} // namespace pathwend
