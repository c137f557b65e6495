// pathwend-export --audio, run as a user runs it: a short book of three chapters spoken into
// files, read back through libsndfile.
#include <gtest/gtest.h>

#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "export/chapters/Mastering.h"
#include "reading/PathwendUtils.h"
#include "tests/BadBooks.h"

namespace pathwend {
namespace {

namespace fs = std::filesystem;

const fs::path Tool = fs::path(PATHWEND_BINARY_DIR) / "pathwend-export";
// Front matter, a middle-sized chapter, a short one and a long one ending at the end-of-book marker.
const fs::path Book = fs::path(PATHWEND_SOURCE_DIR) / "tests/export/fixtures/three-chapters.rtf";
const std::vector<std::string> BookFiles{"00 Preface.wav", "01 Chapter I.wav",
                                         "02 Chapter II - The Quiet Crossing.wav", "03 Chapter III.wav"};
// Their titles: the chapters' names, the heading and its title line as the book prints them.
const std::vector<std::string> BookTitles{"Preface", "Chapter I", "Chapter II: The Quiet Crossing",
                                          "Chapter III"};

std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct ToolRun {
    int status; // as waitpid gives it
    std::string out, err;
    int ExitCode() const { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }
};

struct AudioFile {
    int rate = 0;
    std::vector<int16_t> samples; // all of them, read to the end
    std::map<int, std::string> tags;
    double Seconds() const { return rate ? double(samples.size()) / rate : 0; }
    double Rms() const {
        double sum = 0;
        for (int16_t s : samples)
            sum += double(s) * s;
        return samples.empty() ? 0 : std::sqrt(sum / samples.size());
    }
};

// Reads a whole file; fails the test when it cannot be opened or ends before its header says.
AudioFile ReadAudio(const fs::path& path) {
    AudioFile audio;
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    EXPECT_NE(file, nullptr) << path << ": " << sf_strerror(nullptr);
    if (!file) return audio;
    audio.rate = info.samplerate;
    for (int kind : {SF_STR_TITLE, SF_STR_ALBUM, SF_STR_ARTIST, SF_STR_TRACKNUMBER})
        if (const char* text = sf_get_string(file, kind)) audio.tags[kind] = text;
    int16_t buffer[4096];
    for (sf_count_t count; (count = sf_read_short(file, buffer, std::size(buffer))) > 0;)
        audio.samples.insert(audio.samples.end(), buffer, buffer + count);
    EXPECT_EQ(static_cast<sf_count_t>(audio.samples.size()), info.frames) << path;
    sf_close(file);
    return audio;
}

std::vector<std::string> FilesIn(const fs::path& dir) {
    std::vector<std::string> names;
    if (fs::exists(dir))
        for (const auto& entry : fs::directory_iterator(dir))
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class AudioExport : public ::testing::Test {
  protected:
    void SetUp() override {
        scratch_ =
            fs::temp_directory_path() /
            ("audio-export-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
             "-" + std::to_string(::getpid()));
        fs::remove_all(scratch_);
        fs::create_directories(scratch_);
    }
    void TearDown() override { fs::remove_all(scratch_); }

    // Starts the tool in a process group of its own, stdout and stderr to files in the scratch
    // folder (named after log), with a file size limit in bytes when fileLimit is not zero, and
    // the signal ignored when ignored is not zero (SIGHUP as nohup starts it, SIGINT as a shell
    // starts a background job).
    // stderrFd, when not -1, takes the place of the stderr file.
    pid_t Start(const std::vector<std::string>& args, rlim_t fileLimit = 0, const std::string& log = "",
                int ignored = 0, int stderrFd = -1) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::setpgid(0, 0);
            ::dup2(::open((scratch_ / ("stdout" + log + ".txt")).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644),
                   STDOUT_FILENO);
            ::dup2(stderrFd >= 0 ? stderrFd
                                 : ::open((scratch_ / ("stderr" + log + ".txt")).c_str(),
                                          O_WRONLY | O_CREAT | O_TRUNC, 0644),
                   STDERR_FILENO);
            if (ignored) std::signal(ignored, SIG_IGN);
            if (fileLimit) {
                const rlimit limit{fileLimit, fileLimit};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            }
            std::vector<char*> argv{const_cast<char*>(Tool.c_str())};
            for (const std::string& arg : args)
                argv.push_back(const_cast<char*>(arg.c_str()));
            argv.push_back(nullptr);
            ::execv(Tool.c_str(), argv.data());
            ::_exit(127);
        }
        return pid;
    }
    ToolRun Finish(pid_t pid, const std::string& log = "") {
        int status = 0;
        ::waitpid(pid, &status, 0);
        return {status, Slurp(scratch_ / ("stdout" + log + ".txt")),
                Slurp(scratch_ / ("stderr" + log + ".txt"))};
    }
    ToolRun Run(const std::vector<std::string>& args, rlim_t fileLimit = 0) {
        return Finish(Start(args, fileLimit));
    }
    std::string Dir(const std::string& name) const { return (scratch_ / name).string(); }

