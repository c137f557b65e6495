// Start-up and shut-down of the main window: placement, colour, size, the book, the settings
// file at close, and the window's controls as the user meets them.
#include <QAbstractButton>
#include <QFileInfo>
#include <QFrame>
#include <QHelpEvent>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QToolTip>
#include <algorithm>

#include "platform/ProfileFile.h"
#include "resources/PathwendConst.h"
#include "tests/BadBooks.h"
#include "tests/window/WindowFixture.h"

#include <sys/stat.h>

namespace pathwend {
namespace {

using test::WindowTest;
using test::WriteFile;

// A screen with room for the window anywhere near its design place.
[[maybe_unused]] const bool screens = test::UseOffscreenScreens(
    R"({"screens": [{"name": "wide", "x": 0, "y": 0, "width": 1920, "height": 1200, "logicalDpi": 96, "dpr": 1}]})");

// The halves are taken separately, in whole pixels: on the 1920 by 1200 screen set up above this
// gives 960 - 390 = 570 and 600 - 300 = 300. The 780 by 600 used here is not what size() reports
// for the window, which is 772 by 575.
QPoint Centred() {
    const QSize screen = QGuiApplication::primaryScreen()->size();
    return {screen.width() / 2 - 780 / 2, screen.height() / 2 - 600 / 2};
}

// Left and Top are judged separately, so one bad value does not spoil the other: with Left=abc and
// Top=20 the window is expected at (570, 20). Numbers may be decimal, 0x10 (16) or $20 (32). A
// number that can be read but lies off the screen is pulled to the nearest edge, while 2147483648
// and -2147483649, each one step outside the signed 32-bit range, count as no number and give the
// centre.
TEST_F(WindowTest, PlacesTheWindowFromTheSettingsFile) {
    const struct {
        const char* name;
        std::optional<std::string> settings;
        std::optional<int> left, top; // nullopt: centred
    } cases[] = {
        {"no settings file", std::nullopt, {}, {}},
        {"stored position", "[Metrics]\nLeft=300\nTop=200\n", 300, 200},
        {"names in another case", "[metrics]\nleft=301\nTOP=201\n", 301, 201},
        {"letters", "[Metrics]\nLeft=abc\nTop=20\n", {}, 20},
        {"hexadecimal", "[Metrics]\nLeft=0x10\nTop=$20\n", 16, 32},
        {"negative: moved onto the screen", "[Metrics]\nLeft=-50\nTop=-40\n", 0, 0},
        {"beyond the screen: moved onto it", "[Metrics]\nLeft=1900\nTop=1190\n", 1920 - 780, 1200 - 600},
        {"outside 32 bits", "[Metrics]\nLeft=2147483648\nTop=-2147483649\n", {}, {}},
        {"other section only", "[Bookmarks]\nLeft=5\nTop=5\n", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what an earlier case left at the path, so that a case without settings cannot
        // read a stale position.
        QFile::remove(settingsPath);
        Open("Text.\n", c.settings);
        EXPECT_EQ(window->x(), c.left.value_or(Centred().x()));
        EXPECT_EQ(window->y(), c.top.value_or(Centred().y()));
        window.reset();
    }
    // Unusable numbers fall back to the centre silently; none of the cases may raise a message.
    EXPECT_TRUE(errors.empty());
}

// The colour depends on the seed alone, so the test can work out the window's colour by calling
// RandomWindowColour with the fixture's seed.
TEST_F(WindowTest, ColourIsDrawnFromTheSeedInTheRange0To254) {
    Open("Text.\n");
    EXPECT_EQ(window->palette().color(QPalette::Window), RandomWindowColour(seed));
    EXPECT_NE(RandomWindowColour(seed), RandomWindowColour(seed + 1));

    // Both bounds start at the wrong end, so the first samples replace them. The 20000 seeds give
    // 60000 components, about 235 for each of the 255 values if they are evenly spread, which is
    // ample to meet both 0 and 254. The seeds are fixed, so the outcome is the same on each run,
    // and a single 255 would fail the last check.
    int lowest = 255, highest = 0;
    for (uint32_t s = 0; s < 20000; ++s) {
        const QColor colour = RandomWindowColour(s);
        for (int component : {colour.red(), colour.green(), colour.blue()}) {
            lowest = std::min(lowest, component);
            highest = std::max(highest, component);
        }
    }
    EXPECT_EQ(lowest, 0);
    EXPECT_EQ(highest, 254);
}

TEST_F(WindowTest, WithoutTheBookTheWindowStillOpensSizedColouredAndPlaced) {
    const QString previous = QDir::currentPath();
    // The book path used here is relative, so the current folder decides where it is looked for.
    // In the empty temporary folder it cannot be found.
    ASSERT_TRUE(QDir::setCurrent(folder.path())); // no Pathwend.rtf here
    PathwendOptions options = Options();
    options.bookPath = BookFileName;
    Open(std::nullopt, "[Metrics]\nLeft=40\nTop=30\n", options);
    // The current folder belongs to the whole process, so it is put back before the checks and
    // later tests do not run in a folder that is about to be deleted.
    QDir::setCurrent(previous);

    EXPECT_EQ(errors, std::vector<QString>{"Cannot open file Pathwend.rtf: No such file or directory."});
    EXPECT_EQ(window->size(), QSize(772, 575));
    // The maximum equals the size, so the window cannot be enlarged even when loading the book has
    // failed.
    EXPECT_EQ(window->maximumSize(), QSize(772, 575));
    EXPECT_EQ(window->palette().color(QPalette::Window), RandomWindowColour(seed));
    EXPECT_EQ(window->pos(), QPoint(40, 30));
    EXPECT_EQ(window->riched->TextLength(), 0);
}

// On Linux a folder can be opened for reading, and the failure comes only with the first read. The
// message therefore has to name the folder as the cause, unlike the one for a missing file.
TEST_F(WindowTest, AFolderNamedLikeTheBookIsReportedAsNotOpened) {
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir(folder.path()).mkdir("Pathwend.rtf"));
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    PathwendOptions options = Options();
    options.bookPath = BookFileName;
    Open(std::nullopt, std::nullopt, options);
    QDir::setCurrent(previous);

    EXPECT_EQ(errors, std::vector<QString>{"Cannot open file Pathwend.rtf: it is a folder."});
    EXPECT_EQ(window->riched->TextLength(), 0);
}

// The loader refuses files that are no book at once: what the file is in the error box, an
// empty view, and no wait for a writer of a named pipe.
TEST_F(WindowTest, FilesThatAreNoBookAreReportedWithTheirCause) {
    for (const test::BadBook& book : test::MakeBadBooks(folder.filePath("books").toStdString())) {
        SCOPED_TRACE(book.name);
        // Emptied for each book, so that the count of one below belongs to this book alone.
        errors.clear();
        PathwendOptions options = Options();
        options.bookPath = book.path.string();
        Open(std::nullopt, std::nullopt, options);
        ASSERT_EQ(errors.size(), 1u);
        // Only the start of the message is compared; whatever follows the cause is left open.
        EXPECT_TRUE(errors[0].startsWith(QString::fromStdString(book.message))) << errors[0].toStdString();
        EXPECT_EQ(window->riched->TextLength(), 0);
        window.reset();
    }
}

// A settings file that is a named pipe or a folder: the window opens centred without waiting,
// and at close says why it cannot save and leaves it as it is.
TEST_F(WindowTest, ASettingsFileThatIsNoFileGivesTheDefaultsAndIsKept) {
    // Each case pairs a function that puts something other than a regular file at the settings
    // path with the cause expected in the message. An ASSERT inside such a lambda leaves the
    // lambda and not the test, and it compiles because the lambda returns nothing.
    const std::pair<std::function<void()>, QString> cases[] = {
        {[&] { ASSERT_EQ(::mkfifo(settingsPath.toLocal8Bit().constData(), 0600), 0); },
         "it is a named pipe (FIFO)"},
        {[&] { ASSERT_TRUE(QDir().mkdir(settingsPath)); }, "it is a folder."}, // the box's period
    };
    for (const auto& [make, cause] : cases) {
        SCOPED_TRACE(cause.toStdString());
        errors.clear();
        // Has to come before Open, so that the window meets the pipe or folder when it reads its
        // settings as well as when it saves them.
        make();
        Open("Text.\n");
        EXPECT_EQ(window->pos(), Centred());
        Close();
        // The list was emptied before Open, so a single message means that opening was silent and
        // only the close reported.
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].toStdString(),
                  ("Unable to write to " + settingsPath + ": " + cause).toStdString());
        // A save that wrote a new file and renamed it over the pipe would leave a regular file
        // here.
        EXPECT_FALSE(QFileInfo(settingsPath).isFile());
        // Both calls run for both cases, and the one that does not fit simply fails: remove()
        // takes away the pipe but not a folder, rmdir() the empty folder but not a pipe. The path
        // is then free for the next case.
        QFile::remove(settingsPath);
        QDir().rmdir(settingsPath);
    }
}

