#pragma once
// The tests' voice folder, which holds the neural voice the set-up fetched (and no other), and the
// runtime library the set-up fetched to speak it with.
#include "speech/VoiceFiles.h"

namespace pathwend::testing_speech {

inline void UseTestVoiceFiles() {
    SetVoiceFiles({PATHWEND_TEST_VOICES, PATHWEND_TEST_ONNXRUNTIME});
}

} // namespace pathwend::testing_speech
