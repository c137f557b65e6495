#pragma once
// Flite linked as a library, with the voices Debian builds into libflite: slt, rms and awb
// (clustergen voices) and kal (the 16 kHz diphone voice cmu_us_kal16), all at 16 kHz. Each text is
// cut into utterances (FliteText.h) that Flite builds token by token, so each word keeps its
// prosody and its place in the SAPI text; the samples are handed over as the vocoder makes them.
// Flite keeps state of its own across calls: callers take turns. The same text gives the same
// samples, whatever was said before, as long as no other thread draws from rand() meanwhile (the
// clustergen vocoder draws its noise from it).
#include <string>
#include <string_view>

#include "speech/EngineTable.h"
#include "speech/Synthesizer.h"

namespace pathwend {

// Flite's row of the table of engines: its voices named "flite:VOICE", rms the narrator's default.
EngineRow FliteRow();

// Flite's synthesizer, one per process. An empty voice name is slt.
Synthesizer& FliteSynthesizer();

// The phones Flite says for a text of SAPI 5 XML with a voice, separated by blanks, pauses as
// "pau" (as Flite names them). For checking pronunciations. Throws as Synthesize does.
std::string FliteSpokenPhones(std::u16string_view sapiXml, std::string_view voice = {});

} // namespace pathwend
