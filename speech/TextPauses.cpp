/*
 * Replaces the quiet a voice makes around a text with a pause of chosen length. TextPauses cuts
 * incoming samples into 5 ms frames, holds quiet ones back and hands them on once a loud frame
 * shows that they lie inside the sound. Words told before the first sound wait as well, because
 * only then is their shift known. Finish has to come last, as it settles the quiet still held and
 * adds the end pause.
 */
#include "speech/TextPauses.h"

#include <algorithm>
#include <cstdlib>

#include "speech/SapiMarkup.h"

namespace pathwend {

SoundSpan SoundOf(std::span<const int16_t> samples, int sampleRate) {
    const size_t frame = static_cast<size_t>(std::max(1, sampleRate / 200));
    const size_t margin = static_cast<size_t>(sampleRate) * PauseMarginMs / 1000;
    size_t first = samples.size(), last = 0;
    for (size_t at = 0; at < samples.size(); at += frame) {
        const size_t end = std::min(samples.size(), at + frame);
        double energy = 0;
        for (size_t i = at; i < end; ++i)
            energy += double(samples[i]) * samples[i];
        // Comparing the sum of squares with the squared level times the length gives the RMS test
        // without a root, and judges a short last frame by its own length.
        if (energy <= double(QuietLevel) * QuietLevel * double(end - at)) continue;
        first = std::min(first, at);
        last = end;
    }
    if (first >= last) return {};
    // The positions are unsigned, so a start closer to 0 than the margin would wrap if simply
    // subtracted.
    return {first > margin ? first - margin : 0, std::min(samples.size(), last + margin)};
}

EdgeSilences EdgeSilencesOf(std::u16string_view sapiXml) {
    const std::vector<SpeechPiece> pieces = SapiXmlToPieces(sapiXml);
    EdgeSilences edges;
    size_t first = 0;
    for (; first < pieces.size() && pieces[first].text.empty(); ++first)
        edges.startMs += pieces[first].silenceMs;
    // Stopping at first keeps silences already counted at the start from being counted twice; a
    // text without words has them all in startMs.
    for (size_t last = pieces.size(); last > first && pieces[last - 1].text.empty(); --last)
        edges.endMs += pieces[last - 1].silenceMs;
    return edges;
}

// At 22050 Hz with pauseMs 300 and no edge silences, the margin and lead are 441 samples and
// endQuiet_ is 22050 * 260 / 1000 = 5733. The sink and word sink are not copied, so they must
// outlive this object.
TextPauses::TextPauses(const SampleSink& sink, const WordSink* words, int sampleRate, int pauseMs,
                       EdgeSilences edges)
    : sink_(sink), words_(words), frameSize_(static_cast<size_t>(std::max(1, sampleRate / 200))),
      margin_(int64_t(sampleRate) * PauseMarginMs / 1000),
      lead_(margin_ + int64_t(sampleRate) * edges.startMs / 1000),
      endQuiet_(int64_t(sampleRate) * (edges.endMs + std::max(0, pauseMs - 2 * PauseMarginMs)) / 1000) {}

bool TextPauses::Hand(std::span<const int16_t> samples) {
    out_ += int64_t(samples.size());
    return samples.empty() || sink_(samples);
}

bool TextPauses::Zeros(int64_t count) {
    // The buffer is at most 4096 samples and is handed on repeatedly; count must not be negative.
    const std::vector<int16_t> zeros(static_cast<size_t>(std::min<int64_t>(count, 4096)), 0);
    for (int64_t done = 0; done < count;) {
        const int64_t n = std::min<int64_t>(count - done, int64_t(zeros.size()));
        if (!Hand(std::span<const int16_t>(zeros).first(static_cast<size_t>(n)))) return false;
        done += n;
    }
    return true;
}

void TextPauses::Word(const SpokenWord& word) {
    if (!words_) return;
    if (!started_) {
        early_.push_back(word);
        return;
    }
    (*words_)({word.begin, word.end, std::max(word.sample + shift_, lead_)});
}

bool TextPauses::Samples(std::span<const int16_t> samples) {
    for (int16_t sample : samples) {
        frame_.push_back(sample);
        if (frame_.size() == frameSize_ && !Frame()) return false;
    }
    return true;
}

bool TextPauses::Frame() {
    double energy = 0;
    for (int16_t x : frame_)
        energy += double(x) * x;
    const bool loud = energy > double(QuietLevel) * QuietLevel * double(frame_.size());
    in_ += int64_t(frame_.size());
    if (!loud) {
        // Whether this quiet is a pause between sounds or the voice's end is not known yet, so it
        // waits for the next loud frame or Finish.
        held_.insert(held_.end(), frame_.begin(), frame_.end());
        frame_.clear();
        if (!started_ && held_.size() > size_t(margin_)) // only the margin before the sound is kept
            held_.erase(held_.begin(), held_.end() - margin_);
        return true;
    }
    if (!started_) {
        started_ = true;
        const int64_t first = in_ - int64_t(frame_.size() + held_.size()); // the voice's sample kept first
        // held_ was trimmed to margin_ at most, and lead_ includes the margin, so the count does
        // not go below zero.
        if (!Zeros(lead_ - int64_t(held_.size()))) return false;
        // Taken after the zeros and before the held samples. At 22050 Hz with the first sound in
        // the eleventh frame of 110, first is 1210 - 551 = 659 and the shift -659, so a word at
        // 1100 lands on 441.
        shift_ = out_ - first;
        for (const SpokenWord& word : early_)
            if (words_) (*words_)({word.begin, word.end, std::max(word.sample + shift_, lead_)});
        early_.clear();
    }
    const bool going = Hand(held_) && Hand(frame_);
    held_.clear();
    frame_.clear();
    return going;
}

bool TextPauses::Finish() {
    if (!frame_.empty()) { // the last piece of a frame
        if (!Frame()) return false;
    }
    if (!started_) { // no sound: the text is its pause and its silences
        for (const SpokenWord& word : early_)
            if (words_) (*words_)({word.begin, word.end, lead_});
        early_.clear();
        return Zeros(lead_ + margin_ + endQuiet_);
    }
    // If less quiet than the margin is held, zeros make up the rest: with 110 of 441 held, 331 are
    // added before endQuiet_.
    const int64_t keep = std::min<int64_t>(margin_, int64_t(held_.size()));
    const bool going = Hand(std::span<const int16_t>(held_).first(static_cast<size_t>(keep)));
    held_.clear();
    return going && Zeros(margin_ - keep + endQuiet_);
}

} // namespace pathwend