    fs::path scratch_;
};

TEST_F(AudioExport, SpeaksEachChapterIntoAFileOfItsOwn) {
    const ToolRun run = Run({"--audio", Dir("book"), "--format", "wav", "--jobs", "2", Book.string()});
    ASSERT_EQ(run.ExitCode(), 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(FilesIn(Dir("book")), BookFiles);
    // Not a terminal: one line per finished chapter, each naming its file.
    std::istringstream lines(run.err);
    std::vector<std::string> reported;
    for (std::string line; std::getline(lines, line);)
        reported.push_back(line.substr(0, line.find(".wav") + 4));
    std::sort(reported.begin(), reported.end());
    EXPECT_EQ(reported, BookFiles) << run.err;

    const ToolRun transcript = Run({"--transcript", "--chapters", Book.string()});
    std::vector<size_t> lengths;
    std::string lastChapter;
    std::istringstream texts(transcript.out);
    for (std::string line; std::getline(texts, line);) {
        const size_t tab = line.find('\t');
        if (lengths.empty() || line.substr(0, tab) != lastChapter) lengths.push_back(0);
        lengths.back() += StripTags(line.substr(tab + 1)).size();
        lastChapter = line.substr(0, tab);
    }
    ASSERT_EQ(lengths.size(), BookFiles.size());

    std::vector<std::pair<size_t, double>> lengthAndSeconds;
    for (size_t track = 0; track < BookFiles.size(); ++track) {
        const AudioFile audio = ReadAudio(fs::path(Dir("book")) / BookFiles[track]);
        // The RIFF INFO list as libsndfile reads it; the full tags are read back in AudioFormats_test.
        EXPECT_EQ(audio.tags, (std::map<int, std::string>{{SF_STR_TITLE, BookTitles[track]},
                                                          {SF_STR_ALBUM, "Pathwend"},
                                                          {SF_STR_ARTIST, "Tolliver"}}));
        EXPECT_GT(audio.Seconds(), 0.5) << BookFiles[track];
        EXPECT_GT(audio.Rms(), 500) << BookFiles[track] << ": no speech";
        lengthAndSeconds.emplace_back(lengths[track], audio.Seconds());
    }
    // Longer text, longer audio; the fixture's chapters are not in order of length.
    std::sort(lengthAndSeconds.begin(), lengthAndSeconds.end());
    for (size_t i = 1; i < lengthAndSeconds.size(); ++i)
        EXPECT_LT(lengthAndSeconds[i - 1].second, lengthAndSeconds[i].second) << i;

    // One worker at a time gives the very same files.
    ASSERT_EQ(Run({"--audio", Dir("one"), "--format=wav", "--jobs=1", Book.string()}).ExitCode(), 0);
    for (const std::string& name : BookFiles)
        EXPECT_TRUE(Slurp(fs::path(Dir("one")) / name) == Slurp(fs::path(Dir("book")) / name)) << name;
}

struct Cue {
    double start, end;
    std::string text;
};

double VttSeconds(const std::string& stamp) {
    int h = 0, m = 0, s = 0, ms = 0;
    EXPECT_EQ(std::sscanf(stamp.c_str(), "%d:%d:%d.%d", &h, &m, &s, &ms), 4) << stamp;
    return h * 3600 + m * 60 + s + ms / 1000.0;
}

std::vector<Cue> ReadCues(const fs::path& path) {
    std::istringstream in(Slurp(path));
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "WEBVTT") << path;
    std::vector<Cue> cues;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        EXPECT_EQ(line[0], 's') << "a cue named after its sentence: " << line;
        std::getline(in, line);
        const size_t arrow = line.find(" --> ");
        EXPECT_NE(arrow, std::string::npos) << line;
        Cue cue{VttSeconds(line.substr(0, arrow)), VttSeconds(line.substr(arrow + 5)), {}};
        while (std::getline(in, line) && !line.empty())
            cue.text += (cue.text.empty() ? "" : " ") + line;
        cues.push_back(cue);
    }
    return cues;
}

