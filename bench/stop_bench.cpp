// How soon the window answers a listener during a pass, through the real engine into a null sink:
// from Stop to silence, from Close to silence, from a sentence step back to the first sound of the
// sentence it goes back to, from the media keys' Next to the first sound of the next paragraph,
// and from Font Size + to the view in its new size (target for each: 300 ms); and how many Stops
// in the pause after a sentence's last word go on with the next sentence (all should). The window
// runs offscreen on the shipped book; the keys come from timers inside its event loop, as a key
// press would.
// Usage: stop_bench builtin|service [runs]; run by bench/bench-stop.sh, which provides a private
// sound server with a null sink (and the speech service). builtin: the voices linked as libraries,
// the natural ones a listener who chose nothing hears (a neural voice where one is installed).
#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cwctype>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/SpeechBench.h"
#include "platform/widgets/TRichEdit.h"
#include "speech/EngineChoice.h"
#include "speech/Voices.h"
#include "tests/e2e/SinkMonitor.h"
#include "window/ListeningMenu.h"
#include "window/PathwendMain.h"

namespace {

using namespace pathwend;
using bench::Median;
using bench::Ms;
using Clock = std::chrono::steady_clock;

// The engine, noting when each text is handed to it.
class TimedEngine : public SpeechEngine {
  public:
    explicit TimedEngine(std::shared_ptr<SpeechEngine> engine) : engine_(std::move(engine)) {}
    void Open() override { engine_->Open(); }
    void Close() override { engine_->Close(); }
    void Cancel() override { engine_->Cancel(); }
    bool OutputStalled() const override { return engine_->OutputStalled(); }
    // Passes the words on, noting when the text's last word is heard.
    void SetWordListener(HeardWordListener listener) override {
        engine_->SetWordListener([this, listener = std::move(listener)](size_t begin, size_t end) {
            if (end > lastWordStart_) lastWordHeard_ = Clock::now();
            if (listener) listener(begin, end);
        });
    }
    void Speak(const std::u16string& sapiXml, const std::function<void()>& whileWaiting,
               const VoiceParams& voice) override {
        {
            std::lock_guard lock(m_);
            started_.push_back(Clock::now());
        }
        lastWordStart_ = LastWordStart(sapiXml);
        lastWordHeard_ = {};
        speaking_ = true;
        engine_->Speak(sapiXml, whileWaiting, voice);
        speaking_ = false;
    }
    // Whether a text is being spoken whose last word has been heard (on the speaking thread).
    bool LastWordHeard() const { return speaking_ && lastWordHeard_ != Clock::time_point{}; }
    // The first text handed over at or after t.
    Clock::time_point StartedAfter(Clock::time_point t) {
        std::lock_guard lock(m_);
        for (Clock::time_point s : started_)
            if (s >= t) return s;
        return t;
    }

  private:
    // Where the last letter or digit outside the markup begins its word.
    static size_t LastWordStart(const std::u16string& sapi) {
        size_t last = 0;
        bool inTag = false, inWord = false;
        for (size_t i = 0; i < sapi.size(); ++i) {
            const char16_t c = sapi[i];
            inTag = c == u'<' || (inTag && c != u'>');
            const bool letter = !inTag && c != u'>' && (std::iswalnum(static_cast<wint_t>(c)) || c == u'\'');
            if (letter && !inWord) last = i;
            inWord = letter;
        }
        return last;
    }

