/*
 * Runs the built pathwend-export through the shell and checks its exit status, standard output and
 * error output. For the fixture book, the expected transcript comes from the same reading pass run
 * inside the test process, so the tool's output is held against the library's line by line. Small
 * books written inline go through a temporary file, and their expected words are spelled out in
 * the tests. The output files are named by process id and used again for each run, so runs within
 * one process must follow one another.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/Codepage1252.h"
#include "platform/RtfReader.h"
#include "reading/ReadLoop.h"
#include "tests/Utf16Bytes.h"

namespace pathwend {
namespace {

namespace fs = std::filesystem;

const fs::path Tool = fs::path(PATHWEND_BINARY_DIR) / "pathwend-export";
const fs::path Fixture = fs::path(PATHWEND_SOURCE_DIR) / "tests/export/fixtures/transcript.rtf";

// What one run left behind. The status is -1 when the shell did not exit normally, for example
// after a signal.
struct ToolRun {
    int status;
    std::string out, err;
};

// A file that is missing or cannot be opened gives an empty string.
std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs the tool in dir with the given arguments (already shell-quoted where needed).
ToolRun RunTool(const std::string& args, const fs::path& dir = fs::current_path()) {
    const fs::path out = fs::temp_directory_path() / ("transcript-out-" + std::to_string(::getpid()));
    const fs::path err = fs::temp_directory_path() / ("transcript-err-" + std::to_string(::getpid()));
    // The folder and the tool's path are quoted, but args goes in as it is, so the shell splits it
    // into words; a caller has to quote a path that may contain spaces.
    const std::string command = "cd '" + dir.string() + "' && '" + Tool.string() + "' " + args + " >'" +
                                out.string() + "' 2>'" + err.string() + "'";
    const int raw = std::system(command.c_str());
    // The members of a braced list are initialised from left to right, and both files are read
    // here before they are removed below.
    ToolRun run{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Slurp(out), Slurp(err)};
    fs::remove(out);
    fs::remove(err);
    return run;
}

// The tool's transcript of a book of these bytes.
ToolRun TranscriptOf(const std::string& bytes) {
    const fs::path book = fs::temp_directory_path() / ("transcript-book-" + std::to_string(::getpid()));
    // The temporary stream closes at the end of this statement, so the book is complete on disk
    // before the tool opens it.
    std::ofstream(book, std::ios::binary | std::ios::trunc) << bytes;
    ToolRun run = RunTool("--transcript '" + book.string() + "'");
    fs::remove(book);
    return run;
}

// The same pass in this process: the lines the tool must print.
std::string PipelineTranscript(int32_t from, bool chapters) {
    // Collects what the pass speaks in the form the tool prints: one line per call, with the
    // chapter and a tab in front when asked for.
    struct Host : ReadLoopHost {
        ReadingState state;
        bool chapters = false;
        std::string lines;
        void ProcessMessages(bool) override {}
        bool KeepPollingAtEndOfText() override { return false; }
        void Speak(const std::string& text, const SentenceContext& /*context*/) override {
            // The pass works on this same state object, so the number is the chapter as it stands
            // when this text is spoken.
            if (chapters) lines += std::to_string(state.FLastChapter) + "\t";
            // The pass hands over text in code page 1252, while the tool prints UTF-8.
            lines += Cp1252ToUtf8(text) + "\n";
        }
    } host;
    host.chapters = chapters;
    MemoryRichText view(LoadDocument(ReadFileBytes(Fixture.string(), "")).PlainText());
    view.SetSelStart(from);
    RunReadPass(view, host.state, host);
    return host.lines;
}

TEST(TranscriptTool, PrintsWhatThePassSpeaksUpToTheEndOfBookMarker) {
    const ToolRun run = RunTool("--transcript '" + Fixture.string() + "'");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, PipelineTranscript(0, false));
    // The comparison above would also hold if tool and library went wrong in the same way; these
    // fixed words pin down the content, and that nothing after the end marker is spoken.
    EXPECT_NE(run.out.find("The caf\xC3\xA9 was shut."), std::string::npos); // UTF-8 on stdout
    EXPECT_NE(run.out.find("Pathwend lay quiet, "), std::string::npos);
    EXPECT_EQ(run.out.find("Then more."), std::string::npos);
}

