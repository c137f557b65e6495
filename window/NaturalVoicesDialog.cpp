/*
 * Shows the voices the shops offer in a table and downloads them one at a time on detached
 * threads, so that the window keeps responding. The constructor lists what offered(false) gives,
 * then a worker fetches offered(true) and its answer replaces the list. Download() starts another
 * worker, which reports through Progress() and ends in Finished(). Workers touch no widget: they
 * share the Mailbox and post calls that run on the dialog's thread. While downloading_ is set, a
 * second download is refused and a late list is dropped.
 */
#include "window/NaturalVoicesDialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

#include "speech/VoiceFiles.h"

namespace pathwend {

// The workers outlive the dialog when it closes first: they post what they found through this,
// and it drops it once the dialog has gone (a posted call of a deleted object is never run).
struct NaturalVoicesDialog::Mailbox {
    // Guards dialog, and is held in Post() until the call is queued, so the dialog cannot be
    // destroyed between the null test and invokeMethod.
    std::mutex mutex;
    NaturalVoicesDialog* dialog;
    // Atomic because the download thread reads it without taking the mutex.
    std::atomic<bool> cancel = false;

    explicit Mailbox(NaturalVoicesDialog* to) : dialog(to) {}
    void Post(std::function<void(NaturalVoicesDialog&)> deliver) {
        std::lock_guard lock(mutex);
        if (!dialog) return;
        NaturalVoicesDialog* to = dialog;
        // Queued, so deliver runs later from the dialog's event loop, when the mutex is no longer
        // held by Post().
        QMetaObject::invokeMethod(
            to, [to, deliver = std::move(deliver)] { deliver(*to); }, Qt::QueuedConnection);
    }
};

namespace {

// The order must match the header labels set in the constructor, and ActionColumn must stay last,
// since the table is made with ActionColumn + 1 columns.
enum Column { NameColumn, LanguageColumn, SexColumn, QualityColumn, SizeColumn, LicenceColumn, ActionColumn };

// A progress bar counts in int: the bytes go in thousandths.
constexpr int ProgressSteps = 1000;

QString Text(const std::string& text, const char* unknown = "not known") {
    return text.empty() ? QString::fromUtf8(unknown) : QString::fromStdString(text);
}

} // namespace

NaturalVoicesDialog::NaturalVoicesDialog(QWidget* parent, std::vector<const VoiceShop*> shops)
    : QDialog(parent), shops_(std::move(shops)), mailbox_(std::make_shared<Mailbox>(this)) {
    setWindowTitle(QStringLiteral("Get natural voices"));
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(QString::fromStdString("Natural voices are downloaded from the model hub into " +
                                                    VoiceFolder() + "."));
    intro->setWordWrap(true);
    layout->addWidget(intro);
    table_ = new QTableWidget(0, ActionColumn + 1, this);
    table_->setObjectName("naturalVoices");
    table_->setHorizontalHeaderLabels({QStringLiteral("Voice"), QStringLiteral("Language"),
                                       QStringLiteral("Sex"), QStringLiteral("Quality"),
                                       QStringLiteral("Download"), QStringLiteral("Licence"), QString()});
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->verticalHeader()->hide();
    layout->addWidget(table_);
    status_ = new QLabel(this);
    status_->setObjectName("downloadStatus");
    status_->setWordWrap(true);
    layout->addWidget(status_);
    progress_ = new QProgressBar(this);
    progress_->setObjectName("downloadProgress");
    progress_->setRange(0, ProgressSteps);
    progress_->setValue(0);
    progress_->setTextVisible(false);
    layout->addWidget(progress_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    cancel_ = buttons->addButton(QStringLiteral("Cancel download"), QDialogButtonBox::ActionRole);
    cancel_->setObjectName("cancelDownload");
    cancel_->setEnabled(false);
    connect(cancel_, &QPushButton::clicked, this, [this] {
        // Only raises a flag: the progress callback answers false the next time it is called, and
        // the download buttons stay disabled until Finished() runs.
        mailbox_->cancel = true;
        Say(QStringLiteral("Cancelling the download…"));
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(760, 320);

    // What is known without the network, at once; the sizes and licences come from it after.
    std::vector<Row> rows;
    try {
        for (const VoiceShop* shop : shops_)
            for (OfferedVoice& voice : shop->offered(false))
                rows.push_back({std::move(voice), shop});
    } catch (const std::exception& error) {
        Say(QString::fromUtf8(error.what()));
    }
    List(std::move(rows));
    Say(QStringLiteral("Asking the model hub for the sizes and licences…"));
    // The thread gets copies of the mailbox pointer and the shop pointers, never this. The shops
    // themselves must outlive it, and it may still be running after the dialog has closed.
    std::thread([mailbox = mailbox_, shops = shops_] {
        std::vector<Row> rows;
        std::string problem;
        // An exception that left the thread's function would end the program, so it is carried to
        // the dialog as text.
        try {
            for (const VoiceShop* shop : shops)
                for (OfferedVoice& voice : shop->offered(true))
                    rows.push_back({std::move(voice), shop});
        } catch (const std::exception& error) {
            problem = error.what();
        }
        mailbox->Post([rows = std::move(rows), problem](NaturalVoicesDialog& dialog) {
            // Replacing the rows now could also put another voice at the index that the download
            // will hand to Finished().
            if (dialog.downloading_) return; // its line says how far it is
            // A late answer leaves what a download's end said on the line.
            if (!problem.empty()) {
                // On a failure the rows gathered so far are not used, and the table keeps what the
                // constructor listed.
                if (!dialog.downloaded_) dialog.Say(QString::fromStdString(problem));
                return;
            }
            dialog.List(rows);
            if (!dialog.downloaded_) dialog.Say({});
        });
    }).detach();
}

NaturalVoicesDialog::~NaturalVoicesDialog() {
    // Waits for a Post() in progress; later ones find null and do nothing. Raising cancel lets a
    // running download stop at its next report.
    std::lock_guard lock(mailbox_->mutex);
    mailbox_->dialog = nullptr;
    mailbox_->cancel = true;
}

// Also serves to redraw: Download() and Finished() pass std::move(rows_), which travels through
// the parameter back into rows_ with every index unchanged.
void NaturalVoicesDialog::List(std::vector<Row> rows) {
    rows_ = std::move(rows);
    table_->setRowCount(static_cast<int>(rows_.size()));
    for (size_t i = 0; i < rows_.size(); ++i) {
        const OfferedVoice& voice = rows_[i].voice;
        const int row = static_cast<int>(i);
        const auto cell = [&](Column column, const QString& text) {
            table_->setItem(row, column, new QTableWidgetItem(text));
        };
        cell(NameColumn, QString::fromStdString(voice.name));
        table_->item(row, NameColumn)->setToolTip(QString::fromStdString(voice.label));
        cell(LanguageColumn, Text(voice.language));
        cell(SexColumn, Text(voice.sex));
        cell(QualityColumn, Text(voice.quality));
        cell(SizeColumn, voice.bytes > 0 ? QString::fromStdString(FileSizeText(voice.bytes))
                                         : QStringLiteral("not known"));
        cell(LicenceColumn, Text(voice.licence));
        if (voice.installed) {
            // A button left from an earlier listing would cover the text.
            table_->removeCellWidget(row, ActionColumn);
            cell(ActionColumn, QStringLiteral("Installed"));
            continue;
        }
        cell(ActionColumn, {});
        // The button stays where it is (and keeps the focus) when the list is told again.
        const QString name = QString::fromStdString("download:" + voice.name);
        auto* download = qobject_cast<QPushButton*>(table_->cellWidget(row, ActionColumn));
        // The name carries the voice, so a button is kept only while its row shows the same voice.
        // That also keeps the row number held by its click handler right.
        if (!download || download->objectName() != name) {
            download = new QPushButton(QStringLiteral("Download"));
            download->setObjectName(name);
            download->setAccessibleName(
                QStringLiteral("Download %1").arg(QString::fromStdString(voice.label)));
            connect(download, &QPushButton::clicked, this, [this, i] { Download(i); });
            table_->setCellWidget(row, ActionColumn, download);
        }
        download->setEnabled(!downloading_);
    }
    table_->resizeColumnsToContents();
}

void NaturalVoicesDialog::Download(size_t row) {
    if (downloading_ || row >= rows_.size()) return;
    // Set before List(), which reads it to disable the buttons.
    downloading_ = true;
    downloaded_ = true;
    // A cancel left over from an earlier download would stop this one at its first report.
    mailbox_->cancel = false;
    List(std::move(rows_)); // the other buttons wait
    cancel_->setEnabled(true);
    progress_->setValue(0);
    // Copied here, on the dialog's thread, because the worker must not read rows_; row goes along
    // only to be handed back to Finished().
    const std::string name = rows_[row].voice.name;
    Say(QStringLiteral("Downloading %1…").arg(QString::fromStdString(name)));
    std::thread([mailbox = mailbox_, shop = rows_[row].shop, name, row] {
        using Clock = std::chrono::steady_clock;
        const Clock::time_point start = Clock::now();
        Clock::time_point told{};
        int64_t first = -1; // what the download went on from
        std::string problem;
        try {
            shop->get(name, [&](int64_t done, int64_t total) {
                if (mailbox->cancel) return false;
                // If the first report says 40 MB are done and a later one 50 MB, DownloadStatus is
                // given 10 MB for the seconds since the start.
                if (first < 0) first = done;
                const Clock::time_point now = Clock::now();
                // Limits the posts to about ten a second: of reports at 0, 40 and 120 ms, the
                // first and third go out. The last one, with done equal to total, is exempt so
                // that the end is always shown.
                if (done != total && now - told < std::chrono::milliseconds(100)) return true;
                told = now;
                const double seconds = std::chrono::duration<double>(now - start).count();
                const QString said =
                    QString::fromStdString(DownloadStatus(done, total, done - first, seconds));
                mailbox->Post([=](NaturalVoicesDialog& dialog) { dialog.Progress(done, total, said); });
                return true;
            });
        } catch (const std::exception& error) {
            problem = error.what();
        }
        // Posted after success and failure alike, since Finished() is what lets the next download
        // start.
        mailbox->Post([row, problem](NaturalVoicesDialog& dialog) {
            dialog.Finished(row, QString::fromStdString(problem));
        });
    }).detach();
}

void NaturalVoicesDialog::Progress(int64_t done, int64_t total, const QString& said) {
    // Multiplied before dividing, in 64 bits: 25 MB of 200 MB gives 125 of 1000 steps, where
    // dividing first would give 0 until the end. An unknown total of 0 leaves the bar alone.
    if (total > 0) progress_->setValue(static_cast<int>(ProgressSteps * done / total));
    Say(said);
}

void NaturalVoicesDialog::Finished(size_t row, const QString& problem) {
    // Cleared before List(), so that the buttons are enabled again.
    downloading_ = false;
    cancel_->setEnabled(false);
    // An empty problem means success. The row is marked here without asking the shop again, and
    // List() then puts "Installed" in place of its button.
    if (problem.isEmpty() && row < rows_.size()) rows_[row].voice.installed = true;
    List(std::move(rows_));
    if (!problem.isEmpty()) {
        progress_->setValue(0);
        return Say(problem);
    }
    progress_->setValue(ProgressSteps);
    const QString name = QString::fromStdString(rows_[row].voice.name);
    Say(QStringLiteral("The voice %1 is installed; the voice menus list it.").arg(name));
    emit VoiceInstalled(name);
}

void NaturalVoicesDialog::Say(const QString& text) {
    status_->setText(text);
}

} // namespace pathwend