// A settings file saved by a Windows editor in UTF-16: the position is read from it, and the
// position written at close keeps the file in UTF-16 with all it held.
TEST_F(WindowTest, AUtf16SettingsFileIsReadAndStaysUtf16) {
    // The text is held as UTF-8 in memory, where \xC3\xA9 is one accented letter in two bytes. It
    // is there to show that characters outside ASCII survive the way to UTF-16 and back.
    const std::string before = EncodeProfileText(
        {ProfileEncoding::Utf16Le, "; Fen\xC3\xA9\r\n[Metrics]\r\nLeft=300\r\nTop=200\r\n", {}});
    Open("Text.\n", before);
    EXPECT_EQ(window->pos(), QPoint(300, 200));
    window->move(123, 45);
    Close();
    const ProfileText after = DecodeProfileText(Settings());
    EXPECT_EQ(after.encoding, ProfileEncoding::Utf16Le);
    // The place where reading stopped follows in a section of its own.
    EXPECT_EQ(after.text.substr(0, after.text.find("\r\n[Reading]")),
              "; Fen\xC3\xA9\r\n[Metrics]\r\nLeft=123\r\nTop=45\r\n");
    // Encoding the decoded text again must give the very bytes on disk. Lines added at close in
    // another encoding, or anything lost in decoding, would break the match.
    EXPECT_EQ(EncodeProfileText(after), Settings());
    EXPECT_TRUE(errors.empty());
}

