// The speech service engine when the service is missing or hangs: a clear cause, and waits
// that end; the words a service reports, and a service that stops reporting them in the middle of
// a sentence. (Speaking through a real service is the end-to-end test's.)
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "speech/SpeechService.h"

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
        stopping_ = true;
        if (listener_ >= 0) shutdown(listener_, SHUT_RDWR), close(listener_);
        if (peer_ >= 0) shutdown(peer_, SHUT_RDWR);
        if (server_.joinable()) server_.join();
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

    // A service that answers every command and, for each message it takes, writes what script
    // returns: notifications, and pauses as "sleep N" lines (milliseconds). Its replies and
    // notifications are those of Speech Dispatcher's protocol.
    using Script = std::function<std::vector<std::string>(const std::string& message)>;
    void Serve(Script script) {
        ListenAndNeverAnswer();
        server_ = std::thread([this, script = std::move(script)] {
            const int peer = accept(listener_, nullptr, nullptr);
            if (peer < 0) return;
            peer_ = peer;
            std::string input, message;
            bool receiving = false;
            const auto send = [&](const std::string& reply) { return write(peer, reply.data(), reply.size()) >= 0; };
            char buffer[4096];
            for (ssize_t n; !stopping_ && (n = read(peer, buffer, sizeof buffer)) > 0;) {
                input.append(buffer, static_cast<size_t>(n));
                for (size_t end; (end = input.find("\r\n")) != std::string::npos;) {
                    const std::string line = input.substr(0, end);
                    input.erase(0, end + 2);
                    if (receiving && line != ".") {
                        message += line + "\n";
                    } else if (receiving) {
                        receiving = false;
                        {
                            std::lock_guard lock(received_);
                            texts_.push_back(message);
                        }
                        send("225-" + std::to_string(++messages_) + "\r\n225 OK MESSAGE QUEUED\r\n");
                        for (const std::string& step : script(message))
                            if (step.starts_with("sleep ")) {
                                const auto until = Clock::now() + std::chrono::milliseconds(std::stoi(step.substr(6)));
                                while (!stopping_ && Clock::now() < until)
                                    std::this_thread::sleep_for(5ms);
                            } else if (stopping_ || !send(step))
                                break;
                        message.clear();
                    } else if (line == "SPEAK" || line == "speak") {
                        receiving = true;
                        send("230 OK RECEIVING DATA\r\n");
                    } else if (line.starts_with("LIST OUTPUT_MODULES")) {
                        send("250-espeak-ng\r\n250 OK MODULE LIST SENT\r\n");
                    } else {
                        send("200 OK\r\n");
                    }
                }
            }
            close(peer);
        });
    }
    int Messages() const { return messages_; }
    // The messages taken, in order.
    std::vector<std::string> Texts() {
        std::lock_guard lock(received_);
        return texts_;
    }

  private:
    std::filesystem::path dir_, socket_;
    int listener_ = -1;
    std::thread server_;
    std::atomic<bool> stopping_ = false;
    std::atomic<int> messages_ = 0;
    std::atomic<int> peer_ = -1;
    std::mutex received_;
    std::vector<std::string> texts_;
};

template <typename F> Clock::duration Timed(F f) {
    const auto start = Clock::now();
    f();
    return Clock::now() - start;
}

