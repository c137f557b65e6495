// The audio files of pathwend-export read back as a player reads them, through libavformat (and
// TagLib where libavformat does not show a field): the audiobook's chapter marks, cover and tags
// in each container, every chapter format's tags and loudness (measured with FFmpeg's ebur128
// and astats filters), and a full disk.
#include <gtest/gtest.h>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/log.h>
}

#include <taglib/flacfile.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/opusfile.h>
#include <taglib/tpropertymap.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path Tool = fs::path(PATHWEND_BINARY_DIR) / "pathwend-export";
const fs::path Book = fs::path(PATHWEND_SOURCE_DIR) / "tests/export/fixtures/three-chapters.rtf";
// The chapters' names: the heading and its title line as the book prints them.
const std::vector<std::string> Headings{"Preface", "Chapter I", "Chapter II: The Quiet Crossing",
                                        "Chapter III"};

struct ToolRun {
    int exitCode;
    std::string err;
};

ToolRun RunTool(const std::vector<std::string>& args, const fs::path& errFile) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(err, STDERR_FILENO);
        std::vector<char*> argv{const_cast<char*>(Tool.c_str())};
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        ::execv(Tool.c_str(), argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    std::ifstream in(errFile);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, std::string(std::istreambuf_iterator<char>(in), {})};
}

// What libavformat makes of a file: its tags (container's and audio stream's, keys in lower
// case), chapter marks in seconds, and the cover.
struct Probe {
    std::map<std::string, std::string> tags;
    std::vector<std::pair<double, std::string>> chapters; // start, title
    double lastChapterEnd = 0, duration = 0;
    double audioStart = 0; // the audio's first sample on the container's timeline
    int coverWidth = 0, coverHeight = 0;
};

void AddTags(std::map<std::string, std::string>& tags, const AVDictionary* dict) {
    const AVDictionaryEntry* entry = nullptr;
    while ((entry = av_dict_get(dict, "", entry, AV_DICT_IGNORE_SUFFIX))) {
        std::string key = entry->key;
        for (char& c : key)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        tags[key] = entry->value;
    }
}

Probe ProbeFile(const fs::path& path) {
    Probe probe;
    AVFormatContext* input = nullptr;
    EXPECT_EQ(avformat_open_input(&input, path.c_str(), nullptr, nullptr), 0) << path;
    if (!input) return probe;
    EXPECT_GE(avformat_find_stream_info(input, nullptr), 0) << path;
    AddTags(probe.tags, input->metadata);
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVStream* stream = input->streams[i];
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            AddTags(probe.tags, stream->metadata);
            if (stream->start_time != AV_NOPTS_VALUE)
                probe.audioStart = stream->start_time * av_q2d(stream->time_base);
        }
        if (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) {
            probe.coverWidth = stream->codecpar->width;
            probe.coverHeight = stream->codecpar->height;
        }
    }
    for (unsigned i = 0; i < input->nb_chapters; ++i) {
        const AVChapter* chapter = input->chapters[i];
        const AVDictionaryEntry* title = av_dict_get(chapter->metadata, "title", nullptr, 0);
        probe.chapters.emplace_back(chapter->start * av_q2d(chapter->time_base), title ? title->value : "");
        probe.lastChapterEnd = chapter->end * av_q2d(chapter->time_base);
    }
    probe.duration = input->duration / double(AV_TIME_BASE);
    avformat_close_input(&input);
    return probe;
}

// libavformat shows a WAV file's INFO list and sets its ID3 chunk aside: that chunk as TagLib
// (and the players built on it) reads it, under libavformat's names.
void AddWavId3Tags(const fs::path& path, std::map<std::string, std::string>& tags) {
    TagLib::RIFF::WAV::File file(path.c_str());
    ASSERT_TRUE(file.hasID3v2Tag()) << path;
    const TagLib::PropertyMap properties = file.ID3v2Tag()->properties();
    for (const auto& [property, key] : std::map<std::string, std::string>{{"TITLE", "title"},
                                                                          {"ALBUM", "album"},
                                                                          {"ARTIST", "artist"},
                                                                          {"ALBUMARTIST", "album_artist"},
                                                                          {"GENRE", "genre"},
                                                                          {"DATE", "date"},
                                                                          {"TRACKNUMBER", "track"},
                                                                          {"COMMENT", "comment"}})
        if (properties.contains(property)) tags[key] = properties[property].toString().to8Bit(true);
}

