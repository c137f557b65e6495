// The engines' side of pathwend-engines.so: the table of what the window program calls in them.
#include "speech/espeak/EspeakSynth.h"
#include "speech/festival/FestivalSynth.h"
#include "speech/flite/FliteSynth.h"
#include "window/engines/EngineLibrary.h"

extern "C" const pathwend::EngineEntries* pathwend_engine_entries() {
    using namespace pathwend;
    static const EngineEntries entries{
        EspeakSampleRate,
        EspeakVoiceLabels,
        KnownVoiceName,
        VoiceLoadProblem,
        [](std::u16string_view sapiXml, const VoiceParams& voice, const SampleSink& sink,
           const WordSink* words) { SynthesizeToSamples(sapiXml, voice, sink, words); },
        RunningOrNewEspeakEngine,
        FestivalSynthesizer,
        StartFestival,
        FliteSynthesizer,
        NewSpeechDispatcherEngine,
        ListSpeechServiceVoices,
    };
    return &entries;
}
