// Which session bus the reader connects to, as a table: an address, only the session's bus socket,
// neither, a dead address. It connects or stays off; it never starts a bus and never waits.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "window/mpris/SessionBus.h"

namespace pathwend {
namespace {

struct SessionBus : testing::Test {
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "SessionBus_test";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
    }
    QTemporaryDir runtime; // holds the bus socket, as $XDG_RUNTIME_DIR does
    QTemporaryDir empty;   // a runtime folder without one
    QProcess daemon;

    void SetUp() override {
        // A bus of the test's own at <runtime>/bus; it prints its address once it listens.
        daemon.start("dbus-daemon", {"--session", "--nofork", "--print-address",
                                     "--address=unix:path=" + runtime.filePath("bus")});
        ASSERT_TRUE(daemon.waitForStarted(30000));
        QByteArray printed;
        while (!printed.contains('\n') && daemon.waitForReadyRead(30000))
            printed += daemon.readAllStandardOutput();
        ASSERT_TRUE(printed.contains('\n')) << "dbus-daemon did not start: " << daemon.readAllStandardError().toStdString();
    }
    void TearDown() override {
        daemon.kill();
        daemon.waitForFinished(30000);
    }
};

TEST_F(SessionBus, ConnectsToAGivenAddressOrTheSessionsSocketAndOtherwiseStaysOffAtOnce) {
    const std::string live = "unix:path=" + runtime.filePath("bus").toStdString();
    const std::string dead = "unix:path=" + empty.filePath("bus").toStdString();
    const std::string runtimeDir = runtime.path().toStdString();
    const std::string emptyDir = empty.path().toStdString();
    struct Case {
        const char* what;
        const char* busAddress;
        const char* runtimeDir;
        std::string address; // chosen: empty is none
        bool connected;
    };
    const Case cases[] = {
        {"an address", live.c_str(), nullptr, live, true},
        {"an address and a socket: the address", live.c_str(), emptyDir.c_str(), live, true},
        {"only the socket in the runtime folder", nullptr, runtimeDir.c_str(), live, true},
        {"an empty address and the socket", "", runtimeDir.c_str(), live, true},
        {"a runtime folder without a socket", nullptr, emptyDir.c_str(), "", false},
        {"neither", nullptr, nullptr, "", false},
        {"a dead address", dead.c_str(), runtimeDir.c_str(), dead, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string address = SessionBusAddress(c.busAddress, c.runtimeDir);
        EXPECT_EQ(address, c.address);
        QElapsedTimer clock;
        clock.start();
        QDBusConnection bus = ConnectToSessionBus(address);
        EXPECT_EQ(bus.isConnected(), c.connected);
        // Nothing to wait for: a socket that is not there is refused at once. The bound is
        // generous, for a loaded machine; a wait for a bus that never answers would exceed it.
        if (!c.connected) {
            EXPECT_LT(clock.elapsed(), 5000);
        }
        QDBusConnection::disconnectFromBus(bus.name());
    }
}

} // namespace
} // namespace pathwend
