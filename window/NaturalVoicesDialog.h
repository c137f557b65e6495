#pragma once
// "Get natural voices…": the voices the engines' shops offer (EngineTable.h), one row each with
// its language, sex, quality, download size and licence, and Installed or a Download button. The
// shops are asked without the network as the dialog opens, then with it in the background for the
// sizes and licences. A download runs on a thread of its own with a progress bar, the bytes and
// the time left, and Cancel; what goes wrong is said plainly on the status line, which also says
// how far a download is. The window never waits: closing the dialog cancels its download, and
// what a worker finds after that is dropped.
#include <QDialog>
#include <memory>
#include <string>
#include <vector>

#include "speech/EngineTable.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace pathwend {

class NaturalVoicesDialog : public QDialog {
    Q_OBJECT
  public:
    NaturalVoicesDialog(QWidget* parent, std::vector<const VoiceShop*> shops);
    ~NaturalVoicesDialog() override;

  signals:
    // A voice was downloaded and can speak: "piper:en_US-john-medium".
    void VoiceInstalled(const QString& name);

  public:
    struct Mailbox; // what the workers hand back

  private:
    struct Row {
        OfferedVoice voice;
        const VoiceShop* shop;
    };
    void List(std::vector<Row> rows);
    void Download(size_t row);
    void Progress(int64_t done, int64_t total, const QString& said);
    void Finished(size_t row, const QString& problem);
    void Say(const QString& text);

    std::vector<const VoiceShop*> shops_;
    std::vector<Row> rows_;
    std::shared_ptr<Mailbox> mailbox_;
    bool downloading_ = false;
    bool downloaded_ = false; // once a download began, the status line is its own
    QTableWidget* table_;
    QLabel* status_;
    QProgressBar* progress_;
    QPushButton* cancel_;
};

} // namespace pathwend