TEST(SpeechDispatcherEngine, NoServiceAndNoneStartableIsUnavailableWithItsCause) {
    ServiceAddress address; // nothing listens there, and libspeechd cannot start a service for it
    auto engine = NewSpeechServiceEngine();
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
    auto engine = NewSpeechServiceEngine();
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
    auto engine = NewSpeechServiceEngine();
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

// The notifications of a message: its beginning, a word mark, its end.
std::string Begun(int id) {
    return "701-" + std::to_string(id) + "\r\n701-1\r\n701 BEGIN\r\n";
}
std::string Mark(int id, const std::string& name) {
    return "700-" + std::to_string(id) + "\r\n700-1\r\n700-" + name + "\r\n700 INDEX MARK\r\n";
}
std::string Ended(int id) {
    return "702-" + std::to_string(id) + "\r\n702-1\r\n702 END\r\n";
}
// The service cancelled it: for another program's message, or as the engine asked.
std::string Cancelled(int id) {
    return "703-" + std::to_string(id) + "\r\n703-1\r\n703 CANCELED\r\n";
}
// Every word of message, each as it is heard.
std::vector<std::string> Words(int id, const std::string& message, size_t most = std::string::npos) {
    std::vector<std::string> steps;
    for (size_t at = 0;
         steps.size() < 2 * most && (at = message.find("<mark name=\"", at)) != std::string::npos; ++at)
        steps.insert(steps.end(),
                     {Mark(id, message.substr(at + 12, message.find('"', at + 12) - at - 12)), "sleep 100"});
    return steps;
}
std::vector<std::string> Joined(std::vector<std::vector<std::string>> parts) {
    std::vector<std::string> steps;
    for (auto& part : parts)
        steps.insert(steps.end(), part.begin(), part.end());
    return steps;
}

TEST(SpeechDispatcherEngine, TellsEachWordTheServiceReportsAsARangeOfTheSentence) {
    ServiceAddress address;
    address.Serve([&](const std::string& message) {
        const int id = address.Messages();
        std::vector<std::string> steps = Joined({{Begun(id)}, Words(id, message), {Ended(id)}});
        steps.insert(steps.begin() + 2, Mark(id, "__spd_own")); // the service's own marks are no words
        return steps;
    });
    auto engine = NewSpeechServiceEngine();
    engine->Open();
    std::vector<std::u16string> heard;
    const std::u16string sentence =
        u"<VOICE REQUIRED=\"Name=Microsoft Sam\">Go <emph>on</emph>, caf\u00E9!</VOICE>";
    engine->SetWordListener(
        [&](size_t begin, size_t end) { heard.push_back(sentence.substr(begin, end - begin)); });
    engine->Speak(sentence, [] {});
    EXPECT_EQ(heard, (std::vector<std::u16string>{u"Go", u"on</emph>,", u"caf\u00E9!"}));
}

TEST(SpeechDispatcherEngine, AServiceThatStopsReportingWordsMidSentenceStallsAndThenFails) {
    ServiceAddress address;
    address.Serve([&](const std::string&) {
        const int id = address.Messages();
        return std::vector<std::string>{Begun(id), Mark(id, "w0"), "sleep 30000"}; // then nothing
    });
    auto engine = NewSpeechServiceEngine();
    engine->Open();
    const auto start = Clock::now();
    Clock::duration stalledAfter{};
    const auto waited = Timed([&] {
        try {
            engine->Speak(u"One two three four.", [&] {
                if (stalledAfter == Clock::duration{} && engine->OutputStalled())
                    stalledAfter = Clock::now() - start;
            });
            ADD_FAILURE() << "a sentence the service stopped speaking ended well";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "The speech service stopped responding.");
        }
    });
    // A click may cut the sentence short once a word has taken far longer than words take.
    EXPECT_GE(stalledAfter, 1s);
    EXPECT_LT(stalledAfter, 3s);
    EXPECT_GE(waited, 9s);
    EXPECT_LT(waited, 13s);
    EXPECT_FALSE(engine->OutputStalled()); // of the sentence being spoken, and none is
    EXPECT_LT(Timed([&] { engine.reset(); }), 2s);
}

const std::u16string GoOn = u"<VOICE REQUIRED=\"Name=Microsoft Sam\">Go <emph>on</emph>, caf\u00E9!</VOICE>";

// The words told, and "|" where the sentence is told to be heard again from its start.
std::vector<std::u16string> Heard(
    SpeechEngine& engine, const std::u16string& sentence, const std::function<void()>& whileWaiting = [] {}) {
    std::vector<std::u16string> heard;
    engine.SetWordListener(
        [&](size_t begin, size_t end) { heard.push_back(sentence.substr(begin, end - begin)); });
    engine.SetRestartListener([&] { heard.push_back(u"|"); });
    engine.Speak(sentence, whileWaiting);
    return heard;
}