TEST_F(WindowTest, LoadsABookThatIsNotRtfAsPlainText) {
    Open("First line\nSecond line\n");
    EXPECT_TRUE(errors.empty());
    // Text() gives line breaks as CR LF although the book has bare LF, so expected texts have to
    // be written with \r\n.
    EXPECT_EQ(window->riched->Text(), "First line\r\nSecond line\r\n");
}

// Longer than the limit the view has while the book loads (0xFFFFF characters): nothing is cut.
TEST_F(WindowTest, ABookLongerThanTheInitialLimitLoadsWhole) {
    std::string book;
    // Builds at least 1048575 + 100000 = 1148575 bytes, well past the limit. The lines are
    // numbered, and the last words have no line break after them.
    for (int line = 0; book.size() < 0xFFFFF + 100000; ++line)
        book += "Line " + std::to_string(line) + " of a long book.\n";
    book += "The end.";
    Open(book);
    EXPECT_TRUE(errors.empty());
    const std::string text = window->riched->Text();
    EXPECT_GT(text.size(), 0xFFFFFu);
    // The size alone would not show a few lines missing at the end. The closing words prove that
    // the last part of the book arrived.
    EXPECT_TRUE(text.ends_with(" of a long book.\r\nThe end."));
}

TEST_F(WindowTest, WithoutASpeechEngineTheWindowCannotBeCreated) {
    PathwendOptions options = Options();
    // An empty pointer is how the source says that there is no engine. The window's creation then
    // throws, and Open lets the exception through to the test.
    options.engineSource = [] { return std::shared_ptr<SpeechEngine>(); };
    EXPECT_THROW(Open("Text.\n", std::nullopt, options), std::runtime_error);
}

TEST_F(WindowTest, ClosingWritesOnlyThePositionAndKeepsEverythingElse) {
    const std::string original = "; kept by hand\n[Bookmarks]\nLine=7\n\n[Other]\nkey = value\n";
    Open("Text.\n", original);
    window->move(123, 45);
    Close();
    const std::string after = Settings();
    // The old content must come back byte for byte as the start of the new file, including the
    // comment, the blank line, the spaces around the equals sign and the bare LF line ends.
    EXPECT_EQ(after.substr(0, original.size()), original);
    EXPECT_EQ(ProfileGetString(after, "Metrics", "Left"), "123");
    EXPECT_EQ(ProfileGetString(after, "Metrics", "Top"), "45");
    EXPECT_EQ(ProfileGetString(after, "Reading", "Position"), "0");
    EXPECT_EQ(ProfileGetString(after, "Reading", "Book").value_or("").size(), 16u);
    // Two equals signs come from the original (Line and key) and four from the close: Left, Top,
    // Position and Book. Any further key written at close would make it seven.
    EXPECT_EQ(std::count(after.begin(), after.end(), '='), 6);
    EXPECT_TRUE(errors.empty());
}

