// "Get natural voices…" over stand-ins of an engine's shop: the list first without the network and
// then with it, a download on a worker thread up to Installed, Cancel, and what went wrong said on
// the status line.
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <atomic>
#include <stdexcept>
#include <thread>

#include "tests/window/WindowFixture.h"
#include "window/NaturalVoicesDialog.h"

namespace pathwend {
namespace {

using test::EnsureApplication;
using test::Until;

// Fakes a shop as a pair of functions, one listing voices and one fetching a voice, and drives the
// dialog's buttons, table and status line against three such pairs. A listing is asked for with or
// without the network, and the fakes answer the two differently so that a test can tell which
// answer is on view. Fakes and tests share the flags at namespace scope. What comes from a fetch
// or a network listing is awaited with Until before it is checked.
std::atomic<bool> oneInstalled = false;
// Not atomic: Get writes it, and the test reads it only after VoiceInstalled has been counted.
std::thread::id downloadThread;

OfferedVoice Voice(const char* name, const char* sex, int64_t bytes, const char* licence, bool installed) {
    return {name,
            std::string("English, ") + sex + ", natural",
            "English (United States)",
            sex,
            "medium",
            bytes,
            licence,
            installed};
}

// fake:one to fetch, fake:two installed; the network adds the sizes and one licence.
std::vector<OfferedVoice> Offered(bool askNetwork) {
    // A size of 0 and an empty licence stand for "not known"; with the network 63'500'000 bytes
    // show as "63.5 MB". The installed flag is read afresh on each call, so a listing made after
    // Get reports the voice as installed.
    return {Voice("fake:one", "female", askNetwork ? 63'500'000 : 0, askNetwork ? "public domain" : "",
                  oneInstalled),
            Voice("fake:two", "male", askNetwork ? 114'000'000 : 0, "", true)};
}
void Get(std::string_view, const DownloadProgress& progress) {
    downloadThread = std::this_thread::get_id();
    // Eleven reports, 0 to 1000 in steps of 100. A false return means cancel, and the throw then
    // leaves oneInstalled unset.
    for (int64_t done = 0; done <= 1000; done += 100)
        if (!progress(done, 1000)) throw std::runtime_error("cancelled");
    oneInstalled = true;
}

// fake:three, with no hub to be reached; its download goes on until cancelled.
std::vector<OfferedVoice> Unreachable(bool askNetwork) {
    // Only the network request fails, so the list given without it can still fill the table.
    if (askNetwork) throw std::runtime_error("Could not reach https://hub.invalid: no route to the host.");
    return {Voice("fake:three", "male", 0, "", false)};
}
std::atomic<bool> endlessCancelled = false;
std::atomic<bool> lateAnswered = false;
void Endless(std::string_view, const DownloadProgress& progress) {
    // Only a false return from progress ends this loop, so endlessCancelled shows that the cancel
    // reached the download itself.
    while (progress(10, 1000))
        std::this_thread::yield();
    endlessCancelled = true;
    throw std::runtime_error("The download of fake:three was cancelled; what came is kept.");
}
// The hub's answer comes only after the download has ended.
std::vector<OfferedVoice> LateUnreachable(bool askNetwork) {
    if (!askNetwork) return Unreachable(false);
    // Holds the network answer back until the cancel, which fixes the order: first the download
    // ends, then the failed listing arrives.
    while (!endlessCancelled)
        std::this_thread::yield();
    // Set before the throw, so it tells that the answer is on its way, not that the dialog has
    // handled it.
    lateAnswered = true;
    return Unreachable(true);
}
void Refused(std::string_view, const DownloadProgress&) {
    throw std::runtime_error("The model hub has no voice three.");
}

const VoiceShop Shop{Offered, Get};
const VoiceShop Stalling{LateUnreachable, Endless};
const VoiceShop Missing{Unreachable, Refused};

QString Cell(const NaturalVoicesDialog& dialog, int row, int column) {
    // A cell without an item reads as empty text, so a comparison fails instead of dereferencing
    // null.
    const QTableWidgetItem* item = dialog.findChild<QTableWidget*>("naturalVoices")->item(row, column);
    return item ? item->text() : QString();
}
QString Status(const NaturalVoicesDialog& dialog) {
    return dialog.findChild<QLabel*>("downloadStatus")->text();
}
QPushButton* DownloadButton(const NaturalVoicesDialog& dialog, const char* voice) {
    return dialog.findChild<QPushButton*>(QStringLiteral("download:") + voice);
}

TEST(NaturalVoicesDialog, ListsTheVoicesThenDownloadsOneOnAWorkerUpToInstalled) {
    EnsureApplication();
    // The flag outlives a test, so a repeated run would otherwise start with the voice installed.
    oneInstalled = false;
    NaturalVoicesDialog dialog(nullptr, {&Shop});
    dialog.show();
    ASSERT_EQ(dialog.findChild<QTableWidget*>("naturalVoices")->rowCount(), 2);
    EXPECT_EQ(Cell(dialog, 0, 0), "fake:one");
    EXPECT_EQ(Cell(dialog, 0, 4), "not known"); // before the network answers
    EXPECT_EQ(Cell(dialog, 1, 6), "Installed");
    ASSERT_TRUE(Until([&] { return Cell(dialog, 0, 4) == "63.5 MB"; })) << Cell(dialog, 0, 4).toStdString();
    EXPECT_EQ(Cell(dialog, 0, 5), "public domain");
    // This fake gives fake:two no licence even with the network, so the cell stays "not known"
    // after the answer.
    EXPECT_EQ(Cell(dialog, 1, 5), "not known");

    // Connected before the click, so the signal cannot be missed.
    QSignalSpy installed(&dialog, &NaturalVoicesDialog::VoiceInstalled);
    ASSERT_NE(DownloadButton(dialog, "fake:one"), nullptr);
    DownloadButton(dialog, "fake:one")->click();
    ASSERT_TRUE(Until([&] { return installed.count() == 1; })) << Status(dialog).toStdString();
    EXPECT_EQ(installed.at(0).at(0).toString(), "fake:one");
    EXPECT_NE(downloadThread, std::this_thread::get_id());
    const auto* bar = dialog.findChild<QProgressBar*>("downloadProgress");
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_EQ(Cell(dialog, 0, 6), "Installed");
    EXPECT_EQ(Status(dialog), "The voice fake:one is installed; the voice menus list it.");
}

TEST(NaturalVoicesDialog, SaysWhatWentWrongAndCancelStopsADownload) {
    EnsureApplication();
    {
        NaturalVoicesDialog dialog(nullptr, {&Missing});
        EXPECT_TRUE(Until([&] { return Status(dialog).startsWith("Could not reach https://hub.invalid"); }))
            << Status(dialog).toStdString();
        EXPECT_EQ(Cell(dialog, 0, 0), "fake:three"); // the list stands without the network
        DownloadButton(dialog, "fake:three")->click();
        EXPECT_TRUE(Until([&] { return Status(dialog) == "The model hub has no voice three."; }))
            << Status(dialog).toStdString();
        // After a failed download the voice can be tried again.
        EXPECT_TRUE(DownloadButton(dialog, "fake:three")->isEnabled());
    }
    NaturalVoicesDialog dialog(nullptr, {&Stalling});
    DownloadButton(dialog, "fake:three")->click();
    auto* cancel = dialog.findChild<QPushButton*>("cancelDownload");
    // Progress on the status line proves the download is under way before Cancel is pressed; 10 of
    // 1000 shows as "10 bytes of 1.0 kB".
    ASSERT_TRUE(Until([&] { return Status(dialog).startsWith("10 bytes of 1.0 kB"); }))
        << Status(dialog).toStdString();
    ASSERT_TRUE(cancel->isEnabled());
    cancel->click();
    EXPECT_TRUE(Until([&] { return Status(dialog).contains("was cancelled"); }))
        << Status(dialog).toStdString();
    EXPECT_FALSE(cancel->isEnabled());
    EXPECT_TRUE(DownloadButton(dialog, "fake:three")->isEnabled());
    ASSERT_TRUE(Until([] { return lateAnswered.load(); }));
    QTest::qWait(100); // the late answer's post
    // The listing's failure, coming last, must not replace the message about the cancelled
    // download.
    EXPECT_TRUE(Status(dialog).contains("was cancelled")) << Status(dialog).toStdString();
}

} // namespace
} // namespace pathwend