TEST_F(AudioExport, CaptionsBesideEachAudioFileFollowTheChaptersText) {
    const ToolRun run = Run({"--audio", Dir("book"), "--format", "wav", "--captions", Book.string()});
    ASSERT_EQ(run.ExitCode(), 0) << run.err;
    std::vector<std::string> expected = BookFiles;
    for (const std::string& name : BookFiles)
        expected.push_back(name.substr(0, name.size() - 4) + ".vtt");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FilesIn(Dir("book")), expected);

    const AudioFile audio = ReadAudio(fs::path(Dir("book")) / "01 Chapter I.wav");
    const std::vector<Cue> cues = ReadCues(fs::path(Dir("book")) / "01 Chapter I.vtt");
    ASSERT_GE(cues.size(), 4u);
    std::string text;
    double previousEnd = 0;
    for (const Cue& cue : cues) {
        EXPECT_LT(cue.start, cue.end) << cue.text;
        EXPECT_GE(cue.start, previousEnd) << cue.text;
        EXPECT_LE(cue.end, audio.Seconds() + 0.001) << cue.text;
        previousEnd = cue.end;
        text += (text.empty() ? "" : " ") + cue.text;
    }
    EXPECT_EQ(text,
              "CHAPTER I. The ferry put out at dawn. \"Hold fast,\" said the pilot, and the river took us. "
              "We landed by noon at the caf\u00e9 on the bank.");
}

// Without XDG_RUNTIME_DIR (a cron job, a bare ssh session) the export leaves no folder in $TMPDIR.
TEST_F(AudioExport, LeavesNothingInTheTemporaryFolderWithoutARuntimeFolder) {
    const fs::path tmp = scratch_ / "tmp";
    fs::create_directories(tmp);
    std::map<std::string, std::optional<std::string>> kept;
    for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
        const char* value = std::getenv(name);
        kept[name] = value ? std::optional<std::string>(value) : std::nullopt;
    }
    ::unsetenv("XDG_RUNTIME_DIR");
    ::setenv("TMPDIR", tmp.c_str(), 1);
    const ToolRun run = Run({"--audio", Dir("book"), "--format", "wav", Book.string()});
    for (const auto& [name, value] : kept)
        value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
    ASSERT_EQ(run.ExitCode(), 0) << run.err;
    EXPECT_EQ(FilesIn(tmp), std::vector<std::string>{});
}

TEST_F(AudioExport, RefusesToReplaceFilesUnlessForced) {
    ASSERT_EQ(Run({"--audio", Dir("book"), "--format", "wav", Book.string()}).ExitCode(), 0);
    const fs::path kept = fs::path(Dir("book")) / "02 Chapter II - The Quiet Crossing.wav";
    const std::string spoken = Slurp(kept);
    std::ofstream(kept, std::ios::trunc) << "mine";

    const ToolRun refused = Run({"--audio", Dir("book"), "--format", "wav", Book.string()});
    EXPECT_EQ(refused.ExitCode(), 1);
    EXPECT_NE(refused.err.find("already exists"), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("--force"), std::string::npos) << refused.err;
    EXPECT_EQ(Slurp(kept), "mine");
    EXPECT_EQ(FilesIn(Dir("book")), BookFiles); // no temporary file either: nothing was started

    EXPECT_EQ(Run({"--audio", Dir("book"), "--format", "wav", "--force", Book.string()}).ExitCode(), 0);
    EXPECT_TRUE(Slurp(kept) == spoken);
}

// A book whose first chapter takes seconds to speak and whose other two take a moment.
void WriteLongBook(const fs::path& path) {
    std::ofstream rtf(path);
    rtf << "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times;}}\n\\pard CHAPTER I.\\par\n";
    for (int i = 0; i < 300; ++i)
        rtf << "The river ran on past the landing, and the boat went with it for another mile. \\par\n";
    rtf << "CHAPTER II.\\par\nA short one.\\par\nCHAPTER III.\\par\nAnother short one.\\par\n}\n";
}

TEST_F(AudioExport, InterruptedExportLeavesOnlyCompleteFiles) {
    const fs::path book = scratch_ / "long.rtf";
    WriteLongBook(book);
    const fs::path dir = Dir("book");
    const pid_t tool = Start({"--audio", dir.string(), "--format", "ogg", "--jobs", "2", book.string()});
    // The short chapters are done long before the long one: interrupt once one of them is.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!fs::exists(dir / "02 Chapter II.ogg") && !fs::exists(dir / "03 Chapter III.ogg") &&
           std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ::kill(tool, SIGINT); // the tool alone, not its workers: it must stop them itself
    const ToolRun run = Finish(tool);

    EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == SIGINT) << run.status << run.err;
    EXPECT_NE(run.err.find("Interrupted"), std::string::npos) << run.err;
    EXPECT_EQ(::kill(-tool, 0), -1) << "a worker outlived the tool";
    const std::vector<std::string> left = FilesIn(dir);
    EXPECT_FALSE(left.empty());
    EXPECT_EQ(std::count(left.begin(), left.end(), "01 Chapter I.ogg"), 0) << "not interrupted";
    for (const std::string& name : left) {
        EXPECT_FALSE(name.ends_with(".part")) << name;
        EXPECT_GT(ReadAudio(dir / name).Seconds(), 0.5) << name;
    }
}