    std::shared_ptr<SpeechEngine> engine_;
    std::mutex m_;
    std::vector<Clock::time_point> started_;
    size_t lastWordStart_ = 0;
    Clock::time_point lastWordHeard_{};
    bool speaking_ = false;
};

void Pump(std::chrono::milliseconds how_long) {
    const auto until = Clock::now() + how_long;
    while (Clock::now() < until) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

} // namespace

int main(int argc, char** argv) {
    const bool service = argc > 1 && std::string(argv[1]) == "service";
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir folder;
    try {
        e2e::SinkMonitor monitor;
        auto engine = std::make_shared<TimedEngine>(
            EngineSourceFor(service ? EngineKind::SpeechService : EngineKind::BuiltIn)());
        std::vector<double> stop, close, back, next, font;
        int pauses = 0, pausesHeard = 0; // Stops in the pause after a sentence's last word
        for (int run = 0; run < runs; ++run)
            for (const char* what : {"stop", "close", "back", "next", "font", "pause"}) {
                PathwendOptions options;
                options.settingsPath = folder.filePath("pathwend.INI").toStdString();
                options.bookPath = std::string(PATHWEND_SOURCE_DIR) + "/resources/Pathwend.rtf";
                options.engineSource = [engine] { return engine; };
                TfPathwendMain window(options);
                window.show();
                // Long sentences of the first chapter, a different place each run.
                const int32_t at = window.riched->FindText("CHAPTER I\r", 0, window.riched->TextLength());
                window.riched->SetSelStart(at + 600 * run);
                monitor.WaitForQuiet();
                Clock::time_point key{}, enlarged{};
                const std::string step(what);
                QTimer::singleShot(2500, &window, [&] {
                    key = Clock::now();
                    if (step == "stop") window.btnStop->click();
                    if (step == "close") window.btnClose->click();
                    if (step == "back") window.Listening().SentenceBackAction()->trigger();
                    if (step == "next") window.GoToNextParagraph();
                    if (step == "font") {
                        const double before = window.riched->DefaultFontPointSize();
                        window.btnIncreaseFont->click();
                        window.riched->viewport()->repaint();
                        if (window.riched->DefaultFontPointSize() > before) enlarged = Clock::now();
                    }
                    if (step == "back" || step == "next" || step == "font")
                        QTimer::singleShot(1500, window.btnStop, &QPushButton::click);
                });
                // Stop in the pause after a sentence's last word: its sound has ended 80 ms ago
                // while the sentence is still being spoken.
                int32_t pausedIn = -1;
                QTimer pause;
                if (step == "pause") {
                    QObject::connect(&pause, &QTimer::timeout, &window, [&] {
                        const bool quiet = Clock::now() - monitor.LastLoud() >= std::chrono::milliseconds(80);
                        if (!engine->LastWordHeard() || !quiet) return;
                        pause.stop();
                        pausedIn = window.ListeningPosition();
                        window.btnStop->click();
                    });
                    QTimer::singleShot(2500, &pause, [&] { pause.start(5); });
                    QTimer::singleShot(30000, window.btnStop, &QPushButton::click);
                }
                window.btnRead->click(); // returns when the pass has ended
                Pump(std::chrono::milliseconds(1000));
                if (step == "pause") {
                    if (pausedIn < 0) continue;
                    ++pauses;
                    pausesHeard += window.riched->SelStart() > pausedIn; // the caret went on
                    continue;
                }
                // Only a key that came while the voice was heard counts.
                if (monitor.FirstLoudAfter(key - std::chrono::milliseconds(400)) >= key) {
                    std::fprintf(stderr, "run %d, %s: the voice was silent at the key; not counted\n", run, what);
                    continue;
                }
                if (step == "font") {
                    if (enlarged == Clock::time_point{})
                        throw std::runtime_error("Font Size + changed nothing");
                    font.push_back(Ms(enlarged - key));
                } else if (step == "back" || step == "next") {
                    const Clock::time_point again = engine->StartedAfter(key);
                    (step == "back" ? back : next).push_back(Ms(monitor.FirstLoudAfter(again) - key));
                } else {
                    // Nothing speaks after the key but what was cut: its last sound is the silence.
                    (step == "stop" ? stop : close).push_back(std::max(0.0, Ms(monitor.LastLoud() - key)));
                }
            }
        const auto report = [](const char* what, const std::vector<double>& ms) {
            std::printf("%-48s median %6.0f ms (runs:", what, Median(ms));
            for (double m : ms)
                std::printf(" %.0f", m);
            std::printf(")\n");
        };
        if (service) {
            std::printf("engine: speech service\n");
        } else {
            const VoiceSettings natural = NaturalVoiceSettings();
            std::printf("engine: the built-in voices, narrator %s, dialogue %s\n", natural.narrator.c_str(),
                        natural.dialogue.empty() ? natural.narrator.c_str() : natural.dialogue.c_str());
        }
        report("Stop -> silence", stop);
        report("Close -> silence", close);
        report("sentence back -> its first sound", back);
        report("media keys' Next -> the paragraph's first sound", next);
        report("Font Size + -> the view in its new size", font);
        std::printf("Stop in the pause after a sentence's last word: %d of %d went on with the next one\n",
                    pausesHeard, pauses);
        const bool met = Median(stop) <= 300 && Median(close) <= 300 && Median(back) <= 300 &&
                         Median(next) <= 300 && Median(font) <= 300;
        std::printf("target: 300 ms each: %s\n", met ? "met" : "NOT met");
        return met ? 0 : 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "stop_bench: %s\n", error.what());
        return 2;
    }
}
