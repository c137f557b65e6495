// A finished audio file's tags read back as players read them.
#include <gtest/gtest.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include <filesystem>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "export/writers/AudioFile.h"

namespace pathwend {
namespace {

namespace fs = std::filesystem;

// Ogg keeps the chapter marks in Vorbis comments; they hold the mark to the millisecond, in
// whatever rate the marks were counted (libavformat of FFmpeg 5.1 rounds the seconds of its own,
// so that a mark at 1.6 s reads 2.6 s).
TEST(WriteAudioTags, KeepsOggChapterMarksToTheMillisecond) {
    const AudioFormat& opus = *AudioFormatByName("opus");
    for (const int rate : {48000, 22050}) {
        SCOPED_TRACE(rate);
        const fs::path path = fs::temp_directory_path() / ("marks-" + std::to_string(::getpid()) + ".opus");
        {
            AudioFileWriter writer(path.string(), "marks.opus", opus, rate);
            writer.Write(std::vector<int16_t>(static_cast<size_t>(rate) * 3, 0));
            writer.Finish();
        }
        AudioTags tags;
        tags.title = "Book";
        tags.chapters = {{0, "One"}, {rate * 16 / 10, "Two: The Ferry"}, {rate * 5 / 2, "Three"}};
        tags.chapterRate = rate;
        WriteAudioTags(path.string(), "marks.opus", opus, tags);

        AVFormatContext* input = nullptr;
        ASSERT_EQ(avformat_open_input(&input, path.c_str(), nullptr, nullptr), 0);
        std::vector<std::pair<int64_t, std::string>> marks;
        for (unsigned i = 0; i < input->nb_chapters; ++i) {
            const AVChapter* chapter = input->chapters[i];
            const AVDictionaryEntry* title = av_dict_get(chapter->metadata, "title", nullptr, 0);
            marks.emplace_back(av_rescale_q(chapter->start, chapter->time_base, {1, 1000}), title ? title->value : "");
        }
        avformat_close_input(&input);
        fs::remove(path);
        EXPECT_EQ(marks, (std::vector<std::pair<int64_t, std::string>>{
                             {0, "One"}, {1600, "Two: The Ferry"}, {2500, "Three"}}));
    }
}

} // namespace
} // namespace pathwend
