/*
 * Takes a chapter through mastering, encoding and tagging, in that order, and passes on how far
 * mastering moved the voice.
 */
#include "export/chapters/ChapterAudio.h"

#include "export/chapters/Mastering.h"

#include <utility>

namespace pathwend {

int64_t WriteChapterAudio(const std::string& path, const std::string& displayName, const AudioFormat& format,
                          int sampleRate, std::vector<int16_t> spoken, const AudioTags& tags) {
    const MasteredChapter mastered = MasterChapter(std::move(spoken), sampleRate);
    AudioFileWriter writer(path, displayName, format, sampleRate, {},
                           static_cast<int64_t>(mastered.samples.size()));
    writer.Write(mastered.samples);
    writer.Finish();
    // Tags are written by path, so this waits until Finish has completed the file.
    WriteAudioTags(path, displayName, format, tags);
    return mastered.shift;
}

} // namespace pathwend
