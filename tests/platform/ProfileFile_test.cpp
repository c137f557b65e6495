/*
 * Checks the settings file at two levels. The string functions are tested on text in memory:
 * finding a value, parsing it as an integer and replacing or adding one key. TIniFile is then
 * tested on real files in a temporary folder, where a read falls back to its default and a failed
 * write throws with the path and the cause. The last tests fork writer processes to show that
 * concurrent or killed writers leave a complete file. They rely on POSIX calls and on the names
 * that temporary files get.
 */
#include "platform/ProfileFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/Utf16Bytes.h"

namespace pathwend {
namespace {

namespace fs = std::filesystem;

// The whole value has to be a number: an optional sign, then decimal digits or hex digits after 0x
// or $. Leading blanks are accepted, trailing ones are not. A number outside the 32-bit range
// gives the default and is not clamped. The sign counts in that check, so -$80000000 is the
// smallest integer while 0x80000000 is too large.
TEST(ProfileFile, IntegerRule) {
    const int32_t def = 7;
    const struct {
        // No value stands for a missing key, the empty string for a key with nothing after its
        // equals sign; both parse to the default.
        std::optional<std::string> value;
        int32_t expected;
    } cases[] = {
        {std::nullopt, def},
        {"", def},
        {"abc", def},
        {"0", 0},
        {"007", 7},
        {"-50", -50},
        {"+5", 5},
        {" 12", 12},
        {"12 ", def},
        {"1e3", def},
        {"- 5", def},
        {"--5", def},
        {"0x10", 16},
        {"0X1f", 31},
        {"$ff", 255},
        {"-$10", -16},
        {"-0x10", -16},
        {"0x-5", def},
        {"x10", def},
        {"0x", def},
        {"$", def},
        {"0x10 ", def},
        {"2147483647", INT32_MAX},
        {"2147483648", def},
        {"-2147483648", INT32_MIN},
        {"-2147483649", def},
        {"99999999999999999999", def},
        {"0x7FFFFFFF", INT32_MAX},
        {"0x80000000", def},
        {"0xFFFFFFFF", def},
        {"-$80000000", INT32_MIN},
        // only the first 2,047 characters count
        {std::string(2046, '0') + "12", 1},
    };
    // The message shows at most 20 characters because the last value is 2,048 long. Cut to 2,047
    // it is 2,046 zeros and a 1, hence the result 1 and not 12.
    for (const auto& c : cases)
        EXPECT_EQ(
            ProfileParseInteger(c.value ? std::optional<std::string_view>(*c.value) : std::nullopt, def),
            c.expected)
            << (c.value ? std::string("\"").append(c.value->substr(0, 20)).append("\"") : "missing");
}

TEST(ProfileFile, LookUp) {
    // The file repeats the key Left within a section and repeats the section itself, and has a key
    // before the first section. That stray key cannot be reached, not even by asking for an empty
    // section name.
    const std::string file = "; settings\r\n"
                             "Stray=9\r\n"
                             "[metrics]\r\n"
                             "  LEFT = 0x10  \r\n"
                             "Top=-50\r\n"
                             "Left=99\r\n"
                             "[ Bookmarks ]\r\n"
                             "Line=\"12\"\r\n"
                             "Empty=\r\n"
                             "Cursor\r\n"
                             "[Metrics]\r\n"
                             "Extra=1\r\n";
    const struct {
        const char* section;
        const char* key;
        std::optional<std::string> value;
    } cases[] = {
        {"Metrics", "Left", "0x10"},    // case-insensitive names, trimmed value, first match
        {" metrics ", "left ", "0x10"}, // requested names are trimmed too
        {"METRICS", "Top", "-50"},
        {"Bookmarks", "Line", "12"}, // quotes removed
        {"Bookmarks", "Empty", ""},
        {"Bookmarks", "Cursor", std::nullopt}, // a line without '=' holds no value
        {"Metrics", "Extra", std::nullopt},    // only the first section of a name counts
        {"", "Stray", std::nullopt},
        {"Nowhere", "Left", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProfileGetString(file, c.section, c.key), c.value) << c.section << "/" << c.key;
}

// An update replaces only the value: "Top = 2 " becomes "Top = 5", keeping the key's spelling and
// the blank after the equals sign but not the blank at the end. A new key goes after the section's
// last key, before the blank lines and comments that lead to the next section. New lines use the
// file's own line ends, and CR LF if it has none.
TEST(ProfileFile, SetKeepsEveryOtherByte) {
    const struct {
        const char* name;
        std::string before;
        const char* section;
        const char* key;
        const char* value;
        // A new section is set off by one blank line, which is not added to an empty file or where
        // one already ends the file. In the last case CR and LF each become a blank, so "1\r\n[B]"
        // is stored as one line with two blanks and cannot open a section.
        std::string after;
    } cases[] = {
        {"update in place, CR LF",
         "; top comment\r\n[Metrics]\r\nLeft=1\r\nTop = 2 \r\n\r\n[Other]\r\nx=y\r\n", "Metrics", "top", "5",
         "; top comment\r\n[Metrics]\r\nLeft=1\r\nTop = 5\r\n\r\n[Other]\r\nx=y\r\n"},
        {"update in place, LF, other case", "[METRICS]\nLEFT=1\n", "metrics", "Left", "-7",
         "[METRICS]\nLEFT=-7\n"},
        {"first of two sections", "[A]\nk=1\n[a]\nk=2\n", "A", "k", "9", "[A]\nk=9\n[a]\nk=2\n"},
        {"new key after the section's last key",
         "[Metrics]\r\nLeft=1\r\n\r\n; next\r\n[Bookmarks]\r\nLine=3\r\n", "Metrics", "Top", "4",
         "[Metrics]\r\nLeft=1\r\nTop=4\r\n\r\n; next\r\n[Bookmarks]\r\nLine=3\r\n"},
        {"new key in an empty section", "[Metrics]\n[B]\n", "Metrics", "Top", "4", "[Metrics]\nTop=4\n[B]\n"},
        {"new key at end without final newline", "[A]\nx=1", "A", "y", "2", "[A]\nx=1\ny=2\n"},
        {"new section after a blank line", "[A]\r\nx=1\r\n", "Bookmarks", "Line", "0",
         "[A]\r\nx=1\r\n\r\n[Bookmarks]\r\nLine=0\r\n"},
        {"new section without final newline", "[A]\nx=1", "B", "z", "3", "[A]\nx=1\n\n[B]\nz=3\n"},
        {"new section after an existing blank line", "[A]\nx=1\n\n", "B", "z", "3", "[A]\nx=1\n\n[B]\nz=3\n"},
        {"new file uses CR LF", "", "Metrics", "Left", "122", "[Metrics]\r\nLeft=122\r\n"},
        {"line breaks in a value cannot add lines", "", "A", "k", "1\r\n[B]", "[A]\r\nk=1  [B]\r\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProfileSetString(c.before, c.section, c.key, c.value), c.after) << c.name;
}

TEST(ProfileFile, SettingsPathForExecutable) {
    const struct {
        const char* exe;
        const char* ini;
    } cases[] = {
        {"/opt/pathwend/pathwend", "/opt/pathwend/pathwend.INI"},
        {"/opt/pathwend/Pathwend.exe", "/opt/pathwend/Pathwend.INI"},
        {"/opt/v1.2/pathwend", "/opt/v1.2/pathwend.INI"},
        {"/a/b.c.d", "/a/b.c.INI"},
        {"/a/prog.", "/a/prog.INI"},
        {"prog", "prog.INI"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SettingsPathForExecutable(c.exe), c.ini) << c.exe;
}

TEST(ProfileFile, ExecutablePathIsThisTestProgram) {
    const std::string path = ExecutablePath();
    EXPECT_TRUE(fs::path(path).is_absolute()) << path;
    // Ties the test to the name of its executable: renaming the build target means changing this
    // string too.
    EXPECT_EQ(fs::path(path).filename(), "ProfileFile_test");
}

// Gives each test a new folder of its own, so a test can count the entries in it and notice a file
// that a write left behind.
class IniFileOnDisk : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string dirTemplate = (fs::temp_directory_path() / "pathwend-ini-XXXXXX").string();
        // A fatal failure in SetUp keeps the test body from running, so no test works on a folder
        // that was not created.
        ASSERT_NE(mkdtemp(dirTemplate.data()), nullptr);
        dir_ = dirTemplate;
    }
    void TearDown() override {
        std::error_code ignored;
        // Removing entries needs write permission on the folder, so the owner's rights are
        // restored first in case a test took them away. Errors are ignored, as cleaning up should
        // not fail a test.
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(dir_, ignored);
    }
    std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }
    // Reads in binary mode, so the comparisons see the exact bytes including CR LF. A file that
    // cannot be opened gives an empty string.
    static std::string Contents(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    static void Put(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    // The empty braces become a default-constructed iterator, which marks the end. Folders and
    // links count as one entry each and their contents are not counted.
    size_t EntriesInDir() const {
        return static_cast<size_t>(std::distance(fs::directory_iterator(dir_), {}));
    }

    fs::path dir_;
};

TEST_F(IniFileOnDisk, FirstWriteCreatesTheFileAndReadsFollowIt) {
    TIniFile ini(PathOf("pathwend.INI"));
    EXPECT_EQ(ini.ReadInteger("Metrics", "Left", 122), 122); // no file yet
    EXPECT_EQ(ini.ReadString("Metrics", "Left", "none"), "none");
    // Reading a missing file must not create it.
    EXPECT_FALSE(fs::exists(ini.FileName()));

    ini.WriteInteger("Bookmarks", "Line", 3);
    EXPECT_EQ(Contents(ini.FileName()), "[Bookmarks]\r\nLine=3\r\n");
    ini.WriteInteger("Metrics", "Left", -50);
    // Other capitals name the same section and key, so this replaces 3 by 4 in the first section
    // and adds nothing.
    ini.WriteInteger("bookmarks", "LINE", 4);
    EXPECT_EQ(Contents(ini.FileName()), "[Bookmarks]\r\nLine=4\r\n\r\n[Metrics]\r\nLeft=-50\r\n");
    EXPECT_EQ(ini.ReadInteger("metrics", "left", 0), -50);
    EXPECT_EQ(ini.ReadInteger("Bookmarks", "Line", 0), 4);
    EXPECT_EQ(EntriesInDir(), 1u); // no temporary file left behind
}

TEST_F(IniFileOnDisk, WriteKeepsUnknownLinesAndPermissions) {
    const std::string path = PathOf("pathwend.INI");
    Put(path, "# tool's note\n[Window]\nMaximized=1\n[Metrics]\nLeft=10\nTop=20\n");
    // Group read without read for others is unlikely to be what a new file gets by default. A save
    // that puts a new file in place of the old one must therefore carry the mode over, or the
    // check below fails.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    TIniFile(path).WriteInteger("Metrics", "Top", 84);
    EXPECT_EQ(Contents(path), "# tool's note\n[Window]\nMaximized=1\n[Metrics]\nLeft=10\nTop=84\n");
    EXPECT_EQ(fs::status(path).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(IniFileOnDisk, SymbolicLinkStaysALink) {
    // The user's own file, through a chain of the user's own links, one of them relative.
    const std::string target = PathOf("real.INI"), link = PathOf("pathwend.INI");
    Put(target, "[Metrics]\r\nLeft=1\r\n");
    // A relative target is resolved from the folder that holds the link, not from the working
    // directory, so the save must follow the chain the same way.
    fs::create_symlink("real.INI", PathOf("dotfiles.INI"));
    fs::create_symlink(PathOf("dotfiles.INI"), link);
    TIniFile(link).WriteInteger("Metrics", "Left", 2);
    // Renaming a new file onto the link's own path would replace the link and leave the real file
    // with its old value.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(Contents(target), "[Metrics]\r\nLeft=2\r\n");
}

// A save goes through a symbolic link only when the link and the file it leads to are the
// user's own and that file is a regular file; otherwise nothing is written and the cause named.
TEST_F(IniFileOnDisk, SymbolicLinksAreFollowedOnlyToTheUsersOwnFile) {
    const std::string theirs = PathOf("theirs.INI"), folder = PathOf("folder");
    Put(theirs, "[Metrics]\r\nLeft=1\r\n");
    fs::create_directory(folder);
    // A file of another user: ours handed over when we may (the superuser), else one of the system's.
    const bool superuser = ::geteuid() == 0;
    const std::string otherUsers = superuser ? theirs : "/etc/passwd";
    if (superuser) {
        ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
    }
    const std::string otherUsersBefore = Contents(otherUsers);
    const struct {
        const char* name;
        std::string target;
        std::string cause;
        bool linkOfAnotherUser = false; // made only where the test may hand a link over
    } cases[] = {
        {"another user's file", otherUsers, "it is a symbolic link to " + otherUsers + ", which belongs to another user"},
        {"a folder", folder, "it is a symbolic link to " + folder + ", which is not a regular file"},
        {"nothing", PathOf("missing.INI"), "it is a symbolic link to " + PathOf("missing.INI") + ", which does not exist"},
        {"itself", PathOf("pathwend.INI"), "it is a symbolic link in a loop"},
        {"a link of another user", PathOf("own.INI"), "it is a symbolic link that belongs to another user", true},
    };
    // This target exists and belongs to the user, so the owner of the link is the only reason left
    // to refuse it.
    Put(PathOf("own.INI"), "[Metrics]\r\nLeft=1\r\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.linkOfAnotherUser && !superuser) continue;
        const std::string link = PathOf("pathwend.INI");
        // Removes the link of the previous case and not what it points to; creating a link fails
        // if its name is taken. In the first case there is nothing to remove, which is not an
        // error.
        fs::remove(link);
        fs::create_symlink(c.target, link);
        if (c.linkOfAnotherUser) {
            // lchown changes the link itself, whereas chown would follow it and give away own.INI.
            ASSERT_EQ(::lchown(link.c_str(), 65534, 65534), 0);
        }
        try {
            TIniFile(link).WriteInteger("Metrics", "Left", 5);
            ADD_FAILURE() << "wrote through the link";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(e.what(), "Unable to write to " + link + ": " + c.cause);
        }
        // The refused write must leave the link in place as well as its target.
        EXPECT_TRUE(fs::is_symlink(link));
    }
    EXPECT_EQ(Contents(otherUsers), otherUsersBefore);
    EXPECT_EQ(Contents(PathOf("own.INI")), "[Metrics]\r\nLeft=1\r\n");
    // A link to a missing file must not make the save create that file.
    EXPECT_FALSE(fs::exists(PathOf("missing.INI")));
    EXPECT_TRUE(fs::is_empty(folder));
    EXPECT_EQ(EntriesInDir(), 4u); // theirs.INI, folder, own.INI, the link: no temporary file left behind
}

TEST_F(IniFileOnDisk, FailedWriteReportsThePathAndLeavesTheOldFile) {
    const std::string readOnly = PathOf("readonly.INI");
    Put(readOnly, "[Metrics]\nLeft=1\n");
    // Replacing a file by rename needs write permission on the folder only, which is granted here.
    // The refusal has to come from looking at the file's own permissions.
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const std::string directory = PathOf("dir.INI");
    fs::create_directory(directory);
    // A regular file that one of the failing paths uses as if it were a folder.
    Put(PathOf("plain"), "x");
    // Larger than any settings file: not read for each key (the defaults instead), not replaced.
    const std::string huge = PathOf("huge.INI");
    Put(huge, "[Metrics]\nLeft=1\n");
    // Grows the file with zero bytes to 2,097,152, twice the limit named in the message. Its start
    // still holds Left=1, so getting the default 9 below shows that the size is checked before the
    // contents are used.
    fs::resize_file(huge, 2u << 20);

    const std::pair<std::string, std::string> failures[] = {
        {readOnly, "Permission denied"},
        {directory, "it is a folder"},
        {PathOf("plain/pathwend.INI"), "Not a directory"},
        {huge, "it is 2097152 bytes (2 MB), more than the limit of 1048576 bytes (1 MB)"},
    };
    for (const auto& [path, cause] : failures) {
        try {
            TIniFile(path).WriteInteger("Metrics", "Left", 5);
            ADD_FAILURE() << "wrote " << path;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(e.what(), "Unable to write to " + path + ": " + cause);
        }
    }
    EXPECT_EQ(Contents(readOnly), "[Metrics]\nLeft=1\n");
    EXPECT_TRUE(fs::is_directory(directory));
    EXPECT_EQ(EntriesInDir(), 4u); // readonly.INI, dir.INI, plain, huge.INI: no temporary file left behind
    EXPECT_EQ(fs::file_size(huge), 2u << 20);
    EXPECT_EQ(TIniFile(huge).ReadInteger("Metrics", "Left", 9), 9);
    // A file that may not be written is still read: the stored 1 comes back, not the default.
    EXPECT_EQ(TIniFile(readOnly).ReadInteger("Metrics", "Left", 0), 1);
    EXPECT_EQ(TIniFile(directory).ReadInteger("Metrics", "Left", 9), 9); // reading never throws
}

// Settings files that no tool of ours wrote. Reading gives the value or the default; writing one
// key changes that key's value (or adds its line) and leaves every other byte as it was.
TEST_F(IniFileOnDisk, BadFilesReadAndWriteAsDocumented) {
    // The length is given because the text contains zero bytes, at the first of which a plain
    // literal would end. The literal is split after \x7F because a hex escape takes in all hex
    // digits that follow, and E is one.
    const std::string binary("\x7F"
                             "ELF\x02\x01\x00\x00[\x00]\xFF\xFE=\x80\n\x00\x01",
                             18);
    const std::string longLine = std::string(100 * 1024, 'x');
    // A 1 followed by 2,999 zeros is still far out of range when cut to 2,047 characters, so the
    // read gives the default.
    const std::string longValue = "1" + std::string(2999, '0');
    const struct {
        const char* name;
        std::string file;
        // Where a key or section is repeated, the read takes the first one and the write changes
        // that same one, so the value written is the value read back.
        int32_t left;           // ReadInteger("Metrics", "Left", -1)
        std::string afterWrite; // after WriteInteger("Metrics", "Left", 7)
    } cases[] = {
        {"binary", binary, -1, binary + "\n\n[Metrics]\nLeft=7\n"},
        {"100 KB line", "[Metrics]\r\n" + longLine + "\r\nLeft=5\r\n", 5,
         "[Metrics]\r\n" + longLine + "\r\nLeft=7\r\n"},
        {"100 KB value", "[Metrics]\r\nLeft=" + longLine + "\r\n", -1, "[Metrics]\r\nLeft=7\r\n"},
        {"3,000-character value", "[Metrics]\nLeft=" + longValue + "\nTop=2\n", -1,
         "[Metrics]\nLeft=7\nTop=2\n"},
        {"duplicate sections and keys", "[Metrics]\nLeft=1\nLeft=2\n[metrics]\nLeft=3\n", 1,
         "[Metrics]\nLeft=7\nLeft=2\n[metrics]\nLeft=3\n"},
        {"no newline at the end", "[Metrics]\r\nTop=4", -1, "[Metrics]\r\nTop=4\r\nLeft=7\r\n"},
        {"CR-only line ends", "[Other]\rA=1\r[Metrics]\rLeft=5\rTop=6\r", 5,
         "[Other]\rA=1\r[Metrics]\rLeft=7\rTop=6\r"},
        {"CR-only, key added", "[Metrics]\rTop=6", -1, "[Metrics]\rTop=6\rLeft=7\r"},
        {"CR-only, section added", "[Other]\rA=1\r", -1, "[Other]\rA=1\r\r[Metrics]\rLeft=7\r"},
        {"empty", "", -1, "[Metrics]\r\nLeft=7\r\n"},
    };
    // The cases share one path, and Put empties the old file before writing. The binary case has
    // no final line end, so one newline closes its last line and a second makes the blank line
    // before the new section.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = PathOf("bad.INI");
        Put(path, c.file);
        EXPECT_EQ(TIniFile(path).ReadInteger("Metrics", "Left", -1), c.left);
        TIniFile(path).WriteInteger("Metrics", "Left", 7);
        EXPECT_EQ(Contents(path), c.afterWrite);
        // Reading back proves that the write put the key where the lookup finds it, even among
        // damaged lines.
        EXPECT_EQ(TIniFile(path).ReadInteger("Metrics", "Left", -1), 7);
    }
}

// Settings files with a byte order mark, as Windows editors save them: read as text, written
// back in their own encoding with every other character kept.
TEST_F(IniFileOnDisk, UnicodeFilesKeepTheirEncoding) {
    // The second argument chooses the byte order: true for little endian, false for big endian.
    const auto utf16 = test::Utf16Bytes;
    const struct {
        const char* name;
        // The first case adds the key and the second replaces a value. The accented letters and
        // the character beyond 16 bits show that the rest of the text survives being decoded and
        // encoded again.
        std::string before, after; // around WriteInteger("Metrics", "Top", 84)
    } cases[] = {
        {"UTF-16 LE", utf16(u"; Fen\u00E9\U0001F600\r\n[Metrics]\r\nLeft=300\r\n", true),
         utf16(u"; Fen\u00E9\U0001F600\r\n[Metrics]\r\nLeft=300\r\nTop=84\r\n", true)},
        {"UTF-16 BE", utf16(u"[Metrics]\nLeft = 300\nTop=1\n[Voice]\nName=\u00C5sa\n", false),
         utf16(u"[Metrics]\nLeft = 300\nTop=84\n[Voice]\nName=\u00C5sa\n", false)},
        {"UTF-8 with BOM", "\xEF\xBB\xBF[Metrics]\r\nLeft=300\r\n",
         "\xEF\xBB\xBF[Metrics]\r\nLeft=300\r\nTop=84\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = PathOf("pathwend.INI");
        Put(path, c.before);
        EXPECT_EQ(TIniFile(path).ReadInteger("Metrics", "Left", -1), 300);
        TIniFile(path).WriteInteger("Metrics", "Top", 84);
        EXPECT_EQ(Contents(path), c.after);
        EXPECT_EQ(TIniFile(path).ReadInteger("Metrics", "Top", -1), 84);
    }
    Put(PathOf("pathwend.INI"), cases[1].before);
    // A string from a UTF-16 file is returned as UTF-8: U+00C5 comes back as the two bytes C3 85.
    EXPECT_EQ(TIniFile(PathOf("pathwend.INI")).ReadString("Voice", "Name", ""), "\xC3\x85sa");

    // What a UTF-16 file can hold beyond well-formed text comes back byte for byte.
    for (const std::string& bytes : {utf16(u"a", true) + "\x41", utf16(u"\xD800=\xDC00", true),
                                     utf16(u"[\xDBFF]", false), std::string("\xFF\xFE")}) {
        // The inputs are an odd byte at the end, surrogates without their partner in both byte
        // orders, and a mark with no text. Putting a replacement character for any of them would
        // lose the original bytes.
        EXPECT_EQ(EncodeProfileText(DecodeProfileText(bytes)), bytes);
    }
}

// A settings path that names a named pipe or a folder: reading gives the defaults at once
// (nothing waits for a writer) and writing leaves it as it is, saying what it is.
TEST_F(IniFileOnDisk, APipeOrAFolderGivesTheDefaultsAndIsNotReplaced) {
    // Opening a pipe for reading normally waits until some program opens it for writing. None does
    // here, so a plain open would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo(PathOf("fifo.INI").c_str(), 0600), 0);
    fs::create_directory(PathOf("folder.INI"));
    const std::pair<std::string, std::string> cases[] = {
        {PathOf("fifo.INI"), "it is a named pipe (FIFO)"},
        {PathOf("folder.INI"), "it is a folder"},
    };
    for (const auto& [path, cause] : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(TIniFile(path).ReadInteger("Metrics", "Left", 122), 122);
        try {
            TIniFile(path).WriteInteger("Metrics", "Left", 5);
            ADD_FAILURE() << "wrote " << path;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(e.what(), "Unable to write to " + path + ": " + cause);
        }
    }
    // A save by rename would have turned the pipe into a regular file.
    EXPECT_TRUE(fs::is_fifo(PathOf("fifo.INI")));
    EXPECT_TRUE(fs::is_directory(PathOf("folder.INI")));
    EXPECT_EQ(EntriesInDir(), 2u);
}

// Two programs closing at the same moment each write their window position (two keys through
// one TIniFile, as at shut-down). Whoever comes last wins, but with both keys: a reader never
// sees one program's Left with the other's Top, and no write is lost to the other's rename.
TEST_F(IniFileOnDisk, TwoProgramsWritingAtOnceLeaveOneCompleteSet) {
    const std::string path = PathOf("pathwend.INI");
    Put(path, "; mine\n[Bookmarks]\nLine=3\n");
    constexpr int kRounds = 300;
    std::vector<pid_t> writers;
    for (int id = 1; id <= 2; ++id) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // The written number names its writer and round: program 2 in round 5 writes 200005 to
            // both keys. Two equal values therefore come from the same pair of writes.
            for (int round = 0; round < kRounds; ++round) {
                TIniFile ini(path);
                ini.WriteInteger("Metrics", "Left", id * 100000 + round);
                ini.WriteInteger("Metrics", "Top", id * 100000 + round);
            }
            // _exit leaves at once. A child that returned from here would go on as a second copy
            // of the test program and delete the folder in TearDown while the others still use it.
            _exit(0);
        }
        writers.push_back(pid);
    }
    int mixed = 0, reads = 0;
    bool running = true;
    while (running) {
        {
            const TIniFile ini(path);
            // Both keys are read through one TIniFile, the unit for which a consistent pair is
            // promised. Before the first write both reads give the default 0, so they are equal
            // and not counted as mixed.
            mixed += ini.ReadInteger("Metrics", "Left", 0) != ini.ReadInteger("Metrics", "Top", 0);
            ++reads;
        }
        // With WNOHANG, waitpid gives 0 for a child that still runs and another value once it has
        // ended, so reading goes on until neither writer is left.
        running = false;
        for (pid_t pid : writers)
            running = running || waitpid(pid, nullptr, WNOHANG) == 0;
    }
    for (pid_t pid : writers)
        waitpid(pid, nullptr, 0);
    EXPECT_EQ(mixed, 0) << "of " << reads << " reads";
    const TIniFile ini(path);
    const int32_t left = ini.ReadInteger("Metrics", "Left", 0);
    // Either program may finish last, but its last round is 299, so only 100299 or 200299 can
    // remain. A smaller number would mean that a final write was lost.
    EXPECT_TRUE(left == 100000 + kRounds - 1 || left == 200000 + kRounds - 1) << left;
    EXPECT_EQ(ini.ReadInteger("Metrics", "Top", 0), left);
    EXPECT_EQ(ini.ReadInteger("Bookmarks", "Line", 0), 3);
    // The lines from before the race must still stand first and unchanged; the new section comes
    // after them.
    EXPECT_TRUE(Contents(path).starts_with("; mine\n[Bookmarks]\nLine=3\n"));
    EXPECT_EQ(EntriesInDir(), 1u);
}

// Killed at any moment of its writes, a writer leaves the settings whole; what it left beside them
// (the new file it had not renamed yet) goes with a later write, once a minute old and its
// writer gone.
TEST_F(IniFileOnDisk, AKilledWriterLeavesTheFileWholeAndItsLeftoversAreRemoved) {
    const std::string path = PathOf("pathwend.INI");
    Put(path, "; mine\n[Reading]\nPosition=0\n");
    for (int kill = 0; kill < 20; ++kill) {
        const pid_t writer = fork();
        ASSERT_GE(writer, 0);
        // The child writes without end and never leaves this loop by itself; only the signal stops
        // it.
        if (writer == 0)
            for (int position = 1;; ++position)
                TIniFile(path).WriteInteger("Reading", "Position", position);
        // Waits 0 to 6 milliseconds, depending on the round, so that the signal hits the writer at
        // different points of its work. SIGKILL cannot be caught, so the writer gets no chance to
        // tidy up.
        usleep(static_cast<useconds_t>(1000 * (kill % 7)));
        ::kill(writer, SIGKILL);
        // Waits until the writer is really gone, so that nothing changes the file during the
        // checks below.
        waitpid(writer, nullptr, 0);
        const std::string text = Contents(path);
        EXPECT_TRUE(text.starts_with("; mine\n[Reading]\nPosition=")) << text;
        // Zero is allowed, since the writer may be killed before its first write is complete; -1
        // would mean that the key was lost.
        EXPECT_GE(TIniFile(path).ReadInteger("Reading", "Position", -1), 0) << text;
    }

    // A child that ends at once supplies a process number that no longer belongs to a running
    // process. It must be waited for, because an ended child still holds its number until then.
    const pid_t gone = fork();
    ASSERT_GE(gone, 0);
    if (gone == 0) _exit(0);
    waitpid(gone, nullptr, 0);
    // Two minutes is past the one-minute age from which a leftover may be removed.
    const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(2);
    const struct {
        // The name is made of the settings file's name, .tmp., the writer's process number and a
        // counter. The cleanup has to judge by these parts, so a change of the naming scheme must
        // be repeated here.
        std::string name;
        bool old, kept;
    } leftovers[] = {
        {"pathwend.INI.tmp." + std::to_string(gone) + ".0", true, false},
        {"pathwend.INI.tmp." + std::to_string(gone) + ".1", false, true},     // too new
        {"pathwend.INI.tmp." + std::to_string(getppid()) + ".0", true, true}, // its writer runs
        {"other.INI.tmp." + std::to_string(gone) + ".0", true, true},         // another file's
    };
    for (const auto& leftover : leftovers) {
        // Half a line, as a writer stopped in the middle would leave it.
        Put(PathOf(leftover.name), "[Reading]\nPosi");
        if (leftover.old) fs::last_write_time(PathOf(leftover.name), old);
    }
    // One ordinary write has to do the cleanup. The folder's entries are not counted here, because
    // files left by the writers killed above may still be too new to be removed.
    TIniFile(path).WriteInteger("Reading", "Position", 7);
    for (const auto& leftover : leftovers)
        EXPECT_EQ(fs::exists(PathOf(leftover.name)), leftover.kept) << leftover.name;
}

} // namespace
} // namespace pathwend