// The size and depth a FLAC, Vorbis or Opus file's picture block gives its cover (what players
// lay out before they decode the image): width, height, bits per pixel.
std::vector<int> PictureBlock(const fs::path& path, const std::string& format) {
    TagLib::List<TagLib::FLAC::Picture*> pictures;
    std::unique_ptr<TagLib::File> file;
    if (format == "flac") {
        auto* flac = new TagLib::FLAC::File(path.c_str());
        file.reset(flac);
        pictures = flac->pictureList();
    } else if (format == "opus") {
        auto* opus = new TagLib::Ogg::Opus::File(path.c_str());
        file.reset(opus);
        pictures = opus->tag()->pictureList();
    } else {
        auto* vorbis = new TagLib::Ogg::Vorbis::File(path.c_str());
        file.reset(vorbis);
        pictures = vorbis->tag()->pictureList();
    }
    if (pictures.size() != 1) return {};
    return {pictures.front()->width(), pictures.front()->height(), pictures.front()->colorDepth()};
}

// The ids of a RIFF file's chunks, in order.
std::vector<std::string> RiffChunks(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> chunks;
    in.seekg(12);
    for (char header[8]; in.read(header, 8);) {
        chunks.emplace_back(header, 4);
        uint32_t size = 0;
        for (int i = 3; i >= 0; --i)
            size = size << 8 | static_cast<unsigned char>(header[4 + i]);
        in.seekg(size + (size & 1), std::ios::cur);
    }
    return chunks;
}

// The decoded audio (mono, as doubles) and what FFmpeg's loudness filters measured over all of it.
struct Loudness {
    std::vector<double> samples;
    int rate = 0;
    double truePeakDb = -INFINITY, rmsDb = 0, noiseFloorDb = 0;
    // Seconds of silence (below -60 dBFS) before the first and after the last sound.
    double Head() const { return Edge(false); }
    double Tail() const { return Edge(true); }
    double Edge(bool fromEnd) const {
        const double quiet = std::pow(10, -60 / 20.0);
        for (size_t i = 0; i < samples.size(); ++i)
            if (std::abs(samples[fromEnd ? samples.size() - 1 - i : i]) > quiet) return double(i) / rate;
        return double(samples.size()) / rate;
    }
};

double Metadata(const AVFrame* frame, const char* key, double otherwise) {
    const AVDictionaryEntry* entry = av_dict_get(frame->metadata, key, nullptr, 0);
    return entry ? std::strtod(entry->value, nullptr) : otherwise;
}

// The whole audio of path through amovie, ebur128 and astats.
Loudness Measure(const fs::path& path) {
    av_log_set_level(AV_LOG_ERROR);
    Loudness result;
    AVFilterGraph* graph = avfilter_graph_alloc();
    AVFilterContext* sink = nullptr;
    EXPECT_GE(avfilter_graph_create_filter(&sink, avfilter_get_by_name("abuffersink"), "out", nullptr, nullptr, graph),
              0);
    const std::string chain = "amovie=filename='" + path.string() +
                              "',aformat=sample_fmts=dbl:channel_layouts=mono,ebur128=peak=true:metadata=1,"
                              "astats=metadata=1:reset=0:measure_perchannel=none";
    AVFilterInOut* inputs = avfilter_inout_alloc();
    inputs->name = av_strdup("out");
    inputs->filter_ctx = sink;
    EXPECT_GE(avfilter_graph_parse_ptr(graph, chain.c_str(), &inputs, nullptr, nullptr), 0) << chain;
    avfilter_inout_free(&inputs);
    EXPECT_GE(avfilter_graph_config(graph, nullptr), 0) << chain;
    AVFrame* frame = av_frame_alloc();
    while (av_buffersink_get_frame(sink, frame) >= 0) {
        result.rate = frame->sample_rate;
        const auto* data = reinterpret_cast<const double*>(frame->data[0]);
        result.samples.insert(result.samples.end(), data, data + frame->nb_samples);
        const double peak = Metadata(frame, "lavfi.r128.true_peak", 0);
        if (peak > 0) result.truePeakDb = std::max(result.truePeakDb, 20 * std::log10(peak));
        result.rmsDb = Metadata(frame, "lavfi.astats.Overall.RMS_level", result.rmsDb);
        result.noiseFloorDb = Metadata(frame, "lavfi.astats.Overall.Noise_floor", result.noiseFloorDb);
        av_frame_unref(frame);
    }
    av_frame_free(&frame);
    avfilter_graph_free(&graph);
    return result;
}

