#pragma once
// The pause a listener hears between two texts, the same with every voice: each voice ends a
// sentence with a pause of its own (Flite's about 0.35 s, Festival's HTS voice hardly any), so the
// quiet the voice makes at a text's start and end is left out and the text ends with the pause
// chosen instead. A silence of the markup at the text's start or end is kept.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "speech/Synthesizer.h"

namespace pathwend {

// A stretch of 5 ms is quiet at or below this level (RMS; -50 dB of full scale): a voice's own
// pauses hold breath and noise up to about that.
inline constexpr int QuietLevel = 104;
// Of the quiet next to the voice's first and last sound, this much is kept: the soft start and
// end of a sound under the quiet mark. It counts towards the pause.
inline constexpr int PauseMarginMs = 20;

// Where the sound of samples at sampleRate lies: from PauseMarginMs before its first 5 ms louder
// than QuietLevel to as long after its last such; an empty range at 0 for samples without sound.
struct SoundSpan {
    size_t begin = 0;
    size_t end = 0;
};
SoundSpan SoundOf(std::span<const int16_t> samples, int sampleRate);

// The milliseconds of <silence> that a text of SAPI 5 XML holds before its first text and after
// its last one (all of it for a text without words).
struct EdgeSilences {
    int startMs = 0;
    int endMs = 0;
};
EdgeSilences EdgeSilencesOf(std::u16string_view sapiXml);

// The samples and words of one text on their way to a sink and a word sink, with the pause after
// it put in place of the voice's own quiet at its ends: the markup's silence at its start, the
// sound from PauseMarginMs before the first 5 ms louder than QuietLevel to as long after the last
// such, the markup's silence at its end, then pauseMs of quiet less the two margins (this
// text's last and the next one's first; at least none). Words are counted in the text's audio as
// handed on; none starts before the sound does.
class TextPauses {
  public:
    TextPauses(const SampleSink& sink, const WordSink* words, int sampleRate, int pauseMs,
               EdgeSilences edges);

    bool Samples(std::span<const int16_t> samples);
    void Word(const SpokenWord& word);
    // The text is made: what is held back is handed on. Returns what the sink returned.
    bool Finish();

  private:
    bool Frame(); // frame_ is whole (or the text's last): hands it on or holds it back
    bool Hand(std::span<const int16_t> samples);
    bool Zeros(int64_t count);

    const SampleSink& sink_;
    const WordSink* words_;
    const size_t frameSize_; // samples judged loud or quiet together
    const int64_t margin_;
    const int64_t lead_;            // the quiet before the sound, its margin included
    const int64_t endQuiet_;        // the quiet after its margin: the markup's silence and the pause
    bool started_ = false;          // the first sound came
    int64_t in_ = 0;                // samples of the text as the voice made them, seen so far
    int64_t shift_ = 0;             // a sample of the voice's is handed on at its place plus this
    int64_t out_ = 0;               // samples handed on
    std::vector<int16_t> held_;     // quiet held back: before the first sound (its last margin_
                                    // samples), or since the last sound
    std::vector<SpokenWord> early_; // words told before the first sound
    std::vector<int16_t> frame_;    // the frame being filled
};

} // namespace pathwend