TEST_F(AudioExport, InterruptedAudiobookLeavesNoFileAtAll) {
    const fs::path book = scratch_ / "long.rtf";
    WriteLongBook(book);
    const fs::path dir = Dir("book");
    fs::create_directories(dir);
    const pid_t tool = Start({"--audiobook", (dir / "long.m4b").string(), "--jobs", "2", book.string()});
    // Interrupt once a short chapter has been written, while the long one is still spoken (the
    // run's lock on the folder comes first and is no chapter).
    const auto chapters = [&] {
        std::vector<std::string> names = FilesIn(dir);
        std::erase(names, ".pathwend-export.lock");
        return names;
    };
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (chapters().empty() && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_FALSE(chapters().empty()) << "no chapter was written";
    ::kill(tool, SIGINT);
    const ToolRun run = Finish(tool);
    EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == SIGINT) << run.status << run.err;
    EXPECT_NE(run.err.find("Interrupted"), std::string::npos) << run.err;
    EXPECT_EQ(::kill(-tool, 0), -1) << "a worker outlived the tool";
    EXPECT_EQ(FilesIn(dir), std::vector<std::string>{});
}

TEST_F(AudioExport, ReportsEveryFailureWithAMessageAndNoFiles) {
    std::ofstream(scratch_ / "plain-file") << "not a folder";
    // Folders where the one file of the run would go: refused before anything is spoken, forced or not.
    for (const char* name : {"folder.m4b", "folder.epub"})
        fs::create_directories(scratch_ / name / "kept");
    const std::string book = Book.string();
    const struct {
        std::vector<std::string> args;
        int exitCode;
        std::string message;
        rlim_t fileLimit = 0;
    } cases[] = {
        {{"--audio", Dir("out"), "--format", "aiff", book}, 2, "unknown format 'aiff'"},
        {{"--audiobook", Dir("out") + "/book.aac", book}, 2, "--audiobook needs a file ending in m4b, opus or mp3"},
        {{"--audiobook", Dir("out") + "/book.m4b", "--format", "mp3", book}, 2, "--format goes only with --audio"},
        {{"--audio", Dir("out"), "--jobs", "0", book}, 2, "--jobs needs a number"},
        {{"--audio", Dir("out"), "--from", "3", book}, 2, "--from goes only with --transcript"},
        {{"--audio", Dir("out"), "--rate", "79", book}, 2, "--rate needs words per minute from 80 to 450"},
        {{"--audio", Dir("out"), "--rate", "451", book}, 2, "--rate needs words per minute from 80 to 450"},
        {{"--audio", Dir("out"), "--volume", "101", book}, 2, "--volume needs a percentage from 0 to 100"},
        {{"--audio", Dir("out"), "--voice=", book}, 2, "--voice needs a voice name"},
        {{"--transcript", "--voice", "en-us", book}, 2, "--voice goes only with --audio"},
        {{"--list-voices", book}, 2, "unexpected argument"},
        {{"--audio", Dir("out"), Dir("no-such-book.rtf")}, 1, "Cannot open file " + Dir("no-such-book.rtf")},
        {{"--audio", Dir("plain-file"), book}, 1, Dir("plain-file") + " is not a folder"},
        {{"--audio", Dir("plain-file") + "/out", book}, 1, "Cannot create the folder " + Dir("plain-file")},
        {{"--audiobook", Dir("folder.m4b"), "--force", book},
         1,
         Dir("folder.m4b") + " is a folder; name the audiobook's file, such as " + Dir("folder.m4b") +
             "/Pathwend.m4b"},
        {{"--audiobook", Dir("folder.m4b"), book}, 1, Dir("folder.m4b") + " is a folder; "},
        {{"--epub", Dir("folder.epub"), "--force", book}, 1, Dir("folder.epub") + " is a folder; "},
        // A file of the wrong kind is bad usage, whichever mode names it.
        {{"--epub", Dir("out") + "/book.zip", book}, 2, "--epub needs a file ending in .epub, not '"},
        // A file size limit fails writes as a full disk does; the longest chapter comes first.
        {{"--audio", Dir("out"), "--format", "wav", "--jobs", "1", book}, 1, "File too large", 60000},
        {{"--audio", Dir("out"), "--format", "flac", "--jobs", "1", book}, 1, "File too large", 30000},
    };
    for (const auto& c : cases) {
        const ToolRun run = Run(c.args, c.fileLimit);
        std::string label;
        for (const std::string& arg : c.args)
            label += arg + " ";
        EXPECT_EQ(run.ExitCode(), c.exitCode) << label << ": " << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << label << ": " << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(FilesIn(Dir("out")), std::vector<std::string>{}) << label;
        fs::remove_all(Dir("out"));
    }
    for (const char* name : {"folder.m4b", "folder.epub"})
        EXPECT_EQ(FilesIn(scratch_ / name), std::vector<std::string>{"kept"}) << name;
    EXPECT_FALSE(fs::exists(scratch_ / ".pathwend-export.lock"));
    const std::string help = Run({"--help"}).out;
    for (const char* option :
         {"--transcript", "--from", "--chapters", "--audio", "--audiobook", "--format", "--jobs", "--force",
          "--captions", "--voice", "--dialogue-voice", "--rate", "--volume", "--list-voices", "--epub"})
        EXPECT_NE(help.find(option), std::string::npos) << option;
}

