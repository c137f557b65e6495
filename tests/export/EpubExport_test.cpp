// pathwend-export --epub, run as a user runs it on a short book of three chapters: the book
// checked by epubcheck, read back through libzip, its overlays held against the captions.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QString>
#include <QXmlStreamReader>
#include <zip.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <unistd.h>
#include <vector>

namespace pathwend {
namespace {

namespace fs = std::filesystem;

const fs::path Tool = fs::path(PATHWEND_BINARY_DIR) / "pathwend-export";
const fs::path Book = fs::path(PATHWEND_SOURCE_DIR) / "tests/export/fixtures/three-chapters.rtf";
// Handed to both exports in SetUpTestSuite as SOURCE_DATE_EPOCH. The check of dcterms:modified in
// the package file spells out the same instant, so the two change together.
constexpr const char* Epoch = "1700000000"; // 2023-11-14T22:13:20Z

// A file that cannot be opened reads as an empty string, not as an error, so callers that compare
// contents need a check of their own that there was something to read.
std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs a shell command line; returns its exit code.
int Shell(const std::string& command) {
    // std::system returns a wait status, not the exit code: on Linux an exit with 2 arrives as 512
    // and has to be unpacked. A shell that was killed by a signal gives -1, which no test takes
    // for a real exit code.
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The entries of a ZIP file in their order, with their bytes; stored[name] when not compressed.
struct Zip {
    // Keeps the archive's own order, which the two maps lose by sorting; the check that mimetype
    // comes first depends on it.
    std::vector<std::string> names;
    std::map<std::string, std::string> files;
    std::map<std::string, bool> stored;
};

// Loads the whole archive into memory. One that cannot be opened fails the expectation and comes
// back empty, which is why the metadata test asserts that there are names before it looks any
// entry up.
Zip ReadZip(const fs::path& path) {
    Zip result;
    int error = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_RDONLY, &error);
    EXPECT_NE(zip, nullptr) << path;
    if (!zip) return result;
    for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
        zip_stat_t stat;
        zip_stat_index(zip, i, 0, &stat);
        // The buffer takes the uncompressed size from the entry's record, so an entry that unpacks
        // to fewer bytes fails the next expectation.
        std::string bytes(stat.size, '\0');
        zip_file_t* file = zip_fopen_index(zip, i, 0);
        EXPECT_EQ(zip_fread(file, bytes.data(), stat.size), static_cast<zip_int64_t>(stat.size));
        zip_fclose(file);
        result.names.push_back(stat.name);
        result.files[stat.name] = bytes;
        result.stored[stat.name] = stat.comp_method == ZIP_CM_STORE;
    }
    zip_close(zip);
    return result;
}

// Turns a clock value of hours, minutes and seconds into milliseconds: "0:01:02.345" gives 60000 +
// 2345 = 62345. Anything without exactly three parts, the empty string included, fails the test
// and yields -1.
int64_t ClockMs(const QString& clock) {
    const QStringList parts = clock.split(':');
    EXPECT_EQ(parts.size(), 3) << clock.toStdString();
    if (parts.size() != 3) return -1;
    // The seconds are parsed as a double, whose product with 1000 can land just below the whole
    // number; adding 0.5 before the cast rounds it instead of cutting a millisecond off.
    return (parts[0].toLongLong() * 3600 + parts[1].toLongLong() * 60) * 1000 +
           static_cast<int64_t>(parts[2].toDouble() * 1000 + 0.5);
}

// A sentence as one side shows it: where it is heard, and its words.
struct Heard {
    // -1 means not set yet: CaptionsBySentence uses it to recognise a sentence's first piece, and
    // a default Heard stands in for a clip that the overlay lacks.
    int64_t begin = -1, end = -1;
    std::string text;
    bool operator==(const Heard&) const = default;
};
// Lets GoogleTest print a clip in a failure message as times and words, such as "0..1500 First."
std::ostream& operator<<(std::ostream& out, const Heard& h) {
    return out << h.begin << ".." << h.end << " " << h.text;
}

// The WebVTT cues by sentence: the first piece's start, the last one's end, the words.
std::map<std::string, Heard> CaptionsBySentence(const std::string& vtt) {
    std::map<std::string, Heard> sentences;
    // A blank line separates the blocks of a WebVTT file. The first block is the header, so the
    // loop starts from the second.
    const QStringList blocks = QString::fromStdString(vtt).split("\n\n", Qt::SkipEmptyParts);
    for (const QString& block : blocks.mid(1)) {
        QStringList lines = block.split('\n');
        // The pieces of one sentence share the part of the cue's id before the first dot: "s3.1"
        // and "s3.2" both count towards "s3", the form of id that the spans in the chapter pages
        // carry.
        const std::string id = lines[0].section('.', 0, 0).toStdString();
        const QStringList times = lines[1].split(" --> ");
        const auto ms = [](const QString& t) { return ClockMs(t); };
        Heard& heard = sentences[id];
        // Only the first piece sets the start, while each later piece overwrites the end. This
        // relies on the cues standing in time order in the file.
        if (heard.begin < 0) heard.begin = ms(times[0]);
        heard.end = ms(times[1]);
        // simplified() drops the space in front of the first piece and makes each run of white
        // space, line breaks included, one space. The span texts are treated the same way, so the
        // two can be compared exactly.
        heard.text = (QString::fromStdString(heard.text) + ' ' + lines.mid(2).join(' ')).simplified().toStdString();
    }
    return sentences;
}

// The overlay's pars by sentence, with the words of the sentence's span in the document.
std::map<std::string, Heard> OverlayBySentence(const std::string& smil, const std::string& xhtml,
                                               const std::string& document) {
    // The page is read first, because the overlay holds only references: each par is given its
    // words from this map by the id it points to.
    std::map<std::string, std::string> spans;
    QXmlStreamReader page(QByteArray::fromStdString(xhtml));
    // After a parse error readNext() keeps returning Invalid and never EndDocument, so without the
    // test of hasError() a malformed page would loop for ever.
    while (page.readNext() != QXmlStreamReader::EndDocument && !page.hasError()) {
        if (page.isStartElement() && page.name() == u"span") {
            const std::string id = page.attributes().value("id").toString().toStdString();
            // Including child elements keeps words set in bold or italics, as in the chapter
            // headings. The call also moves the reader on to the span's end tag.
            spans[id] = page.readElementText(QXmlStreamReader::IncludeChildElements).simplified().toStdString();
        }
    }
    EXPECT_FALSE(page.hasError()) << page.errorString().toStdString();
    std::map<std::string, Heard> sentences;
    QXmlStreamReader overlay(QByteArray::fromStdString(smil));
    std::string id;
    while (overlay.readNext() != QXmlStreamReader::EndDocument && !overlay.hasError()) {
        if (!overlay.isStartElement()) continue;
        if (overlay.name() == u"text") {
            // A src of "chapter-01.xhtml#s1" splits into the document, which must be the chapter's
            // own page, and the sentence's id. Without a fragment the id is empty.
            const QStringList src = overlay.attributes().value("src").toString().split('#');
            EXPECT_EQ(src[0].toStdString(), document);
            id = src.value(1).toStdString();
        } else if (overlay.name() == u"audio") {
            // The id is the one left by the last text element, so a par must name its text before
            // its audio. An id with no span in the page gets empty words here, which then differ
            // from the caption's.
            sentences[id] = {ClockMs(overlay.attributes().value("clipBegin").toString()),
                             ClockMs(overlay.attributes().value("clipEnd").toString()), spans[id]};
        }
    }
    EXPECT_FALSE(overlay.hasError()) << overlay.errorString().toStdString();
    return sentences;
}

// The exports run once for the whole suite and their results are shared through the static
// members. Tests add files of their own under scratch_ but leave the folders first, second and
// captions as they are, so their order does not matter.
class EpubExport : public ::testing::Test {
  protected:
    // One export of the book, a second one of the same book and time, and its captions as
    // --audio writes them.
    static void SetUpTestSuite() {
        // The process id keeps test programs that run side by side apart; an old folder left under
        // the same id is cleared before use.
        scratch_ = fs::temp_directory_path() / ("epub-export-" + std::to_string(::getpid()));
        fs::remove_all(scratch_);
        fs::create_directories(scratch_ / "first");
        fs::create_directories(scratch_ / "second");
        // The exit codes are only recorded here, and each test asserts the ones it needs. The
        // error output goes to first.err next to the folder first, not into it, because a test
        // expects that folder to hold the book alone.
        for (const char* name : {"first", "second"})
            exitCodes_[name] = Shell("SOURCE_DATE_EPOCH=" + std::string(Epoch) + " " + Tool.string() + " --epub " +
                                     (scratch_ / name / "book.epub").string() + " --jobs 2 " + Book.string() +
                                     " 2>" + (scratch_ / name).string() + ".err");
        exitCodes_["captions"] = Shell(Tool.string() + " --audio " + (scratch_ / "captions").string() +
                                       " --format mp3 --captions " + Book.string() + " 2>/dev/null");
    }
    static void TearDownTestSuite() { fs::remove_all(scratch_); }

