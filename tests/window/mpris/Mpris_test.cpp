// The reader as an MPRIS 2 media player, driven over the session bus as a desktop drives it.
// Runs under dbus-run-session: the bus is private to the test.
#include <QDBusInterface>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QElapsedTimer>
#include <QProcess>
#include <QPushButton>
#include <unistd.h>

#include "resources/PathwendConst.h"
#include "tests/window/WindowFixture.h"
#include "window/mpris/MprisPlayer.h"

namespace pathwend {
namespace {

using test::Until;

const std::string Book =
    "Alpha one. Alpha two.\nBeta one.\nGamma one.\n" + std::string(EndOfBookMarker) + "end.\n";
const QString Service = "org.mpris.MediaPlayer2.pathwend";
const QString Path = "/org/mpris/MediaPlayer2";
const QString Player = "org.mpris.MediaPlayer2.Player";

struct Mpris : test::WindowTest {
    // The caller's own connection, as another program on the bus has.
    QDBusConnection client = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "desktop");
    std::unique_ptr<MprisPlayer> player;

    void SetUp() override {
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session";
        Open(Book);
        player = std::make_unique<MprisPlayer>(*window);
    }
    void TearDown() override { player.reset(); }

    // Calls a method and waits for its reply, the window handling events meanwhile.
    QDBusMessage Call(const QString& interface, const QString& method, const QVariantList& args = {}) {
        QDBusMessage message = QDBusMessage::createMethodCall(Service, Path, interface, method);
        message.setArguments(args);
        QDBusPendingCall pending = client.asyncCall(message);
        Until([&] { return pending.isFinished(); });
        return pending.reply();
    }
    // Calls a method of the player while a sentence is spoken, and waits for the reply there.
    void CallWhileSpeaking(const QString& method) {
        QDBusPendingCall pending =
            client.asyncCall(QDBusMessage::createMethodCall(Service, Path, Player, method));
        Until([&] { return pending.isFinished(); });
    }
    QVariant Get(const QString& interface, const QString& property) {
        const QDBusMessage reply = Call("org.freedesktop.DBus.Properties", "Get", {interface, property});
        return reply.arguments().isEmpty() ? QVariant()
                                           : reply.arguments()[0].value<QDBusVariant>().variant();
    }
};

TEST_F(Mpris, RegistersAndDescribesTheReaderAndItsChapter) {
    EXPECT_EQ(player->ServiceName(), Service);
    EXPECT_EQ(Get("org.mpris.MediaPlayer2", "Identity").toString(), "Pathwend");
    EXPECT_EQ(Get(Player, "PlaybackStatus").toString(), "Stopped");
    window->Reading().FLastChapter = 3;
    const auto metadata = [this] {
        QVariantMap map;
        Get(Player, "Metadata").value<QDBusArgument>() >> map;
        return map;
    };
    EXPECT_EQ(metadata()["xesam:title"].toString(), "Pathwend");
    EXPECT_EQ(metadata()["xesam:artist"].toStringList(), QStringList{"Tolliver"});
    EXPECT_EQ(metadata()["xesam:album"].toString(), "Chapter III"); // a chapter this book does not hold
    // A chapter of the book by its name, as the Chapters menu shows it.
    player.reset();
    Open("Words.\nCHAPTER I\nThe Start\nText.\n" + std::string(EndOfBookMarker) + "end.\n");
    player = std::make_unique<MprisPlayer>(*window);
    window->Reading().FLastChapter = 1;
    EXPECT_EQ(metadata()["xesam:album"].toString(), "Chapter I: The Start");
    window->Reading().FLastChapter = 0;
    EXPECT_EQ(metadata()["xesam:album"].toString(), "Preface");

    // A second instance takes a name of its own, as MPRIS allows for players that run more than once.
    QDBusConnection second = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "second");
    MprisPlayer other(*window, second);
    EXPECT_EQ(other.ServiceName(), Service + ".instance" + QString::number(::getpid()));
}