// The chapters' files, by name, in their samples (the tags name the voices).
std::map<std::string, std::vector<int16_t>> Contents(const fs::path& dir) {
    std::map<std::string, std::vector<int16_t>> files;
    for (const std::string& name : FilesIn(dir))
        files[name] = ReadAudio(dir / name).samples;
    return files;
}

TEST_F(AudioExport, VoiceOptionsVoiceNarrationAndDialogueAndTheDefaultsChangeNothing) {
    const auto exportWith = [&](const std::string& name, std::vector<std::string> options, int exitCode = 0) {
        std::vector<std::string> args{"--audio", Dir(name), "--format", "wav", "--jobs", "2"};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back(Book.string());
        const ToolRun run = Run(args);
        EXPECT_EQ(run.ExitCode(), exitCode) << run.err;
        return std::make_pair(Contents(Dir(name)), run.err);
    };
    const auto [plain, plainErr] = exportWith("plain", {"--voice", "en-us"});
    ASSERT_EQ(plain.size(), BookFiles.size());
    // The voice's default speed and volume, and the name in another case: the same bytes.
    EXPECT_EQ(exportWith("defaults", {"--voice", "EN-US", "--rate", "175", "--volume", "100"}).first, plain);

    // Another dialogue voice changes the chapters with quoted speech (One and Three) only.
    const auto dialogue = exportWith("dialogue", {"--voice", "en-us", "--dialogue-voice", "en-gb-scotland"}).first;
    for (const std::string& name : BookFiles) {
        const bool quoted = name == "01 Chapter I.wav" || name == "03 Chapter III.wav";
        EXPECT_EQ(dialogue.at(name) != plain.at(name), quoted) << name;
    }
    // Another narrator changes every chapter; the same voice for dialogue then changes nothing more.
    const auto narrator = exportWith("narrator", {"--voice", "en-gb-scotland"}).first;
    for (const std::string& name : BookFiles)
        EXPECT_NE(narrator.at(name), plain.at(name)) << name;
    EXPECT_EQ(exportWith("both", {"--voice", "en-gb-scotland", "--dialogue-voice", "en-gb-scotland"}).first,
              narrator);

    // A voice asked for that cannot speak is an error that says why, and nothing is written:
    // one espeak-ng knows but cannot load, one no engine has.
    for (const auto& [voice, why] :
         {std::pair{"mb-en1", "The voice mb-en1: espeak-ng could not load the voice mb-en1"},
          std::pair{"flite:nobody", "The voice flite:nobody: "}}) {
        const auto [written, message] = exportWith(std::string("bad") + voice, {"--dialogue-voice", voice}, 1);
        EXPECT_TRUE(written.empty());
        EXPECT_NE(message.find(why), std::string::npos) << message;
        EXPECT_EQ(message.find("MBROLA"), std::string::npos) << message;
    }
}

TEST_F(AudioExport, ARateOf350SpeaksAChapterInAtMost60PercentOfTheTime) {
    for (const char* rate : {"175", "350"})
        ASSERT_EQ(Run({"--audio", Dir(rate), "--format", "wav", "--voice", "en-us", "--rate", rate, Book.string()})
                      .ExitCode(),
                  0);
    // What is spoken: the silences around the chapter are the same at any rate.
    constexpr double Around = HeadSilenceSeconds + TailSilenceSeconds;
    const double normal = ReadAudio(fs::path(Dir("175")) / "01 Chapter I.wav").Seconds() - Around;
    const double fast = ReadAudio(fs::path(Dir("350")) / "01 Chapter I.wav").Seconds() - Around;
    EXPECT_GT(normal, 3.0);
    EXPECT_LE(fast, 0.6 * normal) << fast << " s against " << normal << " s";
}

