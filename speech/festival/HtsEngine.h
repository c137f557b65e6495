#pragma once
// The hts_engine API (version 1.07) that Festival's library carries inside it, driven directly:
// Festival's own HTS_Synthesize knows neither a pitch shift nor durations of our choosing, and it
// gives no state durations back. Festival installs no header for it, so the few calls we make are
// declared here, as the library built into libFestival.a defines them.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace pathwend {

class HtsEngine {
  public:
    // Loads a voice file (.htsvoice); throws std::runtime_error when it cannot.
    explicit HtsEngine(const std::string& voiceFile);
    ~HtsEngine();
    HtsEngine(const HtsEngine&) = delete;
    HtsEngine& operator=(const HtsEngine&) = delete;

    int SampleRate();
    // Samples per frame, the unit of every duration.
    int FramePeriod();

    // Synthesizes one utterance from its full-context labels. frames, when not empty, gives each
    // label's length in frames (the labels' own times are then replaced); else the voice's
    // duration model decides, at speed (>1 faster). halfTones shifts f0. Returns the samples
    // (unscaled, at 16-bit level) and, in frames, the length the voice gave each label.
    struct Result {
        std::vector<double> samples;
        std::vector<int> frames;
    };
    Result Synthesize(const std::vector<std::string>& labels, const std::vector<int>& frames, double speed,
                      double halfTones);

  private:
    std::unique_ptr<unsigned char[]> engine_; // an HTS_Engine, opaque to us
};

} // namespace pathwend