// The loudness rules of audiobook stores, for one chapter's file.
void ExpectLoudnessRules(const fs::path& path) {
    const Loudness loudness = Measure(path);
    ASSERT_GT(loudness.samples.size(), 0u) << path;
    EXPECT_GE(loudness.rmsDb, -23) << path;
    EXPECT_LE(loudness.rmsDb, -18) << path;
    EXPECT_LE(loudness.truePeakDb, -3) << path;
    EXPECT_LE(loudness.noiseFloorDb, -60) << path;
    EXPECT_GE(loudness.Head(), 0.5) << path;
    EXPECT_LE(loudness.Head(), 1.0) << path;
    EXPECT_GE(loudness.Tail(), 1.0) << path;
    EXPECT_LE(loudness.Tail(), 5.0) << path;
}

// The voices of the defaults (no natural voice installed): Flite's rms narrates, Festival's HTS
// voice speaks the dialogue.
const std::vector<std::string> DefaultCredits{"Flite, voice flite:rms",
                                              "Festival, voice festival:cmu_us_slt_arctic_hts (dialogue)"};

// Checks, through ExifTool (a reader apart from the TagLib that writes them), that file credits
// exactly voices, in the fields its kind (its extension) keeps them in.
void ExpectCredits(const fs::path& file, const std::string& kind, const std::vector<std::string>& voices) {
    std::string one, listed; // one text, "; " between the voices; a list, as ExifTool joins it
    for (const std::string& voice : voices) {
        one += (one.empty() ? "" : "; ") + voice;
        listed += (listed.empty() ? "" : ", ") + voice;
    }
    const std::string id3 = "[ID3v2_4] UserDefinedText: (NARRATOR) " + one;
    // clang-format off
    const std::map<std::string, std::vector<std::string>> fields{
        {"m4b", {"[ItemList] Narrator: " + one}},
        {"mp3", {id3}},
        {"wav", {"[RIFF] Starring: " + one, id3}},
        {"flac", {"[Vorbis] Performer: " + listed}},
        {"ogg", {"[Vorbis] Performer: " + listed}},
        {"opus", {"[Vorbis] Performer: " + listed}},
    };
    // clang-format on
    const std::string command = "exiftool -a -G1 -s2 -Narrator -Performer -Starring -UserDefinedText '" +
                                file.string() + "' 2>&1";
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            out.append(buffer, n);
        ::pclose(pipe);
    }
    std::string expected;
    for (const std::string& line : fields.at(kind))
        expected += line + "\n";
    EXPECT_EQ(out, expected) << file << " (exiftool comes with scripts/install-deps.sh test)";
}

