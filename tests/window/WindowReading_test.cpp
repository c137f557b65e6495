// The read loop as the window drives it: Read and Stop, a nested Read, an error from the voice,
// the end of the text, and closing the window during a pass. The pass itself is
// tested headless in tests/reading.
#include <QAbstractEventDispatcher>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <csignal>
#include <utility>

#include "resources/PathwendConst.h"
#include "tests/window/WindowFixture.h"
#include "window/QuitOnSignal.h"

namespace pathwend {
namespace {

using test::WindowTest;
using test::WriteFile;

// The third paragraph holds the end-of-book marker.
const std::string Book = "Alpha one. Alpha two.\n"
                         "Beta one.\n" +
                         std::string(EndOfBookMarker) +
                         "gamma.\n"
                         "Delta one.\n";

// Which of the book's sentences each spoken text holds, in order.
std::vector<std::string> Heard(const std::vector<std::string>& spoken) {
    std::vector<std::string> heard;
    for (const std::string& text : spoken) {
        std::string which = "?";
        for (const char* sentence : {"Alpha one", "Alpha two", "Beta one", "Delta one"})
            if (text.find(sentence) != std::string::npos) which = sentence;
        if (text.find(EndOfBookMarker) != std::string::npos) which = "marker";
        heard.push_back(which);
    }
    return heard;
}

using Sentences = std::vector<std::string>;

TEST_F(WindowTest, ReadSpeaksFromTheCaretUntilTheEndOfTheBook) {
    Open(Book);
    window->btnRead->click();
    EXPECT_EQ(Heard(engine->spoken), (Sentences{"Alpha one", "Alpha two", "Beta one", "marker"}));
    EXPECT_NE(engine->spoken[0].find("<VOICE"), std::string::npos);
    // Nothing is left selected: the next Read starts at the top, as the status line says.
    EXPECT_EQ(window->riched->SelStart(), 0);
    EXPECT_EQ(window->riched->SelText(), "");
    EXPECT_TRUE(window->lblStatus->text().startsWith("End of the book"));
    EXPECT_FALSE(window->Reading().FStopReading);
}

// Stop cuts the sentence being spoken short; the caret then stands at that sentence's start, and
// the next Read begins with it.
TEST_F(WindowTest, StopCutsTheSentenceAndReadGoesOnWithIt) {
    const struct {
        size_t stopWhileSpeaking;
        Sentences heard;
        const char* cut;
    } cases[] = {{1, {"Alpha one"}, "Alpha one"}, {2, {"Alpha one", "Alpha two"}, "Alpha two"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stopWhileSpeaking);
        engine->spoken.clear();
        engine->cancels = 0;
        Open(Book);
        engine->whileSpeaking = [&](size_t n) {
            if (n == c.stopWhileSpeaking) window->btnStop->click();
        };
        window->btnRead->click();
        EXPECT_EQ(Heard(engine->spoken), c.heard);
        EXPECT_EQ(engine->cancels, 1);
        EXPECT_TRUE(window->Reading().FStopReading);
        EXPECT_EQ(window->riched->SelLength(), 0);
        EXPECT_EQ(window->riched->SelStart(), static_cast<int32_t>(Book.find(c.cut)));

        engine->spoken.clear();
        engine->whileSpeaking = [&](size_t) { window->btnStop->click(); };
        window->btnRead->click();
        EXPECT_EQ(Heard(engine->spoken), Sentences{c.cut});
        Close();
    }
}

TEST_F(WindowTest, ReadDuringAPassRunsANestedPassAtTheNextPumpingPoint) {
    Open(Book);
    engine->whileSpeaking = [&](size_t n) {
        if (n == 1) window->btnRead->click(); // waits until "Alpha one" has been spoken
        if (n == 4) window->btnStop->click(); // ends the outer pass
    };
    window->btnRead->click();
    EXPECT_EQ(Heard(engine->spoken), (Sentences{"Alpha one", "Beta one", "marker", "Alpha two"}));
    EXPECT_EQ(engine->maxDepth, 1) << "a sentence was spoken inside another";
}

TEST_F(WindowTest, AnErrorFromTheVoiceEndsThePassWithTheErrorBox) {
    Open(Book);
    engine->failOn = 2;
    window->btnRead->click();
    EXPECT_EQ(errors, std::vector<QString>{"The audio output failed."});
    EXPECT_FALSE(window->Reading().FStopReading);
    EXPECT_EQ(window->riched->SelText(), "Alpha one. Alpha two.\r\n");
}

TEST_F(WindowTest, AtTheEndOfTheTextThePassEnds) {
    Open(Book);
    Show();
    window->riched->setFocus();
    window->riched->SetSelStart(window->riched->TextLength());
    bool stopped = false; // a pass that waited at the end would need this Stop
    QTimer::singleShot(30000, window->btnStop, [&] { stopped = true, window->btnStop->click(); });
    window->btnRead->click();
    EXPECT_TRUE(engine->spoken.empty());
    EXPECT_FALSE(stopped);
    EXPECT_FALSE(window->IsReading());
}

TEST_F(WindowTest, ClosingDuringANestedPassEndsEveryPassAndSavesThePosition) {
    Open(Book);
    window->move(77, 66);
    engine->whileSpeaking = [&](size_t n) {
        if (n == 1) window->btnRead->click();
        if (n == 2) window->close(); // while the nested pass speaks "Beta one"
    };
    window->btnRead->click(); // returns: no pass is left running
    EXPECT_EQ(Heard(engine->spoken), (Sentences{"Alpha one", "Beta one"}));
    EXPECT_EQ(engine->cancels, 1);
    Close();
    EXPECT_NE(Settings().find("Left=77"), std::string::npos);
    EXPECT_NE(Settings().find("Top=66"), std::string::npos);
    EXPECT_TRUE(errors.empty());
}

// The Close button and Alt+C, a signal (a logout, Ctrl+C) and the end of the session close the
// window at once, cutting the sentence short, as the window frame's close does.
TEST_F(WindowTest, CloseAndSignalsCutTheSentenceShort) {
    const struct {
        const char* how;
        std::function<void(TfPathwendMain&)> close;
        int cancels;
    } cases[] = {
        {"Close button", [](TfPathwendMain& w) { w.btnClose->click(); }, 1},
        {"SIGTERM", [](TfPathwendMain&) { ::raise(SIGTERM); }, 1},
        {"SIGHUP", [](TfPathwendMain&) { ::raise(SIGHUP); }, 1},
        {"end of session", // what Qt's session management sends when the session ends
         [](TfPathwendMain&) {
             QEvent quit(QEvent::Quit);
             QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
         },
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        engine->spoken.clear();
        engine->cancels = 0;
        Open(Book);
        // A window started without nohup: a hangup the test itself was started to ignore would
        // stay ignored by the window.
        std::signal(SIGHUP, SIG_DFL);
        new QuitOnSignal(*window);
        window->move(55, 44);
        engine->whileSpeaking = [&](size_t n) {
            if (n == 1) c.close(*window);
        };
        window->btnRead->click(); // returns: the pass has ended
        EXPECT_EQ(Heard(engine->spoken), (Sentences{"Alpha one"}));
        EXPECT_EQ(engine->cancels, c.cancels);
        EXPECT_FALSE(window->isVisible());
        Close();
        EXPECT_NE(Settings().find("Left=55"), std::string::npos);
    }
}

// A signal never waits on a dialog. With the real, modal error box of a failed pass up and a
// settings file that cannot be written, SIGTERM closes the box and the window, and what the close
// cannot save is reported on stderr instead of in a second box. While the box is up the window
// is not reading (what the media keys' player reports).
TEST_F(WindowTest, ASignalEndsTheWindowBehindAnOpenErrorBox) {
    WriteFile(folder.filePath("blocker"), "a file, not a folder");
    settingsPath = folder.filePath("blocker/pathwend.INI");
    Open(Book);
    new QuitOnSignal(*window);
    SetErrorBoxObserver({}); // the box itself, as the program shows it
    engine->failOn = 1;
    bool boxSeen = false, readingWhileBoxUp = true, guardClosedIt = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || std::exchange(boxSeen, true)) return;
        readingWhileBoxUp = window->IsReading();
        ::raise(SIGTERM);
    });
    watch.start(5);
    // Should the signal leave the box up, it is closed here so that the test ends, and fails.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) guardClosedIt = modal->close();
    });
    guard.start(60000);
    ::testing::internal::CaptureStderr();
    bool visible = true;
    // In an event loop of the program's own, as main runs the window: the box's loop is one inside it.
    QTimer::singleShot(0, window.get(), [&] {
        window->btnRead->click(); // returns once the box is gone
        visible = window->isVisible();
        QCoreApplication::exit(0);
    });
    QApplication::exec();
    Close();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(boxSeen);
    EXPECT_FALSE(readingWhileBoxUp);
    EXPECT_FALSE(guardClosedIt);
    EXPECT_FALSE(visible);
    EXPECT_NE(err.find("The audio output failed."), std::string::npos) << err;
    EXPECT_NE(err.find("Unable to write to " + settingsPath.toStdString() + ": Not a directory."), std::string::npos)
        << err;
}

