#pragma once
// The tests' voice folder, which holds the neural voice the set-up fetched (and no other).
#include "speech/VoiceFiles.h"

namespace pathwend::testing_speech {

inline void UseTestVoiceFiles() {
    SetVoiceFiles({PATHWEND_TEST_VOICES, ""});
}

} // namespace pathwend::testing_speech