TEST_F(WindowTest, FirstCloseCreatesTheFileWithThePosition) {
    Open("Text.\n");
    const QPoint position = window->pos();
    Close();
    const std::string after = Settings();
    EXPECT_EQ(ProfileGetString(after, "Metrics", "Left"), std::to_string(position.x()));
    EXPECT_EQ(ProfileGetString(after, "Metrics", "Top"), std::to_string(position.y()));
    // A section the user has not used is not created along with the position.
    EXPECT_EQ(after.find("Bookmarks"), std::string::npos);
}

TEST_F(WindowTest, AnUnwritableSettingsFileAtCloseIsReportedAndTheWindowStillGoes) {
    // A regular file stands where the path needs a folder, so the system refuses with "Not a
    // directory". This holds for a test run as root too, which missing write permission would not
    // stop.
    WriteFile(folder.filePath("blocker"), "a file, not a folder");
    settingsPath = folder.filePath("blocker/pathwend.INI");
    Open("Text.\n");
    Close();
    EXPECT_EQ(errors, std::vector<QString>{"Unable to write to " + settingsPath + ": Not a directory."});
}

// What waits for the window's first paint (the voice, the media keys) sees it, whatever covers it.
TEST_F(WindowTest, TheWindowItselfPaintsWhenItShows) {
    Open("Text.\n");
    // Latches the first paint event and returns false, so that the event still reaches the window
    // and the painting goes on as usual.
    struct PaintSeen : QObject {
        bool seen = false;
        bool eventFilter(QObject*, QEvent* event) override {
            seen = seen || event->type() == QEvent::Paint;
            return false;
        }
    } paint;
    // Installed before show(), or the first paint could pass unseen.
    window->installEventFilter(&paint);
    window->show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return paint.seen; }));
    window->removeEventFilter(&paint);
}

TEST_F(WindowTest, ShowsItsCaptionAndKeepsItsSize) {
    Open("Text.\n");
    Show();
    EXPECT_EQ(window->windowTitle(), " Recitron for Tolliver's \"Pathwend\"");
    window->resize(900, 700);
    // The request for 900 by 700 is cut back to the fixed 772 by 575.
    EXPECT_EQ(window->size(), QSize(772, 575));
    EXPECT_FALSE(window->windowIcon().isNull());
}

TEST_F(WindowTest, OpensWithReadFocusedAndTabGoesThroughTheViewTheButtonsAndEachLink) {
    Open("Text.\n");
    Show();
    // Keyboard focus exists only in an active window, so without this step focusWidget() could be
    // null and the key clicks below would have no target.
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    EXPECT_EQ(QApplication::focusWidget(), window->btnRead);
    // The ring starts after Read, which has the focus at first, and ends with Read, so the last
    // step checks that Tab wraps round. A control added to the window has to be entered here at
    // its place.
    const std::vector<QWidget*> order = {window->btnStop,
                                         window->btnSetBookmark,
                                         window->btnGoToBookmark,
                                         window->lblTolliverLink,
                                         window->lblBrindlewickLink,
                                         window->lblQuillaby,
                                         window->lblDrumlow,
                                         window->lblCragmoor,
                                         window->lblOsterfell,
                                         window->lblFenmarrowReader,
                                         window->lbl4Novels,
                                         window->lblAllSoftware,
                                         window->lblemail,
                                         window->btnIncreaseFont,
                                         window->btnClose,
                                         window->riched,
                                         window->btnRead};
    for (QWidget* expected : order) {
        // The key goes to whichever widget has the focus at that moment. When that is the book
        // view, it has to pass Tab on instead of taking it as text.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), expected) << expected->objectName().toStdString();
    }
    // Focus is on Read, the last entry, so the way back starts one before it, at the view, and
    // ends at Stop. That is 16 steps for the 17 entries.
    for (auto back = order.rbegin() + 1; back != order.rend(); ++back) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(QApplication::focusWidget(), *back) << (*back)->objectName().toStdString();
    }
}

TEST_F(WindowTest, AltCClosesTheWindow) {
    Open("Text.\n");
    Show();
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window.get(), Qt::Key_C, Qt::AltModifier);
    // The close may come some time after the key click returns, so it is waited for, at most 100
    // times 20 ms, or two seconds.
    for (int i = 0; i < 100 && window->isVisible(); ++i)
        QTest::qWait(20);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(WindowTest, ThePanelsHintShowsOverThePanelAndEveryLabel) {
    Open("Text.\n");
    Show();
    std::vector<QWidget*> targets = {window->pnlSpeaking};
    for (QLabel* label : window->pnlSpeaking->findChildren<QLabel*>())
        targets.push_back(label);
    ASSERT_EQ(targets.size(), 12u); // the panel, the heading and ten links
    for (QWidget* target : targets) {
        SCOPED_TRACE(target->objectName().toStdString());
        // Only the panel has a hint of its own. A label without one ignores the tooltip event, and
        // Qt then offers it to the parent, which is how the panel's text appears over the labels.
        EXPECT_TRUE(target->toolTip().isEmpty() || target == window->pnlSpeaking);
        QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), target->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(target, &help);
        EXPECT_EQ(QToolTip::text(), "You must be online for these links to work");
        QToolTip::hideText();
    }
}