// Another program's message cuts the sentence short (the service cancels it unasked) after the
// first `cutAfter` words of each send, for `cuts` sends: the sentence goes on from the word it was
// cut at, no word is begun more than twice, and it is heard to its end however often it is cut.
TEST(SpeechDispatcherEngine, ASentenceAnotherProgramCutShortGoesOnFromTheWordItWasCutAt) {
    const struct {
        const char* what;
        size_t cutAfter;
        int cuts;
        std::vector<std::u16string> heard; // "|": goes on from a word
    } cases[] = {
        {"cut once", 2, 1, {u"One", u"two", u"|", u"two", u"three", u"four."}},
        {"cut before its first word", 0, 1, {u"|", u"One", u"two", u"three", u"four."}},
        {"cut every two words",
         2,
         100,
         {u"One", u"two", u"|", u"two", u"three", u"|", u"three", u"four.", u"|", u"four."}},
        {"cut at every word",
         1,
         100,
         {u"One", u"|", u"One", u"|", u"two", u"|", u"two", u"|", u"three", u"|", u"three", u"|", u"four.",
          u"|", u"four."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ServiceAddress address;
        address.Serve([&](const std::string& message) {
            const int id = address.Messages();
            if (id <= c.cuts) return Joined({{Begun(id)}, Words(id, message, c.cutAfter), {Cancelled(id)}});
            return Joined({{Begun(id)}, Words(id, message), {Ended(id)}});
        });
        auto engine = NewSpeechServiceEngine();
        engine->Open();
        EXPECT_EQ(Heard(*engine, u"One two three four."), c.heard);
        // Each send holds the words from the one it goes on from, and nothing before it.
        const std::vector<std::string> texts = address.Texts();
        std::vector<std::u16string> resumedAt;
        for (size_t i = 1; i < c.heard.size(); ++i)
            if (c.heard[i - 1] == u"|") resumedAt.push_back(c.heard[i]);
        ASSERT_EQ(texts.size(), resumedAt.size() + 1);
        for (size_t i = 1; i < texts.size(); ++i) {
            const std::string words = std::regex_replace(texts[i], std::regex("<[^>]*>"), "");
            const std::string word(resumedAt[i - 1].begin(), resumedAt[i - 1].end()); // ASCII
            EXPECT_TRUE(words.starts_with(word)) << texts[i];
        }
    }
}

TEST(SpeechDispatcherEngine, ACancelOfItsOwnEndsTheSentenceAndTheNextOneFollows) {
    ServiceAddress address;
    address.Serve([&](const std::string& message) {
        const int id = address.Messages();
        if (id == 1) return std::vector<std::string>{Begun(id), Mark(id, "w0"), "sleep 300", Cancelled(id)};
        return Joined({{Begun(id)}, Words(id, message), {Ended(id)}});
    });
    auto engine = NewSpeechServiceEngine();
    engine->Open();
    bool cancelled = false;
    std::vector<std::u16string> heard = Heard(*engine, GoOn, [&] {
        if (!cancelled && address.Messages() == 1) engine->Cancel(), cancelled = true;
    });
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(std::count(heard.begin(), heard.end(), u"|"), 0);
    const std::u16string next = u"Next.";
    EXPECT_EQ(Heard(*engine, next), (std::vector<std::u16string>{u"Next."}));
    const std::vector<std::string> texts = address.Texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_NE(texts[1].find("Next."), std::string::npos) << texts[1];
}

TEST(SpeechDispatcherEngine, AServiceThatCutsEverySendShortKeepsAnsweringCancel) {
    ServiceAddress address;
    address.Serve(
        [&](const std::string&) { return std::vector<std::string>{Cancelled(address.Messages())}; });
    auto engine = NewSpeechServiceEngine();
    engine->Open();
    const auto start = Clock::now();
    Clock::time_point cancelledAt{};
    engine->Speak(GoOn, [&] {
        if (cancelledAt == Clock::time_point{} && Clock::now() - start > 1s) {
            engine->Cancel();
            cancelledAt = Clock::now();
        }
    });
    EXPECT_LT(Clock::now() - cancelledAt, 500ms);
    // Sent again and again, but not faster than one send in a tenth of a second.
    EXPECT_GE(address.Messages(), 2);
    EXPECT_LE(address.Messages(), 13);
    EXPECT_LT(Timed([&] { engine->Close(); }), 2s);
}

} // namespace
} // namespace pathwend