class AudioFormats : public ::testing::Test {
  protected:
    void SetUp() override {
        scratch_ = fs::temp_directory_path() /
                   ("audio-formats-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                    "-" + std::to_string(::getpid()));
        fs::remove_all(scratch_);
        fs::create_directories(scratch_);
    }
    void TearDown() override { fs::remove_all(scratch_); }
    fs::path scratch_;
};

TEST_F(AudioFormats, TheAudiobookCarriesAChapterMarkPerChapterTheCoverAndTheTags) {
    const struct {
        std::string extension;
        double headSlack; // how far the first sound may move from its place
    } cases[] = {
        // The edit list (MP4) and the Info tag's delay (MP3) skip the encoder's priming: every
        // chapter's first sample is decoded where its mark is on the container's timeline (which
        // for MP3 starts a delay before the first sample: a mark there puts mpv, which starts its
        // own at the first sample, 50 ms early); what stays is the codec's smear ahead of the
        // voice's first sound. Opus is left its frame.
        {"m4b", 0.005},
        {"opus", 0.02 + 0.01},
        {"mp3", 0.005},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extension);
        const fs::path book = scratch_ / ("book." + c.extension);
        const ToolRun run = RunTool({"--audiobook", book.string(), "--jobs", "2", Book.string()}, scratch_ / "err.txt");
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(std::distance(fs::directory_iterator(scratch_), {}), 2) << "a temporary file was left";

        Probe probe = ProbeFile(book);
        ASSERT_EQ(probe.chapters.size(), Headings.size());
        EXPECT_NEAR(probe.chapters.front().first, probe.audioStart, 0.001);
        EXPECT_NEAR(probe.lastChapterEnd, probe.duration, 0.072); // at most a frame
        // Each chapter begins with its head pause: its first sound comes that long after its mark.
        const Loudness audio = Measure(book);
        for (size_t i = 0; i < Headings.size(); ++i) {
            EXPECT_EQ(probe.chapters[i].second, Headings[i]);
            // The decoded samples count from the first one, wherever the timeline puts it.
            const double start = probe.chapters[i].first - std::max(0.0, probe.audioStart);
            const double quiet = std::pow(10, -60 / 20.0);
            size_t at = static_cast<size_t>(start * audio.rate);
            while (at < audio.samples.size() && std::abs(audio.samples[at]) <= quiet)
                ++at;
            const double head = double(at) / audio.rate - start;
            EXPECT_NEAR(head, 0.75, c.headSlack) << Headings[i];
        }
        EXPECT_GE(probe.coverWidth, 1400);
        EXPECT_EQ(probe.coverWidth, probe.coverHeight);
        for (const auto& [key, value] : std::map<std::string, std::string>{{"title", "Pathwend"},
                                                                           {"album", "Pathwend"},
                                                                           {"artist", "Tolliver"},
                                                                           {"album_artist", "Tolliver"},
                                                                           {"genre", "Audiobook"}})
            EXPECT_EQ(probe.tags.count(key) ? probe.tags.at(key) : "", value) << key;
        EXPECT_EQ(probe.tags["date"].size(), 4u);
        // Spoken by the natural voice understood best, Flite's rms, as no voice was asked for.
        EXPECT_NE(probe.tags["comment"].find("flite:rms"), std::string::npos) << probe.tags["comment"];
        if (c.extension == "m4b") {
            // An audiobook to Apple's players (media kind 2), read by the voice as its narrator.
            TagLib::MP4::File m4b(book.c_str());
            ASSERT_TRUE(m4b.isValid());
            EXPECT_EQ(m4b.tag()->item("stik").toByte(), 2);
            EXPECT_EQ(m4b.tag()->item("\251nrt").toStringList().toString().to8Bit(true),
                      "Flite, voice flite:rms; Festival, voice festival:cmu_us_slt_arctic_hts (dialogue)");
            // iTunes's gapless account: AAC's priming, and the samples the edit list plays.
            const std::string smpb =
                m4b.tag()->item("----:com.apple.iTunes:iTunSMPB").toStringList().toString().to8Bit();
            unsigned zero = 1, priming = 0, padding = 0;
            unsigned long long played = 0;
            ASSERT_EQ(std::sscanf(smpb.c_str(), " %x %x %x %llx", &zero, &priming, &padding, &played), 4)
                << smpb;
            EXPECT_EQ(zero, 0u);
            EXPECT_EQ(priming, 1024u);
            EXPECT_LT(padding, 1024u);
            EXPECT_NEAR(double(played) / audio.rate, probe.duration, 0.001);
        }
        // The MP3's Info tag trims the last frame's padding: the book ends with its last sample.
        if (c.extension == "mp3") {
            EXPECT_NEAR(double(audio.samples.size()) / audio.rate, probe.lastChapterEnd - probe.audioStart,
                        0.001);
        }
        ExpectCredits(book, c.extension, DefaultCredits);
        fs::remove(book);
    }
}

// Ogg streams take serial numbers of their own file: two exports at one SOURCE_DATE_EPOCH are
// the same byte for byte.
TEST_F(AudioFormats, TwoOggExportsAtOneTimeAreTheSame) {
    ::setenv("SOURCE_DATE_EPOCH", "1700000000", 1);
    for (const char* run : {"first", "second"}) {
        const fs::path dir = scratch_ / run;
        ASSERT_EQ(RunTool({"--audiobook", (dir / "book.opus").string(), Book.string()}, scratch_ / "err.txt")
                      .exitCode,
                  0);
        ASSERT_EQ(RunTool({"--audio", (dir / "ogg").string(), "--format", "ogg", Book.string()},
                          scratch_ / "err.txt")
                      .exitCode,
                  0);
    }
    ::unsetenv("SOURCE_DATE_EPOCH");
    for (const char* name : {"book.opus", "ogg/01 Chapter I.ogg", "ogg/03 Chapter III.ogg"}) {
        std::ifstream first(scratch_ / "first" / name, std::ios::binary),
            second(scratch_ / "second" / name, std::ios::binary);
        const std::string a(std::istreambuf_iterator<char>(first), {}),
            b(std::istreambuf_iterator<char>(second), {});
        EXPECT_GT(a.size(), 1000u) << name;
        EXPECT_TRUE(a == b) << name;
    }
}