TEST_F(AudioExport, ListsTheInstalledVoicesOneALine) {
    const ToolRun run = Run({"--list-voices"});
    ASSERT_EQ(run.ExitCode(), 0) << run.err;
    std::istringstream lines(run.out);
    std::vector<std::string> voices;
    for (std::string line; std::getline(lines, line);)
        voices.push_back(line.substr(0, line.find('\t')));
    for (const char* voice : {"en-us", "en-gb-scotland", "de"})
        EXPECT_NE(std::find(voices.begin(), voices.end(), voice), voices.end()) << voice;
    EXPECT_EQ(std::find(voices.begin(), voices.end(), "mb-en1"), voices.end());
}

// Waits, with a generous bound, until done() holds; returns whether it did.
bool WaitFor(const std::function<bool()>& done, std::chrono::seconds bound = std::chrono::seconds(120)) {
    const auto giveUp = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() > giveUp) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

bool HasTemporaryFile(const fs::path& dir) {
    const std::vector<std::string> names = FilesIn(dir);
    return std::any_of(names.begin(), names.end(),
                       [](const std::string& name) { return name.ends_with(".part"); });
}

// Files that are no book, in both modes: refused at once with the path and the cause, never read
// whole (the peak memory of every run stays far below the sizes involved).
TEST_F(AudioExport, FilesThatAreNoBookAreRefusedAtOnceWithTheirCause) {
    const fs::path dir = scratch_ / "books";
    fs::create_directory(dir);
    std::vector<test::BadBook> books = test::MakeBadBooks(dir);
    std::ofstream(dir / "empty.rtf").close();
    books.push_back(
        {"empty", dir / "empty.rtf", "The book " + (dir / "empty.rtf").string() + " has no text to speak"});
    for (const test::BadBook& book : books)
        for (const std::string mode : {"--transcript", "--audio"}) {
            SCOPED_TRACE(book.name + " " + mode);
            std::vector<std::string> args{mode};
            if (mode == "--audio") args.push_back(Dir("out"));
            args.push_back(book.path.string());
            const pid_t tool = Start(args);
            int status = 0;
            if (!WaitFor([&] { return ::waitpid(tool, &status, WNOHANG) == tool; },
                         std::chrono::seconds(60))) {
                ::kill(-tool, SIGKILL);
                ::waitpid(tool, &status, 0);
                ADD_FAILURE() << "still running after a minute";
            }
            const ToolRun run = Finish(tool); // reaped already: only its output is read
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status << run.err;
            EXPECT_NE(run.err.find(book.message), std::string::npos) << run.err;
            EXPECT_EQ(run.out, "");
            rusage children{};
            ::getrusage(RUSAGE_CHILDREN, &children);
            EXPECT_LT(children.ru_maxrss, 200 * 1024) << "KB at the peak";
            EXPECT_EQ(FilesIn(Dir("out")), std::vector<std::string>{});
        }
}

