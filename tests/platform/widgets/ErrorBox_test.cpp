/*
 * Checks the wording and delivery of error messages without a visible box, and the opening of
 * addresses without a browser. Each delivery test installs a callback that records its arguments,
 * makes the calls, then removes the callback by passing an empty one. Removal has to come before
 * the test returns, because the callbacks refer to local vectors.
 */
#include "platform/widgets/ErrorBox.h"

#include <gtest/gtest.h>

#include <ostream>
#include <utility>
#include <vector>

#include "platform/widgets/ShellOpen.h"

// Readable QStrings in failure messages.
void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace pathwend {
namespace {

TEST(ErrorBoxText, AddsAPeriodOnlyAfterACharacterThatSortsAfterIt) {
    // The last character is compared with '.' (0x2E). '?' (0x3F) and '2' (0x32) are greater and
    // get a period; '!' (0x21) and ')' (0x29) are smaller and do not. Empty text stays empty.
    const std::vector<std::pair<QString, QString>> cases = {
        {"abc", "abc."},   {"abc.", "abc."}, {"abc!", "abc!"}, // '!' sorts before '.'
        {"abc?", "abc?."}, {"abc)", "abc)"}, {"12", "12."},    {"caf\u00e9", "caf\u00e9."}, {"", ""},
    };
    for (const auto& [message, text] : cases)
        EXPECT_EQ(ErrorBoxText(message), text) << message.toStdString();
}

TEST(ApplicationTitle, KeepsTheFirstCharacterAndLowersTheRestOfTheNameBeforeItsFirstPeriod) {
    // "/opt/PathWend.bin" loses its folder, then everything from the first period, then its inner
    // capitals: "Pathwend". A lowercase first letter is not raised, and a period in a folder name
    // has no effect.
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
    // The std::string overload decodes single bytes: 0xE9 arrives as U+00E9.
    ShowErrorBox(nullptr, std::string("Caf\xE9"));
    ShowErrorBox(nullptr, QString("Integer overflow"));
    EXPECT_TRUE(SetErrorBoxObserver({}));
    const QString title = ApplicationTitle();
    // The title derives from the executable's file name, so renaming this test's build target
    // breaks the expectation.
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

} // namespace
} // namespace pathwend