    static fs::path scratch_;
    static std::map<std::string, int> exitCodes_;
};
fs::path EpubExport::scratch_;
std::map<std::string, int> EpubExport::exitCodes_;

TEST_F(EpubExport, TheBookPassesEpubcheckWithTheMetadataOfAReadAlongBook) {
    // The tool's error output is printed on failure, since the exit code alone would not tell what
    // went wrong.
    ASSERT_EQ(exitCodes_["first"], 0) << Slurp(scratch_ / "first.err");
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(scratch_ / "first"))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"book.epub"}) << "no work folder is left behind";

    const Zip epub = ReadZip(scratch_ / "first/book.epub");
    ASSERT_FALSE(epub.names.empty());
    // An EPUB container must begin with this entry, uncompressed, so that a reader can recognise
    // the file type from bytes at a fixed place.
    EXPECT_EQ(epub.names.front(), "mimetype");
    EXPECT_TRUE(epub.stored.at("mimetype"));
    EXPECT_EQ(epub.files.at("mimetype"), "application/epub+zip");
    for (const char* name : {"EPUB/nav.xhtml", "EPUB/cover.jpg", "EPUB/chapter-00.xhtml", "EPUB/chapter-03.smil",
                             "EPUB/audio/chapter-03.mp3"})
        EXPECT_EQ(epub.files.count(name), 1u) << name;
    // at() throws when the entry is missing, which fails the test at this point instead of
    // searching an empty string.
    const std::string opf = epub.files.at("EPUB/package.opf");
    // These are plain substring searches, so attribute order, quoting and spacing in the package
    // file count as well as the values.
    for (const char* line :
         {"<dc:title>Pathwend</dc:title>", "<dc:creator>Tolliver</dc:creator>", "<dc:language>en</dc:language>",
          "<meta property=\"dcterms:modified\">2023-11-14T22:13:20Z</meta>", "property=\"media:active-class\"",
          ">synchronizedAudioText<", ">tableOfContents<", ">readingOrder<", ">textual<", ">auditory<",
          "property=\"schema:accessibilityHazard\">none<", "property=\"schema:accessibilitySummary\"",
          "properties=\"cover-image\"", "media-type=\"audio/mpeg\"",
          // Every voice heard, credited as a narrator: Flite's rms, Festival's for the dialogue.
          "<dc:contributor id=\"narrator-1\">Flite, voice flite:rms</dc:contributor>",
          "<meta property=\"role\" refines=\"#narrator-1\" scheme=\"marc:relators\">nrt</meta>",
          "<dc:contributor id=\"narrator-2\">Festival, voice festival:cmu_us_slt_arctic_hts (dialogue)</dc:contributor>",
          "<meta property=\"role\" refines=\"#narrator-2\" scheme=\"marc:relators\">nrt</meta>"})
        EXPECT_NE(opf.find(line), std::string::npos) << line;
    // The whole book's duration is its chapters' within a second.
    const QRegularExpression duration("<meta property=\"media:duration\"( refines=\"[^\"]+\")?>([^<]+)<");
    // A duration with a refines attribute belongs to one chapter and is added up; the one without
    // it is the whole book's.
    int64_t chapters = 0, whole = -1;
    for (const auto& match : duration.globalMatch(QString::fromStdString(opf))) {
        if (match.captured(1).isEmpty())
            whole = ClockMs(match.captured(2));
        else
            chapters += ClockMs(match.captured(2));
    }
    // This lower bound gives the next check its force: with no durations found at all, the values
    // would be -1 and 0, well within 1000 of each other.
    EXPECT_GT(chapters, 10'000);
    EXPECT_NEAR(whole, chapters, 1000);
    const std::string nav = epub.files.at("EPUB/nav.xhtml");
    // The angle brackets tie each title to the full text of its element, so "Chapter I" cannot be
    // satisfied by "Chapter II" or "Chapter III".
    for (const char* entry :
         {">Preface<", ">Chapter I<", ">Chapter II: The Quiet Crossing<", ">Chapter III<"})
        EXPECT_NE(nav.find(entry), std::string::npos) << entry;
    // The book shows its cover once: not again in each chapter's audio.
    EXPECT_EQ(epub.files.at("EPUB/audio/chapter-01.mp3").find("APIC"), std::string::npos);
    // A heading of two lines stays one h1, but each line is a sentence with a span and id of its
    // own, so that each can be highlighted by itself.
    EXPECT_NE(
        epub.files.at("EPUB/chapter-02.xhtml")
            .find("<h1 class=\"centre\"><span id=\"s1\"><b>CHAPTER II.</b></span><br/><span id=\"s2\"><i>The "
                  "Quiet Crossing</i></span></h1>"),
        std::string::npos)
        << epub.files.at("EPUB/chapter-02.xhtml");
    const std::string chapterOne = epub.files.at("EPUB/chapter-01.xhtml");
    EXPECT_NE(chapterOne.find("<h1 class=\"centre\"><span id=\"s1\"><b>CHAPTER I.</b></span></h1>"), std::string::npos)
        << chapterOne;

    // Debian's epubcheck is a jar; started through Java it needs no handler for jars.
    if (Shell("command -v java >/dev/null && command -v epubcheck >/dev/null") != 0)
        GTEST_SKIP() << "epubcheck or Java is not installed: the book was not validated";
    // Shell returns only an exit code, so epubcheck's output goes through a file. The skip above
    // comes after all other checks of the book, which therefore run even where epubcheck is not
    // installed.
    const fs::path report = scratch_ / "epubcheck.txt";
    // readlink -f follows the command's links to the jar itself, which java -jar needs as a file
    // path.
    const int checked = Shell("java -jar \"$(readlink -f \"$(command -v epubcheck)\")\" " +
                              (scratch_ / "first/book.epub").string() + " >" + report.string() + " 2>&1");
    const std::string out = Slurp(report);
    EXPECT_EQ(checked, 0) << out;
    EXPECT_NE(out.find("No errors or warnings detected"), std::string::npos) << out;
}