TEST(TranscriptTool, StartsAtAPositionAndPrefixesTheChapter) {
    const std::string text = LoadDocument(Slurp(Fixture)).PlainText();
    // The position counts in the plain text, not in the bytes of the RTF file. The search stops
    // before the accented letter, so its encoding plays no part.
    const auto from = static_cast<int32_t>(text.find("The caf"));
    const ToolRun run =
        RunTool("--chapters --from " + std::to_string(from) + " --transcript '" + Fixture.string() + "'");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, PipelineTranscript(from, true));
    // A pass begun at this sentence reports chapter 0 on its first line, while the full pass below
    // reports chapter 1 on its lines.
    EXPECT_TRUE(run.out.starts_with("0\t")) << run.out;

    const ToolRun chapters = RunTool("--transcript --chapters '" + Fixture.string() + "'");
    std::istringstream lines(chapters.out);
    for (std::string line; std::getline(lines, line);)
        EXPECT_TRUE(line.starts_with("1\t")) << line;
}

TEST(TranscriptTool, LoadsTheBookFromTheWorkingDirectoryByDefault) {
    const fs::path dir = fs::temp_directory_path() / ("transcript-dir-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const ToolRun missing = RunTool("--transcript", dir);
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "");
    // Resolved to its real path because the message is compared as a whole, and it names the
    // folder of the tool and the one beside it in full.
    const fs::path build = fs::canonical(PATHWEND_BINARY_DIR);
    EXPECT_EQ(missing.err, "Cannot open file Pathwend.rtf; looked for it at Pathwend.rtf, " +
                               (build / "Pathwend.rtf").string() + " and " +
                               (build.parent_path() / "share/pathwend/Pathwend.rtf").string() + ".\n");

    // Something of the book's name that is no book is named with what it is.
    ASSERT_EQ(::mkfifo((dir / "Pathwend.rtf").c_str(), 0600), 0);
    // Opening a pipe for reading normally waits for a writer, and there is none here: the run can
    // end only if the tool does not wait on the pipe.
    const ToolRun pipe = RunTool("--transcript", dir);
    EXPECT_EQ(pipe.status, 1);
    EXPECT_NE(pipe.err.find("looked for it at Pathwend.rtf (it is a named pipe (FIFO)), "), std::string::npos)
        << pipe.err;
    // The pipe has to go first, since copy_file fails when the target already exists.
    fs::remove(dir / "Pathwend.rtf");

    fs::copy_file(Fixture, dir / "Pathwend.rtf");
    const ToolRun found = RunTool("--transcript", dir);
    EXPECT_EQ(found.status, 0);
    EXPECT_EQ(found.out, PipelineTranscript(0, false));
    fs::remove_all(dir);
}

