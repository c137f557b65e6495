#pragma once
// The real main window on Qt's offscreen platform, with a recording speech engine, a recorder
// for the error box and the URL handler, and its settings file and book in a temporary folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/widgets/ErrorBox.h"
#include "platform/widgets/ShellOpen.h"
#include "platform/widgets/TRichEdit.h"
#include "window/PathwendMain.h"

// Skips a test that has Qt start a process: ThreadSanitizer's runtime fails a check in the child
// that Qt's clone makes.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define SKIP_WHERE_QT_CANNOT_START_A_PROCESS()                                                               \
    GTEST_SKIP() << "ThreadSanitizer's runtime fails a check when Qt starts a process (clone)"
#endif
#endif
#ifndef SKIP_WHERE_QT_CANNOT_START_A_PROCESS
#define SKIP_WHERE_QT_CANNOT_START_A_PROCESS() (void)0
#endif

namespace pathwend::test {

// Before the application exists: Qt's offscreen platform (unless the tests run on another) gets
// the screens of a configuration (a JSON "screens" list of name, x, y, width, height,
// logicalDpi and dpr), given here as its text.
inline bool UseOffscreenScreens(const char* json) {
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && platform != "offscreen") return false;
    static QTemporaryDir folder;
    const QString path = folder.filePath("screens.json");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write(json);
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + path.toLocal8Bit());
    return true;
}

inline void EnsureApplication() {
    static int argc = 1;
    static char name[] = "pathwend_test";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv); // lives until the process ends
}

// Records every text it is given; plays a test's events while the n-th text (1-based) is spoken.
class RecordingEngine : public SpeechEngine {
  public:
    std::vector<std::string> spoken; // UTF-8
    std::vector<VoiceParams> voices; // how each text was to be voiced
    int cancels = 0;
    int depth = 0, maxDepth = 0; // Speak calls running inside one another
    std::function<void(size_t n)> whileSpeaking;
    size_t failOn = 0;  // this Speak throws, 0 never
    size_t stallOn = 0; // this Speak waits on a sound output that has stopped, until cancelled
    bool stalled = false;

    void Open() override {}
    void Close() override {}
    void Cancel() override { ++cancels; }
    bool OutputStalled() const override { return stalled; }
    void Speak(const std::u16string& sapiXml, const std::function<void()>& whileWaiting,
               const VoiceParams& voice) override {
        spoken.push_back(QString::fromStdU16String(sapiXml).toStdString());
        voices.push_back(voice);
        const size_t n = spoken.size();
        if (n == failOn) throw std::runtime_error("The audio output failed");
        maxDepth = std::max(maxDepth, ++depth);
        const int cancelsBefore = cancels;
        whileWaiting();
        if (whileSpeaking) whileSpeaking(n);
        whileWaiting();
        stalled = n == stallOn;
        for (int wait = 0; stalled && cancels == cancelsBefore && wait < 1000; ++wait)
            whileWaiting();
        stalled = false;
        --depth;
    }
};

// Each word of the SAPI text outside the markup, as [begin, end).
inline std::vector<std::pair<size_t, size_t>> WordsOf(const std::u16string& sapi) {
    std::vector<std::pair<size_t, size_t>> words;
    bool inTag = false;
    size_t start = std::u16string::npos;
    for (size_t i = 0; i <= sapi.size(); ++i) {
        const char16_t c = i < sapi.size() ? sapi[i] : u' ';
        const bool letter = !inTag && c != u'<' && c != u' ' && c != u'.' && c != u',';
        if (letter && start == std::u16string::npos) start = i;
        if (!letter && start != std::u16string::npos) {
            words.emplace_back(start, i);
            start = std::u16string::npos;
        }
        if (c == u'<') inTag = true;
        if (c == u'>') inTag = false;
    }
    return words;
}

// Speaks by telling the window of each word in turn (or of the ranges a test gives), running the
// test's check after each.
class WordEngine : public RecordingEngine {
  public:
    std::function<std::vector<std::pair<size_t, size_t>>(const std::u16string&)> words = WordsOf;
    std::function<void(size_t sentence, size_t word)> afterWord;

    void SetWordListener(HeardWordListener listener) override { listener_ = std::move(listener); }
    void SetRestartListener(RestartListener listener) override { restart_ = std::move(listener); }
    // The text being spoken is cut short and goes on from its word-th word, which is heard (a
    // speech service speaks on after another program's message).
    void HeardAgainFrom(const std::u16string& sapiXml, size_t word) {
        if (restart_) restart_();
        const auto ranges = words(sapiXml);
        if (listener_ && word < ranges.size()) listener_(ranges[word].first, ranges[word].second);
    }
    void Speak(const std::u16string& sapiXml, const std::function<void()>& whileWaiting,
               const VoiceParams& voice) override {
        RecordingEngine::Speak(sapiXml, whileWaiting, voice);
        const auto ranges = words(sapiXml);
        for (size_t i = 0; i < ranges.size(); ++i) {
            if (listener_) listener_(ranges[i].first, ranges[i].second);
            whileWaiting();
            if (afterWord) afterWord(spoken.size(), i);
        }
    }

  private:
    HeardWordListener listener_;
    RestartListener restart_;
};

// Runs the window's events until done() holds, or ten seconds pass; whether it holds.
inline bool Until(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

inline std::string ReadFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll().toStdString();
}

inline void WriteFile(const QString& path, const std::string& text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.data(), static_cast<qint64>(text.size()));
}

struct WindowTest : ::testing::Test {
    QTemporaryDir folder;
    QString settingsPath = folder.filePath("pathwend.INI");
    QString bookPath = folder.filePath("book.txt");
    std::shared_ptr<RecordingEngine> engine = std::make_shared<RecordingEngine>();
    std::vector<QString> errors; // texts of the error box
    std::vector<QString> opened; // URLs handed to the desktop
    uint32_t seed = 4711;
    std::unique_ptr<TfPathwendMain> window;

    WindowTest() {
        EnsureApplication();
        SetErrorBoxObserver([this](const QString&, const QString& text) { errors.push_back(text); });
        SetUrlHandler([this](const QString& url) { opened.push_back(url); });
    }
    ~WindowTest() override {
        window.reset();
        SetErrorBoxObserver({});
        SetUrlHandler({});
    }

    PathwendOptions Options() {
        PathwendOptions options;
        options.settingsPath = settingsPath.toStdString();
        options.bookPath = bookPath.toStdString();
        options.engineSource = [engine = engine] { return engine; };
        options.randomSeed = [this] { return seed; };
        return options;
    }
    // Opens the window on a plain-text book (when given) and a settings file (when given).
    TfPathwendMain& Open(std::optional<std::string> book, std::optional<std::string> settings = std::nullopt,
                         PathwendOptions options = {}) {
        if (book) WriteFile(bookPath, *book);
        if (settings) WriteFile(settingsPath, *settings);
        if (options.settingsPath.empty()) options = Options();
        window = std::make_unique<TfPathwendMain>(std::move(options));
        return *window;
    }
    // Shows the window and lets it lay out its text.
    void Show() {
        window->show();
        QApplication::processEvents();
    }
    void Close() { window.reset(); }
    std::string Settings() const { return ReadFile(settingsPath); }
};

} // namespace pathwend::test