TEST_F(Mpris, PlayPauseReadsWhenIdleAndPausesWhileReadingAndTheStatusFollows) {
    std::vector<QString> statusWhileSpeaking;
    engine->whileSpeaking = [&](size_t n) {
        statusWhileSpeaking.push_back(player->PlaybackStatus());
        if (n == 1) {
            // PlayPause while reading: a pause, which cuts the sentence; Paused from then on.
            CallWhileSpeaking("PlayPause");
            statusWhileSpeaking.push_back(player->PlaybackStatus());
        }
    };
    Call(Player, "PlayPause");
    ASSERT_TRUE(Until([&] { return !engine->spoken.empty() && !window->IsReading(); }));
    EXPECT_EQ(engine->spoken.size(), 1u);
    EXPECT_EQ(engine->cancels, 1);
    EXPECT_EQ(statusWhileSpeaking, (std::vector<QString>{"Playing", "Paused"}));
    EXPECT_EQ(Get(Player, "PlaybackStatus").toString(), "Paused");

    // Play goes on from the start of the paused sentence: paused in "Alpha two.", it starts there.
    for (const char* paused : {"Alpha one.", "Alpha two."}) {
        engine->spoken.clear();
        engine->whileSpeaking = [&](size_t n) {
            if (n == 2) CallWhileSpeaking("Pause");
        };
        Call(Player, "Play");
        ASSERT_TRUE(Until([&] { return engine->spoken.size() >= 2 && !window->IsReading(); }));
        EXPECT_NE(engine->spoken[0].find(paused), std::string::npos) << engine->spoken[0];
        EXPECT_EQ(Get(Player, "PlaybackStatus").toString(), "Paused");
    }
    Call(Player, "Stop");
    EXPECT_TRUE(Until([&] { return player->PlaybackStatus() == "Stopped"; }));
    EXPECT_EQ(Get(Player, "PlaybackStatus").toString(), "Stopped");

    // Stop presses Stop.
    engine->spoken.clear();
    engine->whileSpeaking = [&](size_t n) {
        if (n == 1) CallWhileSpeaking("Stop");
    };
    Call(Player, "Play");
    ASSERT_TRUE(Until([&] { return !engine->spoken.empty() && !window->IsReading(); }));
    EXPECT_EQ(engine->spoken.size(), 1u);
}

TEST_F(Mpris, NextAndPreviousMoveTheCaretByParagraphs) {
    window->riched->SetSelStart(0);
    // Once as a desktop tool sends it.
    QProcess send;
    send.start("dbus-send", {"--session", "--print-reply", "--dest=" + Service, Path, Player + ".Next"});
    ASSERT_TRUE(Until([&] { return send.state() == QProcess::NotRunning; }));
    EXPECT_EQ(send.exitCode(), 0) << send.readAllStandardError().toStdString();
    EXPECT_EQ(window->riched->SelStart(), 23); // "Beta one."
    Call(Player, "Next");
    EXPECT_EQ(window->riched->SelStart(), 34); // "Gamma one."
    Call(Player, "Previous");
    Call(Player, "Previous");
    EXPECT_EQ(window->riched->SelStart(), 0);

    // During a pass: the sentence being spoken is cut as the call arrives, and the pass leaves
    // "Alpha one." for the next paragraph.
    bool cutWhileSpeaking = false;
    engine->whileSpeaking = [&](size_t n) {
        if (n != 1) return;
        CallWhileSpeaking("Next");
        cutWhileSpeaking = engine->depth == 1 && engine->cancels == 1;
    };
    window->btnRead->click();
    EXPECT_TRUE(cutWhileSpeaking);
    ASSERT_GE(engine->spoken.size(), 2u);
    EXPECT_NE(engine->spoken[1].find("Beta one."), std::string::npos) << engine->spoken[1];
}

TEST_F(Mpris, WrongCallsGetErrorsAndTheWindowGoesOn) {
    EXPECT_EQ(Call(Player, "Bogus").type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(Call(Player, "Seek", {QString("far")}).type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(Call(Player, "Next", {42}).type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(Call("org.freedesktop.DBus.Properties", "Set",
                   {Player, "PlaybackStatus", QVariant::fromValue(QDBusVariant("Playing"))})
                  .type(),
              QDBusMessage::ErrorMessage);
    EXPECT_EQ(Get(Player, "PlaybackStatus").toString(), "Stopped");
    EXPECT_EQ(window->riched->SelStart(), 0);
}

TEST(MprisWithoutABus, TheReaderWorksAndSaysNothing) {
    test::EnsureApplication();
    QTemporaryDir folder;
    PathwendOptions options;
    options.settingsPath = folder.filePath("pathwend.INI").toStdString();
    options.bookPath = folder.filePath("none.txt").toStdString();
    auto engine = std::make_shared<test::RecordingEngine>();
    options.engineSource = [engine] { return engine; };
    std::vector<QString> errors;
    SetErrorBoxObserver([&](const QString&, const QString& text) { errors.push_back(text); });
    TfPathwendMain window(options);
    errors.clear();
    MprisPlayer player(window, QDBusConnection::connectToBus("unix:path=/nonexistent/bus", "nobus"));
    EXPECT_EQ(player.ServiceName(), "");
    EXPECT_EQ(errors, std::vector<QString>{});
    SetErrorBoxObserver({});
}

} // namespace
} // namespace pathwend