// Books as editors save them: without a line end after the last paragraph, or as Unicode text
// with a byte order mark. Every paragraph is spoken, the last one too, in its order.
TEST(TranscriptTool, ReadsEveryParagraphOfABookAsItsEditorSavedIt) {
    const auto utf16 = test::Utf16Bytes;
    const struct {
        const char* name;
        std::string bytes;
        std::vector<std::string> heard; // in this order, UTF-8
    } cases[] = {
        {"text without a final line end", "First.\nLast.", {"First.", "Last."}},
        {"one paragraph without a line end", "Only.", {"Only."}},
        {"RTF without a final \\par", "{\\rtf1\\ansi First.\\par Last.}", {"First.", "Last."}},
        {"UTF-16 LE", utf16(u"First.\r\nThe caf\u00E9.\r\n", true), {"First.", "The caf\xC3\xA9."}},
        {"UTF-16 BE", utf16(u"First.\nLast.", false), {"First.", "Last."}},
        {"UTF-8 with a byte order mark",
         "\xEF\xBB\xBFThe caf\xC3\xA9.\nLast.\n",
         {"The caf\xC3\xA9.", "Last."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolRun run = TranscriptOf(c.bytes);
        EXPECT_EQ(run.status, 0) << run.err;
        // Each search starts where the last sentence was found, so the sentences must appear in
        // the listed order and not merely somewhere.
        size_t at = 0;
        for (const std::string& sentence : c.heard) {
            at = run.out.find(sentence, at);
            EXPECT_NE(at, std::string::npos) << sentence << " in " << run.out;
        }
        EXPECT_EQ(run.out.find("\xEF\xBB\xBF"), std::string::npos) << "the byte order mark was spoken";
        // The mark could come through in two ways: unchanged, as checked above, or with its first
        // byte EF taken as the code page's letter and turned into UTF-8 as C3 AF.
        EXPECT_EQ(run.out.find("\xC3\xAF"), std::string::npos) << "the byte order mark was spoken";
    }
}

// A character the code page lacks stays in its sentence as U+FFFD: it ends none (as the '?' that
// stood for it did) and is not dropped. Each book: "Neg", the character, "x.", then "Last.".
TEST(TranscriptTool, ACharacterOutsideTheCodePageEndsNoSentenceAndIsKept) {
    const auto utf16 = test::Utf16Bytes;
    const auto rtf = [](const std::string& character) {
        return "{\\rtf1\\ansi Neg " + character + " x.\\par Last.\\par}";
    };
    const struct {
        const char* name;
        std::string bytes;
        int standIns; // how many U+FFFD stand where the character was
    } cases[] = {
        {"private use, negative \\u", rtf("\\u-4064?"), 1},
        {"Latin Extended-A", rtf("\\u256?"), 1},
        {"non-breaking hyphen", rtf("\\u8209?"), 1},
        {"CJK letter", rtf("\\u20013?"), 1},
        {"emoji as a surrogate pair", rtf("\\u-10179?\\u-8704?"), 1},
        {"the replacement character itself", rtf("\\u-3?"), 1},
        {"two CJK letters without fallbacks", rtf("{\\uc0 \\u20013\\u25991}"), 2},
        {"emoji in UTF-8", "\xEF\xBB\xBFNeg \xF0\x9F\x98\x80 x.\nLast.\n", 1},
        {"emoji in UTF-16", utf16(u"Neg \U0001F600 x.\r\nLast.\r\n", true), 1},
        {"ill-formed UTF-8", "\xEF\xBB\xBFNeg \xE2\x82 x.\nLast.\n", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolRun run = TranscriptOf(c.bytes);
        EXPECT_EQ(run.status, 0) << run.err;
        std::string standIns;
        for (int i = 0; i < c.standIns; ++i)
            standIns += "\xEF\xBF\xBD";
        const std::string voice = "<VOICE REQUIRED=\"Name=Microsoft Sam\">";
        // The whole output is compared: a sentence broken at the character would add another voice
        // line, and a dropped character would leave only the two spaces.
        EXPECT_EQ(run.out, voice + "Neg " + standIns + " x.</VOICE>\n" + voice + "Last.</VOICE>\n");
    }
}

TEST(TranscriptTool, RejectsBadUsageWithStatusTwo) {
    // Covers a missing mode, unknown or conflicting options, missing values and numbers out of
    // range; 99999999999, for one, does not fit in 32 bits.
    for (const char* args :
         {"", "--bogus", "--transcript a.rtf b.rtf", "--transcript --from", "--transcript --from x",
          "--transcript --from -1", "--transcript --from 99999999999", "--chapters",
          "--transcript --chapters=1", "--help --transcript", "--help book.rtf", "--version book.rtf",
          "--speakers --chapters", "--speakers --transcript", "--audio d --cast-voice Jory",
          "--audio d --cast-voice =flite:rms", "--audio d --no-cast --cast-voice Jory=flite:rms",
          "--transcript --no-cast"}) {
        const ToolRun run = RunTool(args);
        EXPECT_EQ(run.status, 2) << args;
        // The usage text goes to the error output, so that a transcript redirected to a file never
        // contains it.
        EXPECT_EQ(run.out, "") << args;
        EXPECT_NE(run.err.find("usage: pathwend-export"), std::string::npos) << args;
    }
    // When help is asked for, the same text is the result: it goes to standard output, with status
    // 0.
    const ToolRun help = RunTool("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.starts_with("usage: pathwend-export")) << help.out;
    EXPECT_EQ(RunTool("--transcript no-such-book.rtf").err,
              "Cannot open file no-such-book.rtf: No such file or directory.\n");
}

} // namespace
} // namespace pathwend