TEST_F(EpubExport, TwoExportsOfTheBookAtOneTimeAreByteForByteTheSame) {
    ASSERT_EQ(exitCodes_["first"], 0) << Slurp(scratch_ / "first.err");
    ASSERT_EQ(exitCodes_["second"], 0) << Slurp(scratch_ / "second.err");
    const std::string first = Slurp(scratch_ / "first/book.epub");
    // Slurp gives an empty string for a missing file, and two empty strings are equal; the minimum
    // size rules that out.
    EXPECT_GT(first.size(), 10'000u);
    // Compared inside EXPECT_TRUE so that a difference does not print two whole archives into the
    // log.
    EXPECT_TRUE(first == Slurp(scratch_ / "second/book.epub"));
}

// A sentence's clip starts where its captions start and runs to the next sentence's: the pauses
// belong to the clips, and the clips are the chapter's whole audio (its media:duration).
TEST_F(EpubExport, EverySentenceIsHighlightedFromItsCaptionsStartToTheNextSentence) {
    ASSERT_EQ(exitCodes_["first"], 0) << Slurp(scratch_ / "first.err");
    ASSERT_EQ(exitCodes_["captions"], 0);
    const Zip epub = ReadZip(scratch_ / "first/book.epub");
    const std::string opf = epub.files.at("EPUB/package.opf");
    // Caption files are named after the chapter's title, book entries by number only. The colon of
    // "Chapter II: The Quiet Crossing" appears as " - " in the file name.
    const struct {
        std::string captions, document;
    } chapters[] = {{"00 Preface.vtt", "chapter-00"},
                    {"01 Chapter I.vtt", "chapter-01"},
                    {"02 Chapter II - The Quiet Crossing.vtt", "chapter-02"},
                    {"03 Chapter III.vtt", "chapter-03"}};
    for (const auto& c : chapters) {
        SCOPED_TRACE(c.document);
        const std::map<std::string, Heard> captions = CaptionsBySentence(Slurp(scratch_ / "captions" / c.captions));
        const std::map<std::string, Heard> overlay = OverlayBySentence(
            epub.files.at("EPUB/" + c.document + ".smil"), epub.files.at("EPUB/" + c.document + ".xhtml"),
            c.document + ".xhtml");
        // The duration is the one that refines this chapter's overlay, for instance
        // "#chapter-01-overlay". If it is not declared, the capture is empty and ClockMs fails the
        // test.
        const QRegularExpression declared("<meta property=\"media:duration\" refines=\"#" +
                                          QString::fromStdString(c.document) + "-overlay\">([^<]+)<");
        const int64_t duration = ClockMs(declared.match(QString::fromStdString(opf)).captured(1));
        ASSERT_FALSE(captions.empty()) << c.captions;
        // With equal counts, and each caption looked up in the overlay by id below, both sides
        // must hold the same set of sentences.
        ASSERT_EQ(overlay.size(), captions.size());
        // In the order of the audio; the ids sort as text, so order them by their captions.
        std::vector<std::pair<Heard, Heard>> heard; // caption, clip
        for (const auto& [id, caption] : captions)
            heard.emplace_back(caption, overlay.count(id) ? overlay.at(id) : Heard{});
        // In the maps "s10" comes before "s2"; the loop below needs neighbours in time, because
        // each clip is checked against the start of the next caption.
        std::sort(heard.begin(), heard.end(),
                  [](const auto& a, const auto& b) { return a.first.begin < b.first.begin; });
        int64_t clips = 0;
        for (size_t i = 0; i < heard.size(); ++i) {
            const auto& [caption, clip] = heard[i];
            EXPECT_EQ(clip.text, caption.text);
            // With captions starting at 200 and 1500 in a chapter of 4000 ms, the clips must be
            // 0..1500 and 1500..4000. The first one starts at 0, not at 200, so that silence
            // before the first word is covered too.
            EXPECT_EQ(clip.begin, i == 0 ? 0 : caption.begin) << clip;
            EXPECT_EQ(clip.end, i + 1 < heard.size() ? heard[i + 1].first.begin : duration) << clip;
            // The caption ends with the words, the clip only after the pause that follows them.
            EXPECT_LE(caption.end, clip.end) << clip;
            clips += clip.end - clip.begin;
        }
        EXPECT_EQ(clips, duration);
        // The declared length is the audio's as FFmpeg decodes it (not the container's frames).
        const fs::path audio = scratch_ / (c.document + ".mp3");
        // The stream is a temporary, destroyed at the end of the statement, so the file is written
        // out and closed before ffmpeg opens it.
        std::ofstream(audio, std::ios::binary) << epub.files.at("EPUB/audio/" + c.document + ".mp3");
        const fs::path pcm = scratch_ / (c.document + ".pcm"), rateFile = scratch_ / (c.document + ".rate");
        ASSERT_EQ(Shell("ffmpeg -v error -y -i " + audio.string() + " -f s16le -ac 1 " + pcm.string()), 0);
        ASSERT_EQ(Shell("ffprobe -v error -select_streams a -show_entries stream=sample_rate -of csv=p=0 " +
                        audio.string() + " >" + rateFile.string()),
                  0);
        // Mono 16-bit samples take two bytes each: 88200 bytes at 44100 Hz are 44100 samples, or
        // 1000 ms.
        const double decodedMs = double(fs::file_size(pcm)) / 2 * 1000 / std::stoi(Slurp(rateFile));
        EXPECT_NEAR(double(duration), decodedMs, 1.0);
    }
}

// As the other exports: a missing folder is made; and a book must be called .epub.
TEST_F(EpubExport, MakesAMissingFolderAndRefusesAnotherExtension) {
    // Two levels are missing here, so making just the last folder would not be enough.
    const fs::path made = scratch_ / "made" / "in" / "book.epub";
    EXPECT_EQ(Shell(Tool.string() + " --epub " + made.string() + " " + Book.string() + " 2>/dev/null"), 0);
    EXPECT_TRUE(fs::is_regular_file(made));
    const fs::path zip = scratch_ / "other" / "book.zip";
    // Run from the scratch folder with a relative path, so that the message can be checked to
    // repeat the name exactly as it was typed.
    EXPECT_EQ(Shell("cd " + scratch_.string() + " && " + Tool.string() + " --epub other/book.zip " +
                    Book.string() + " 2>" + (scratch_ / "zip.err").string()),
              2);
    // rfind with position 0 matches only at the start, so the message must come first in the
    // output.
    EXPECT_EQ(Slurp(scratch_ / "zip.err")
                  .rfind("pathwend-export: --epub needs a file ending in .epub, not 'other/book.zip'", 0),
              0u)
        << Slurp(scratch_ / "zip.err");
    // The refusal has to come before any folder is made for the target.
    EXPECT_FALSE(fs::exists(zip.parent_path()));
}

TEST_F(EpubExport, AFullDiskLeavesNoFileAndSaysWhy) {
    ASSERT_EQ(exitCodes_["first"], 0);
    // The finished book's size sets the second disk: a book of 2,000,000 bytes gives a disk of
    // 3,000,000.
    const auto bookSize = fs::file_size(scratch_ / "first/book.epub");
    // Too small for the chapters' audio; room for the audio but not for the book beside it.
    for (const uintmax_t size : {uintmax_t{24'576}, bookSize * 3 / 2}) {
        const fs::path disk = scratch_ / "disk";
        fs::create_directories(disk);
        const fs::path target = disk / "book.epub";
        // A mount namespace of the test's own, so the tmpfs vanishes with it; without root, as the
        // root of a user namespace of its own.
        const std::string unshare = ::getuid() == 0 ? "unshare -m" : "unshare -rm";
        // The outer status tells only whether the disk could be set up, 99 meaning that the mount
        // failed; the tool's own status goes to disk.rc. ls must run inside the namespace, since
        // the tmpfs cannot be seen from outside it, and the results are written elsewhere because
        // this disk is meant to fill up.
        const int status = Shell(
            unshare + " sh -c 'mount -t tmpfs -o size=" + std::to_string(size) + " tmpfs " + disk.string() +
            " 2>/dev/null || exit 99; " + Tool.string() + " --epub " + target.string() + " " + Book.string() + " 2>" +
            (scratch_ / "disk.err").string() + "; echo $? >" + (scratch_ / "disk.rc").string() + "; ls -A " +
            disk.string() + " >" + (scratch_ / "disk.ls").string() + "' 2>/dev/null");
        if (status != 0) GTEST_SKIP() << "no tmpfs can be mounted here (unshare -m, mount): the full disk is not tried";
        const std::string err = Slurp(scratch_ / "disk.err");
        EXPECT_EQ(Slurp(scratch_ / "disk.rc"), "1\n") << size << ": " << err;
        EXPECT_NE(err.find(target.string()), std::string::npos) << err;
        EXPECT_NE(err.find("No space left on device"), std::string::npos) << err;
        EXPECT_EQ(err.find(".book.epub."), std::string::npos) << "the run's hidden folder is named: " << err;
        // ls -A lists hidden names too, so a leftover work folder beginning with a dot would show.
        EXPECT_EQ(Slurp(scratch_ / "disk.ls"), "") << size << ": nothing is left on the disk";
    }
}

} // namespace
} // namespace pathwend