// The program itself, as it starts: the window with the book is drawn before the speech engines
// and their libraries are loaded, and they load right after it (the dynamic loader's own account
// of what it opens, in one stream with the program's mark of its first paint).
TEST(Program, LoadsTheSpeechEnginesOnlyOnceTheWindowHasPainted) {
    SKIP_WHERE_QT_CANNOT_START_A_PROCESS();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (const char* file : {"pathwend", "pathwend-engines.so"})
        ASSERT_TRUE(QFile::copy(QStringLiteral(PATHWEND_BINARY_DIR "/") + file, folder.filePath(file)))
            << file;
    ASSERT_TRUE(QFile::copy(QStringLiteral(PATHWEND_SOURCE_DIR "/resources/Pathwend.rtf"),
                            folder.filePath("Pathwend.rtf")));
    ASSERT_TRUE(QDir(folder.path()).mkdir("runtime"));
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Without the bus address and with an empty runtime folder, the program cannot find the
    // session bus or the sockets of the sound and speech servers of whoever runs the test.
    environment.remove("DBUS_SESSION_BUS_ADDRESS");
    environment.insert("XDG_RUNTIME_DIR", folder.filePath("runtime"));
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("PATHWEND_EXIT_AFTER_SHOW", "1");
    // Makes the glibc loader write a line with "file=" and the library's name to the error output
    // when it is asked for a library.
    environment.insert("LD_DEBUG", "files");
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(folder.path());
    // Merging both outputs keeps the lines in the order they were written, so a line's index can
    // stand for its time. That is what the comparison with the paint mark relies on.
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(folder.filePath("pathwend"), {});
    ASSERT_TRUE(program.waitForFinished(120000));
    const QStringList lines = QString::fromLocal8Bit(program.readAll()).split('\n');
    // The first line that holds every one of the words, or -1.
    const auto first = [&](const QStringList& words) {
        for (qsizetype i = 0; i < lines.size(); ++i)
            if (std::all_of(words.begin(), words.end(),
                            [&](const QString& w) { return lines[i].contains(w); }))
                return i;
        return qsizetype{-1};
    };
    const qsizetype painted = first({QStringLiteral("painted ")});
    // Must hold before the loop: with -1 here, any library that was loaded at all would seem to
    // come after the paint.
    ASSERT_GE(painted, 0) << lines.join('\n').toStdString();
    for (const char* library : {"pathwend-engines.so", "libespeak-ng.so", "libflite.so", "libestools.so",
                                "libpulse.so", "libspeechd.so"}) {
        SCOPED_TRACE(library);
        const qsizetype loaded = first({QStringLiteral("file="), QString::fromUtf8(library)});
        // Compares the first mention of the library, so an early load cannot hide behind a later
        // one. A library that never appears gives -1, which also fails, with its own text.
        EXPECT_GT(loaded, painted) << (loaded < 0 ? "never loaded" : lines[loaded].toStdString());
    }
}

TEST_F(WindowTest, GlyphsHaveADisabledImageAndATransparentBackground) {
    Open("Text.\n");
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        SCOPED_TRACE(button->objectName().toStdString());
        const int size = button->iconSize().width();
        const QImage normal = button->icon().pixmap(size, QIcon::Normal).toImage();
        const QImage disabled = button->icon().pixmap(size, QIcon::Disabled).toImage();
        // The size is taken from the icon's width alone, so this check also shows that the image
        // is square, which the pixel loops below need to stay within it.
        EXPECT_EQ(normal.size(), QSize(size, size));
        EXPECT_NE(normal, disabled);
        EXPECT_EQ(qAlpha(normal.pixel(0, size - 1)), 0);
        // qRgb gives a fully opaque colour, so what is looked for is olive that would be seen.
        // ASSERT stops at the first such pixel instead of reporting hundreds.
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                ASSERT_NE(normal.pixel(x, y), qRgb(128, 128, 0)) << "olive is the transparent key";
    }
}

} // namespace
} // namespace pathwend
