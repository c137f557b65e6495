/*
 * Checks how error messages and the title are worded, and how addresses are opened. An observer or
 * handler installed by the test receives what would otherwise reach the desktop; each is removed
 * again before its test ends, since it holds references to that test's locals. The last test
 * installs no handler but swaps PATH, then turns the event loop until the opener's outcome is
 * known.
 */
#include "platform/widgets/ErrorBox.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <optional>
#include <ostream>
#include <utility>
#include <vector>

#include "platform/widgets/ShellOpen.h"
#include "tests/platform/widgets/QtTestApplication.h"

// Readable QStrings in failure messages.
void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace pathwend {
namespace {

// Only the last character counts. '?' (3F) sorts after '.' (2E), so "abc?" becomes "abc?."; ')'
// (29) sorts before it and stays bare. An empty message has no last character and stays empty.
TEST(ErrorBoxText, AddsAPeriodOnlyAfterACharacterThatSortsAfterIt) {
    const std::vector<std::pair<QString, QString>> cases = {
        {"abc", "abc."},   {"abc.", "abc."}, {"abc!", "abc!"}, // '!' sorts before '.'
        {"abc?", "abc?."}, {"abc)", "abc)"}, {"12", "12."},    {"caf\u00e9", "caf\u00e9."}, {"", ""},
    };
    for (const auto& [message, text] : cases)
        EXPECT_EQ(ErrorBoxText(message), text) << message.toStdString();
}

// Directories are dropped before the period is looked for, so the one in /home/x.y/Reader does not
// cut the title.
TEST(ApplicationTitle, KeepsTheFirstCharacterAndLowersTheRestOfTheNameBeforeItsFirstPeriod) {
    const std::vector<std::pair<QString, QString>> cases = {
        {"/usr/bin/pathwend", "pathwend"}, {"/opt/PathWend.bin", "Pathwend"}, {"/opt/PATHWEND", "Pathwend"},
        {"/opt/my.reader.exe", "my"},      {"/home/x.y/Reader", "Reader"},
    };
    for (const auto& [path, title] : cases)
        EXPECT_EQ(ApplicationTitleFor(path), title) << path.toStdString();
}

TEST(ShowErrorBox, HandsCaptionAndTextToTheObserver) {
    std::vector<std::pair<QString, QString>> shown;
    SetErrorBoxObserver(
        [&](const QString& caption, const QString& text) { shown.emplace_back(caption, text); });
    ShowErrorBox(nullptr, std::string("Cannot open file Pathwend.rtf"));
    ShowErrorBox(nullptr, std::string("Caf\xE9"));
    ShowErrorBox(nullptr, QString("Integer overflow"));
    EXPECT_TRUE(SetErrorBoxObserver({}));
    const QString title = ApplicationTitle();
    // The title is not taken from argv[0], which the test application sets to widgets-test.
    EXPECT_EQ(title, "Errorbox_test");
    const std::vector<std::pair<QString, QString>> expected = {
        {title, "Cannot open file Pathwend.rtf."}, {title, "Caf\u00e9."}, {title, "Integer overflow."}};
    EXPECT_EQ(shown, expected);
}

TEST(ShellOpen, HandsTheAddressToTheInstalledHandler) {
    std::vector<QString> opened;
    SetUrlHandler([&](const QString& url) { opened.push_back(url); });
    ShellOpen("mailto:someone@example.org");
    EXPECT_TRUE(SetUrlHandler({}));
    EXPECT_EQ(opened, std::vector<QString>{"mailto:someone@example.org"});
}

// The desktop's opener as it really runs: a stand-in xdg-open first on PATH, or none at all.
TEST(ShellOpen, AFailingOpenerIsReportedWithItsCause) {
    const struct {
        const char* script; // empty: no xdg-open on PATH
        // nullopt means success, which makes no callback. A message on stderr, less its "xdg-open:
        // " prefix, wins over the meaning of the exit code: the first two cases both exit with 3
        // but give different causes.
        std::optional<QString> cause;
    } cases[] = {
        {"echo \"xdg-open: no method available for opening '$1'\" >&2; exit 3",
         "no method available for opening 'https://example.org/'"},
        {"exit 3", "no program is installed that opens it"},
        {"exit 4", "the program that opens it failed"},
        {"", "no program to open addresses (xdg-open) is installed"},
        {"exit 0", std::nullopt},
    };
    const QByteArray path = qgetenv("PATH");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        QTemporaryDir bin;
        const QString opener = bin.filePath("xdg-open");
        bool ended = false;
        if (*c.script) {
            QFile file(opener);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            // The stand-in leaves a mark when it ends, so that a success is waited for too.
            file.write(QByteArray("#!/bin/sh\ntrap ': >\"$0.done\"' EXIT\n") + c.script + "\n");
            file.close();
            file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        // PATH holds this directory alone, so an empty one means no opener at all. The script
        // still runs, as it names /bin/sh in full and uses only shell builtins.
        qputenv("PATH", bin.path().toLocal8Bit());
        std::optional<QString> cause;
        ShellOpen("https://example.org/", [&](const QString& why) { cause = why, ended = true; });
        QElapsedTimer clock;
        clock.start();
        // A failure ends the wait through its callback, a success through the mark file; the clock
        // bounds either at 10 s.
        const auto done = [&] {
            return ended || (c.cause == std::nullopt && QFile::exists(opener + ".done"));
        };
        while (!done() && clock.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // A success calls nothing: let its end reach the event loop before looking.
        for (int i = 0; i < 20 && !ended && !c.cause; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        qputenv("PATH", path);
        EXPECT_EQ(cause, c.cause);
    }
}

} // namespace
} // namespace pathwend