TEST_F(AudioFormats, EveryChapterFormatIsTaggedAndMeetsTheLoudnessRules) {
    for (const std::string format : {"opus", "wav", "flac", "ogg", "mp3"}) {
        SCOPED_TRACE(format);
        const fs::path dir = scratch_ / format;
        const ToolRun run = RunTool({"--audio", dir.string(), "--format", format, "--jobs", "2", "--voice", "en-gb-scotland",
                                 "--dialogue-voice", "en-us", Book.string()},
                                scratch_ / "err.txt");
        ASSERT_EQ(run.exitCode, 0) << run.err;
        for (const auto& [name, title, track] :
             {std::tuple{"00 Preface.", "Preface", "1"},
              std::tuple{"02 Chapter II - The Quiet Crossing.", "Chapter II: The Quiet Crossing", "3"},
              std::tuple{"03 Chapter III.", "Chapter III", "4"}}) {
            const fs::path file = dir / (name + format);
            Probe probe = ProbeFile(file);
            if (format == "wav") {
                AddWavId3Tags(file, probe.tags);
                // ExifTool finds the ID3 chunk under the name mutagen gives it: "id3 ".
                const std::vector<std::string> chunks = RiffChunks(file);
                EXPECT_EQ(std::count(chunks.begin(), chunks.end(), "id3 "), 1) << file;
            }
            if (format == "flac" || format == "ogg" || format == "opus") {
                EXPECT_EQ(PictureBlock(file, format), (std::vector<int>{1400, 1400, 24})) << file;
            }
            EXPECT_EQ(probe.tags["title"], title) << file;
            EXPECT_EQ(probe.tags["album"], "Pathwend") << file;
            EXPECT_EQ(probe.tags["artist"], "Tolliver") << file;
            EXPECT_EQ(probe.tags["album_artist"], "Tolliver") << file;
            EXPECT_EQ(probe.tags["genre"], "Audiobook") << file;
            EXPECT_EQ(probe.tags["date"].size(), 4u) << file;
            // "4/4", or the track and the total in fields of their own (Vorbis comments)
            const std::string total = probe.tags.count("tracktotal") ? "/" + probe.tags["tracktotal"] : "";
            EXPECT_EQ(probe.tags["track"] + total, std::string(track) + "/4") << file;
            EXPECT_NE(probe.tags["comment"].find("en-gb-scotland"), std::string::npos) << file;
            EXPECT_GE(probe.coverWidth, 1400) << file;
            // The dialogue voice only where quoted speech is heard: in Chapter III, not in Chapter II.
            std::vector<std::string> voices{"espeak-ng, voice en-gb-scotland"};
            if (std::string(track) == "4") voices.push_back("espeak-ng, voice en-us (dialogue)");
            ExpectCredits(file, format, voices);
        }
        ExpectLoudnessRules(dir / ("01 Chapter I." + format));
    }
}

TEST_F(AudioFormats, AFullDiskLeavesNoFileAndSaysWhy) {
    const fs::path disk = scratch_ / "disk";
    fs::create_directories(disk);
    // A mount namespace of the test's own, where it can have one: the tmpfs then goes with the
    // test's process however it ends.
    if (::unshare(CLONE_NEWNS) == 0) ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
    // Too small for the chapters' audio, then big enough for it but not for the book file too.
    for (const char* size : {"size=120k", "size=560k"}) {
        SCOPED_TRACE(size);
        if (::mount("pathwend-test", disk.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, size) != 0)
            GTEST_SKIP() << "cannot mount a small tmpfs here (" << std::strerror(errno)
                         << "); run as root or in a user namespace to check a full disk";
        const fs::path book = disk / "book.m4b";
        const ToolRun run = RunTool({"--audiobook", book.string(), "--jobs", "2", Book.string()}, scratch_ / "err.txt");
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_NE(run.err.find(book.string()), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(std::strerror(ENOSPC)), std::string::npos) << run.err;
        EXPECT_EQ(std::distance(fs::directory_iterator(disk), {}), 0) << "a file was left on the full disk";
        ::umount2(disk.c_str(), MNT_DETACH);
    }
}

} // namespace