// Another run holding the folder: the export refuses at once, naming the folder and that run,
// and leaves the other's temporary files alone; once the folder is free, the next run clears
// what a killed run left and publishes only its own files.
TEST_F(AudioExport, AFolderInUseIsRefusedAndAKilledRunsLeftoversAreCleared) {
    const fs::path dir = Dir("book");
    fs::create_directories(dir);
    const std::string leftover = ".01 Chapter I.wav.999999.part";
    std::ofstream(dir / leftover) << "half a chapter";
    const int lock = ::open((dir / ".pathwend-export.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);
    const std::string holder = std::to_string(::getpid());
    ASSERT_EQ(::write(lock, holder.data(), holder.size()), static_cast<ssize_t>(holder.size()));

    const ToolRun refused = Run({"--audio", dir.string(), "--format", "wav", Book.string()});
    EXPECT_EQ(refused.ExitCode(), 1);
    EXPECT_NE(refused.err.find("The folder " + dir.string() +
                               " is in use by another pathwend-export (process " + holder + ")"),
              std::string::npos)
        << refused.err;
    EXPECT_EQ(FilesIn(dir),
              (std::vector<std::string>{".01 Chapter I.wav.999999.part", ".pathwend-export.lock"}));

    ::close(lock);
    const ToolRun run = Run({"--audio", dir.string(), "--format", "wav", Book.string()});
    EXPECT_EQ(run.ExitCode(), 0) << run.err;
    EXPECT_EQ(FilesIn(dir), BookFiles);
}

// Every mode that writes files, as a user meets it: a second run started while the first is at
// work in the folder stops at once, naming the folder and the first run; the first is then killed
// (SIGKILL: nothing of it can clean up), and the next run removes what it left (an EPUB's work
// folder among it) and leaves only whole files under their own names.
TEST_F(AudioExport, ASecondRunIsRefusedAtOnceAndAKilledRunsLeftoversGoWithTheNext) {
    const fs::path longBook = scratch_ / "long.rtf";
    WriteLongBook(longBook);
    const fs::path dir = Dir("out");
    const struct {
        std::vector<std::string> args; // before the book
        std::vector<std::string> published;
    } cases[] = {
        {{"--audio", dir.string(), "--format", "wav"}, BookFiles},
        {{"--audiobook", (dir / "book.m4b").string()}, {"book.m4b"}},
        {{"--epub", (dir / "book.epub").string()}, {"book.epub"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0]);
        fs::remove_all(dir);
        fs::create_directories(dir);
        // espeak-ng, the quickest voice to start: what is checked here is the folder's lock.
        const auto with = [&](const fs::path& book, std::vector<std::string> more) {
            std::vector<std::string> args = c.args;
            args.insert(args.end(), {"--voice", "en-us"});
            args.insert(args.end(), more.begin(), more.end());
            args.push_back(book.string());
            return args;
        };
        const pid_t first = Start(with(longBook, {"--jobs", "1"}), 0, "1");
        int status = 0;
        // The first run is held still (SIGSTOP) while a file of it is unfinished, so that the
        // second meets it at work and the kill leaves that file behind, however soon it would end.
        for (;;) {
            bool ended = false;
            ASSERT_TRUE(WaitFor([&] {
                return HasTemporaryFile(dir) || (ended = ::waitpid(first, &status, WNOHANG) == first);
            }));
            ASSERT_FALSE(ended) << Finish(first, "1").err;
            ::kill(-first, SIGSTOP);
            ASSERT_EQ(::waitpid(first, &status, WUNTRACED), first);
            if (HasTemporaryFile(dir)) break;
            ::kill(-first, SIGCONT); // its file was finished meanwhile: held at the next one
        }
        const ToolRun second = Finish(Start(with(longBook, {}), 0, "2"), "2");
        EXPECT_EQ(second.ExitCode(), 1);
        EXPECT_NE(second.err.find("The folder " + dir.string() +
                                  " is in use by another pathwend-export (process " + std::to_string(first) +
                                  ")"),
                  std::string::npos)
            << second.err;

        ::kill(-first, SIGKILL);
        ::waitpid(first, &status, 0);
        ASSERT_TRUE(HasTemporaryFile(dir)) << "the killed run left nothing to clear";
        const ToolRun next = Run(with(Book, {"--force"}));
        EXPECT_EQ(next.ExitCode(), 0) << next.err;
        std::vector<std::string> left = FilesIn(dir);
        for (const std::string& name : c.published)
            EXPECT_NE(std::find(left.begin(), left.end(), name), left.end()) << name;
        for (const std::string& name : left)
            EXPECT_FALSE(name.starts_with('.')) << name; // no temporary file, work folder or lock
    }
}

// Two exports into one folder at once, as a user starts them from two terminals: the second
// waits for nothing and claims nothing of the first; every file published is the whole chapter.
TEST_F(AudioExport, TwoExportsIntoOneFolderPublishOnlyWholeChapters) {
    ASSERT_EQ(Run({"--audio", Dir("single"), "--format", "wav", Book.string()}).ExitCode(), 0);
    std::map<std::string, size_t> whole;
    for (const std::string& name : BookFiles)
        whole[name] = ReadAudio(fs::path(Dir("single")) / name).samples.size();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const fs::path dir = Dir("both" + std::to_string(round));
        const std::vector<std::string> args{"--audio", dir.string(), "--format",   "wav",
                                            "--jobs",  "2",          Book.string()};
        const pid_t first = Start(args, 0, "1");
        int status = 0;
        bool firstEnded = false;
        // The second starts once the first is at work in the folder (or, on a slow machine, done).
        ASSERT_TRUE(WaitFor([&] {
            return fs::exists(dir / ".pathwend-export.lock") || HasTemporaryFile(dir) ||
                   (firstEnded = ::waitpid(first, &status, WNOHANG) == first);
        }));
        const ToolRun second = Finish(Start(args, 0, "2"), "2");
        ToolRun firstRun = Finish(first, "1");
        if (firstEnded) firstRun.status = status;
        EXPECT_EQ(firstRun.ExitCode(), 0) << firstRun.err;
        const bool refused = second.err.find("is in use by another pathwend-export") != std::string::npos ||
                             second.err.find("already exists") != std::string::npos;
        EXPECT_TRUE(second.ExitCode() == 0 || (second.ExitCode() == 1 && refused)) << second.err;
        EXPECT_EQ(FilesIn(dir), BookFiles);
        for (const std::string& name : BookFiles)
            EXPECT_EQ(ReadAudio(dir / name).samples.size(), whole[name]) << name;
    }
}

// Started under nohup, the export does not end when its terminal hangs up (SIGHUP to the whole
// process group, workers included).
TEST_F(AudioExport, UnderNohupAHangupDoesNotEndTheExport) {
    // Ctrl+C that a shell's background job was started to ignore stays ignored the same way.
    for (const int signal : {SIGHUP, SIGINT}) {
        SCOPED_TRACE(signal);
        const fs::path dir = Dir("book" + std::to_string(signal));
        const pid_t tool =
            Start({"--audio", dir.string(), "--format", "wav", "--jobs", "2", Book.string()}, 0, "", signal);
        int status = 0;
        bool ended = false;
        ASSERT_TRUE(WaitFor(
            [&] { return HasTemporaryFile(dir) || (ended = ::waitpid(tool, &status, WNOHANG) == tool); }));
        ::kill(-tool, signal);
        ToolRun run = Finish(tool);
        if (ended) run.status = status;
        EXPECT_EQ(run.ExitCode(), 0) << run.status << run.err;
        EXPECT_EQ(FilesIn(dir), BookFiles);
    }
}

// A stop signal as timeout(1) sends it, to the tool and at once to its whole process group,
// workers and helpers included: whenever it lands, from the folder's lock on to the middle of a
// chapter, the run says it was interrupted, ends by that signal and leaves no lock and no
// unfinished file.
TEST_F(AudioExport, AStopSignalToTheToolAndItsGroupEndsTheRunCleanly) {
    const fs::path book = scratch_ / "long.rtf";
    WriteLongBook(book);
    const fs::path dir = Dir("out");
    const auto locked = [&] { return fs::exists(dir / ".pathwend-export.lock"); };
    const auto speaking = [&] { return HasTemporaryFile(dir); };
    const struct {
        std::vector<std::string> args; // before the book
        const char* when;
        std::function<bool()> ready;
    } cases[] = {
        {{"--audio", dir.string(), "--format", "wav"}, "as the folder is locked", locked},
        {{"--audio", dir.string(), "--format", "wav"}, "while a chapter is spoken", speaking},
        {{"--audiobook", (dir / "book.m4b").string()}, "as the folder is locked", locked},
        {{"--audiobook", (dir / "book.m4b").string()}, "while a chapter is spoken", speaking},
    };
    for (const int signal : {SIGINT, SIGHUP})
        for (const auto& c : cases) {
            SCOPED_TRACE(c.args[0] + " " + c.when + ", signal " + std::to_string(signal));
            fs::remove_all(dir);
            fs::create_directories(dir);
            std::vector<std::string> args = c.args;
            args.insert(args.end(), {"--voice", "en-us", "--jobs", "2", book.string()});
            const pid_t tool = Start(args);
            int status = 0;
            bool ended = false;
            ASSERT_TRUE(WaitFor([&] { return c.ready() || (ended = ::waitpid(tool, &status, WNOHANG) == tool); }));
            ASSERT_FALSE(ended) << Finish(tool).err;
            ::kill(tool, signal);
            ::kill(-tool, signal);
            const ToolRun run = Finish(tool);
            EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == signal) << run.status << run.err;
            EXPECT_NE(run.err.find("Interrupted"), std::string::npos) << run.err;
            EXPECT_EQ(::kill(-tool, 0), -1) << "a process of the run outlived it";
            for (const std::string& name : FilesIn(dir))
                EXPECT_FALSE(name.starts_with('.')) << name; // no lock, no temporary file
        }
}

// The reader of the progress has ended (as 2>&1 | head does once it has its lines): the first line
// written raises SIGPIPE, which ends the run as Ctrl+C does.
TEST_F(AudioExport, AProgressReaderThatEndedEndsTheRunCleanly) {
    const fs::path book = scratch_ / "long.rtf";
    WriteLongBook(book);
    const fs::path dir = Dir("out");
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]);
    const pid_t tool = Start({"--audio", dir.string(), "--format", "wav", "--voice", "en-us", "--jobs", "2",
                              book.string()},
                             0, "", 0, fds[1]);
    ::close(fds[1]);
    const ToolRun run = Finish(tool);
    EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == SIGPIPE) << run.status;
    EXPECT_EQ(::kill(-tool, 0), -1) << "a worker outlived the tool";
    const std::vector<std::string> left = FilesIn(dir);
    EXPECT_EQ(std::count(left.begin(), left.end(), "01 Chapter I.wav"), 0) << "not interrupted";
    for (const std::string& name : left) {
        EXPECT_FALSE(name.starts_with('.')) << name;
        EXPECT_GT(ReadAudio(dir / name).Seconds(), 0.5) << name;
    }
}

} // namespace
} // namespace pathwend
