// The speech service engine when the service is missing or hangs: a clear cause, and waits
// that end. (Speaking through a real service is the end-to-end test's.)
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "speech/SpeechDispatcherEngine.h"

namespace pathwend {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A service address of our own for the duration of a test.
class ServiceAddress {
  public:
    ServiceAddress() {
        char pattern[] = "/tmp/pathwend-speechd-test.XXXXXX";
        dir_ = mkdtemp(pattern);
        socket_ = dir_ / "socket";
        setenv("SPEECHD_ADDRESS", ("unix_socket:" + socket_.string()).c_str(), 1);
    }
    ~ServiceAddress() {
        if (listener_ >= 0) close(listener_);
        unsetenv("SPEECHD_ADDRESS");
        std::filesystem::remove_all(dir_);
    }
    // A service that takes connections and never answers: a hung or frozen daemon.
    void ListenAndNeverAnswer() {
        listener_ = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        socket_.string().copy(address.sun_path, sizeof address.sun_path - 1);
        ASSERT_EQ(bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(listen(listener_, 4), 0);
    }

  private:
    std::filesystem::path dir_, socket_;
    int listener_ = -1;
};

template <typename F> Clock::duration Timed(F f) {
    const auto start = Clock::now();
    f();
    return Clock::now() - start;
}

TEST(SpeechDispatcherEngine, NoServiceAndNoneStartableIsUnavailableWithItsCause) {
    ServiceAddress address; // nothing listens there, and libspeechd cannot start a service for it
    auto engine = NewSpeechDispatcherEngine();
    EXPECT_LT(Timed([&] { engine->Open(); }), 100ms);
    try {
        engine->Speak(u"Hello.", [] {});
        FAIL() << "spoke without a service";
    } catch (const SpeechServiceUnavailable& e) {
        EXPECT_TRUE(std::string(e.what()).starts_with("The speech service is not available: ")) << e.what();
    }
    EXPECT_THROW(ListSpeechServiceVoices(), SpeechServiceUnavailable);
}

TEST(SpeechDispatcherEngine, CancelEndsTheWaitOnAServiceThatHangs) {
    ServiceAddress address;
    address.ListenAndNeverAnswer();
    auto engine = NewSpeechDispatcherEngine();
    engine->Open();
    Clock::time_point cancelledAt{};
    const auto start = Clock::now();
    engine->Speak(u"Hello.", [&] {
        if (cancelledAt == Clock::time_point{} && Clock::now() - start > 300ms) {
            engine->Cancel();
            cancelledAt = Clock::now();
        }
    });
    EXPECT_LT(Clock::now() - cancelledAt, 1s);
    EXPECT_LT(Timed([&] { engine->Close(); }), 2s);
}

TEST(SpeechDispatcherEngine, AServiceThatNeverTakesTheSentenceIsAnError) {
    ServiceAddress address;
    address.ListenAndNeverAnswer();
    auto engine = NewSpeechDispatcherEngine();
    engine->Open();
    const auto waited = Timed([&] {
        try {
            engine->Speak(u"Hello.", [] {});
            ADD_FAILURE() << "spoke to a service that never answers";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "The speech service stopped responding.");
        }
    });
    EXPECT_GE(waited, 9s);
    EXPECT_LT(waited, 13s);
    EXPECT_LT(Timed([&] { engine.reset(); }), 2s); // Close leaves the hung worker behind
}

} // namespace
} // namespace pathwend
