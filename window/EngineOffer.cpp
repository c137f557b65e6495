/*
 * Puts the cause of a speech failure and an offer to read on into one Yes/No box, and turns the
 * answer into an engine or null.
 */
#include "window/EngineOffer.h"

#include <QMessageBox>

#include "platform/widgets/ErrorBox.h"
#include "speech/VoicePlayer.h"

namespace pathwend {

QString EngineOfferText(const std::string& cause) {
    return ErrorBoxText(QString::fromUtf8(cause)) +
           QStringLiteral("\n\nRead on with the espeak-ng voice built into the reader? "
                          "The speech service stays chosen for the next start.");
}

std::shared_ptr<SpeechEngine> OfferEmbeddedEngine(QWidget* parent, const std::string& cause) {
    const auto answer = QMessageBox::question(parent, ApplicationTitle(), EngineOfferText(cause),
                                              QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    // Leaving the box with Escape counts as No, so callers must expect null.
    return answer == QMessageBox::Yes ? RunningOrNewVoicePlayer() : nullptr;
}

} // namespace pathwend