// While the sound output has stopped, Stop, Close and Read do not wait for the sentence: it is
// cut short and the click handled as it returns.
TEST_F(WindowTest, ClicksDuringASentenceOnAStalledOutputTakeEffectAtOnce) {
    const struct {
        const char* button;
        QPushButton* TfPathwendMain::*which;
        Sentences heard;
        bool stopped, closed;
        int cancels;
    } cases[] = {
        {"Stop", &TfPathwendMain::btnStop, {"Alpha one"}, true, false, 1},
        {"Close", &TfPathwendMain::btnClose, {"Alpha one"}, false, true, 1},
        // and the Stop that ends the outer pass cuts its sentence
        {"Read", &TfPathwendMain::btnRead, {"Alpha one", "Beta one", "marker", "Alpha two"}, false, false, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        engine->spoken.clear();
        engine->cancels = 0;
        Open(Book);
        Show();
        engine->stallOn = 1;
        engine->whileSpeaking = [&](size_t n) {
            if (n == 1) (window.get()->*c.which)->click();
            if (n == 4 && !c.stopped) window->btnStop->click(); // ends the outer pass of the Read case
        };
        window->btnRead->click();
        EXPECT_EQ(Heard(engine->spoken), c.heard);
        EXPECT_EQ(engine->cancels, c.cancels);
        EXPECT_EQ(window->isVisible(), !c.closed);
        Close();
    }
}

} // namespace
} // namespace pathwend
