#pragma once
// When the desktop's speech service cannot read: the cause, and the offer to read on with the
// voices the program carries (the player of the engines linked as libraries). The settings file is
// not changed.
#include <QString>
#include <memory>
#include <string>

#include "speech/SpeechEngine.h"

class QWidget;

namespace pathwend {

// The question of the box: the cause as a sentence, then the offer.
QString EngineOfferText(const std::string& cause);

// Shows the question (the application title as caption, Yes and No); Yes gives the process's
// player of the voices built in, No gives none.
std::shared_ptr<SpeechEngine> OfferEmbeddedEngine(QWidget* parent, const std::string& cause);

} // namespace pathwend
