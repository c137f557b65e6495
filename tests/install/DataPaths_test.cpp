// Where the book is found and where the settings live, for copies run from a build or portable
// folder and for installed ones.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/DataPaths.h"
#include "platform/ProfileFile.h"
#include "platform/WholeFile.h"

namespace fs = std::filesystem;
using namespace pathwend;

namespace {

// Gives a test its own new folder under the system's temporary directory and removes it with its
// contents when the object goes out of scope, so paths taken from it hold only while the object
// lives.
class TempFolder {
  public:
    TempFolder() {
        // mkdtemp replaces the six X characters inside the string it is given, so the string must
        // be writable, and it holds the real folder name only after the call.
        std::string name = (fs::temp_directory_path() / "pathwend-paths-XXXXXX").string();
        if (!::mkdtemp(name.data())) throw std::runtime_error("mkdtemp");
        path_ = name;
    }
    ~TempFolder() {
        // The overload that fills an error code does not throw on a file system error; an
        // exception leaving a destructor would end the whole test program.
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& operator*() const { return path_; }
    // Creates the missing parent folders first, because an output stream does not make them. The
    // stream is a temporary that closes at the end of its statement, so the text is in the file
    // before the path is returned.
    std::string Write(const std::string& relative, const std::string& text) const {
        fs::create_directories((path_ / relative).parent_path());
        std::ofstream(path_ / relative) << text;
        return (path_ / relative).string();
    }

  private:
    fs::path path_;
};

} // namespace

// The expected order is the bare name, then the program's own folder, then share/pathwend next to
// that folder. For /src/build/pathwend this gives /src/build/Pathwend.rtf and
// /src/share/pathwend/Pathwend.rtf. Without an executable path only the bare name is left, as the
// other two are derived from it.
TEST(BookLookup, PlacesAreTheWorkingDirectoryBesideTheProgramAndTheInstalledShare) {
    const struct {
        const char* exe;
        std::vector<std::string> candidates;
    } cases[] = {
        {"/usr/bin/pathwend", {"Pathwend.rtf", "/usr/bin/Pathwend.rtf", "/usr/share/pathwend/Pathwend.rtf"}},
        {"/tmp/x/usr/bin/pathwend-export",
         {"Pathwend.rtf", "/tmp/x/usr/bin/Pathwend.rtf", "/tmp/x/usr/share/pathwend/Pathwend.rtf"}},
        {"/src/build/pathwend",
         {"Pathwend.rtf", "/src/build/Pathwend.rtf", "/src/share/pathwend/Pathwend.rtf"}},
        {"", {"Pathwend.rtf"}}, // the executable's path is unknown
    };
    for (const auto& c : cases)
        EXPECT_EQ(BookCandidates("Pathwend.rtf", c.exe), c.candidates) << c.exe;
}

TEST(BookLookup, TheFirstUsablePlaceWins) {
    const std::vector<std::string> places{"Pathwend.rtf", "/p/bin/Pathwend.rtf",
                                          "/p/share/pathwend/Pathwend.rtf"};
    const struct {
        const char* name;
        // Stands in for the disk: the predicate handed to FindBook accepts just these paths, so
        // the order of choice is tested without creating a file.
        std::set<std::string> usable;
        const char* path;
    } cases[] = {
        {"all three", {places[0], places[1], places[2]}, "Pathwend.rtf"},
        {"beside the program and installed", {places[1], places[2]}, "/p/bin/Pathwend.rtf"},
        {"only installed", {places[2]}, "/p/share/pathwend/Pathwend.rtf"},
        {"working directory and installed", {places[0], places[2]}, "Pathwend.rtf"},
    };
    for (const auto& c : cases) {
        const BookLookup found =
            FindBook("Pathwend.rtf", places, [&](const std::string& p) { return c.usable.contains(p); });
        EXPECT_EQ(found.path, c.path) << c.name;
        // A found book leaves the error empty; a caller can tell the two outcomes apart by it.
        EXPECT_EQ(found.error, "") << c.name;
    }
}

TEST(BookLookup, NoBookNamesEveryPlaceTried) {
    // Refuses every place, which forces the error text. Several places are joined by commas with
    // "and" before the last one, and a single place stands alone.
    const auto none = [](const std::string&) { return false; };
    EXPECT_EQ(FindBook("Pathwend.rtf",
                       {"Pathwend.rtf", "/p/bin/Pathwend.rtf", "/p/share/pathwend/Pathwend.rtf"}, none)
                  .error,
              "Cannot open file Pathwend.rtf; looked for it at Pathwend.rtf, /p/bin/Pathwend.rtf and "
              "/p/share/pathwend/Pathwend.rtf");
    EXPECT_EQ(FindBook("Pathwend.rtf", {"Pathwend.rtf"}, none).error,
              "Cannot open file Pathwend.rtf; looked for it at Pathwend.rtf");
}

// On disk: a folder or a missing file is passed over for the next place.
TEST(BookLookup, AFolderOrAMissingFileIsPassedOver) {
    const TempFolder dir;
    // A folder with the book's own name takes the first place and nothing exists at the second, so
    // a check for mere existence would stop too early.
    fs::create_directories(*dir / "cwd" / "Pathwend.rtf");
    const std::string installed = dir.Write("share/pathwend/Pathwend.rtf", "{\\rtf1 Book.}");
    fs::create_symlink(installed, *dir / "link.rtf");
    const std::vector<std::string> places{(*dir / "cwd" / "Pathwend.rtf").string(),
                                          (*dir / "bin" / "Pathwend.rtf").string(), installed};
    EXPECT_EQ(FindBook("Pathwend.rtf", places, IsReadableFile).path, installed);
    // A link to a readable file counts as readable, while a folder does not, although a folder can
    // be opened for reading too.
    EXPECT_TRUE(IsReadableFile((*dir / "link.rtf").string()));
    EXPECT_FALSE(IsReadableFile((*dir / "cwd").string()));
}

TEST(SettingsLocation, BesideAPortableProgramUnderTheConfigFolderForAnInstalledOne) {
    // A null pointer means that the variable is not set, as getenv reports it; the empty string in
    // other cases is a variable that is set but empty. Both must lead to the same fallback.
    const char* unset = nullptr;
    const struct {
        const char* name;
        const char* exe;
        const char* home;
        const char* xdg;
        const char* ini;
    } cases[] = {
        {"build folder", "/src/build/pathwend", "/home/ann", unset, "/src/build/pathwend.INI"},
        {"portable folder", "/media/stick/reader/pathwend", "/home/ann", "/home/ann/cfg",
         "/media/stick/reader/pathwend.INI"},
        {"installed", "/usr/bin/pathwend", "/home/ann", unset, "/home/ann/.config/pathwend/pathwend.INI"},
        {"installed, unpacked package", "/tmp/x/usr/bin/pathwend", "/home/ann", unset,
         "/home/ann/.config/pathwend/pathwend.INI"},
        {"XDG_CONFIG_HOME", "/usr/bin/pathwend", "/home/ann", "/var/cfg", "/var/cfg/pathwend/pathwend.INI"},
        {"XDG_CONFIG_HOME with a final slash", "/usr/bin/pathwend", "/home/ann", "/var/cfg/",
         "/var/cfg/pathwend/pathwend.INI"},
        {"XDG_CONFIG_HOME empty", "/usr/bin/pathwend", "/home/ann", "",
         "/home/ann/.config/pathwend/pathwend.INI"},
        {"XDG_CONFIG_HOME relative", "/usr/bin/pathwend", "/home/ann", "cfg",
         "/home/ann/.config/pathwend/pathwend.INI"},
        {"XDG_CONFIG_HOME without HOME", "/usr/bin/pathwend", unset, "/var/cfg",
         "/var/cfg/pathwend/pathwend.INI"},
        {"no HOME", "/usr/bin/pathwend", unset, unset, ""},
        {"HOME empty", "/usr/bin/pathwend", "", unset, ""},
        {"HOME relative", "/usr/bin/pathwend", "ann", "cfg", ""},
        {"no HOME, portable", "/opt/reader/pathwend", unset, unset, "/opt/reader/pathwend.INI"},
    };
    // Programs in a usr/bin folder get the config folder, the others a file beside them. An
    // absolute XDG_CONFIG_HOME wins over HOME; an empty or relative one is ignored in favour of
    // .config under HOME. With no absolute folder from either, the result is an empty path, which
    // TIniFile refuses to write.
    for (const auto& c : cases)
        EXPECT_EQ(SettingsPathForProgram(c.exe, c.home, c.xdg), c.ini) << c.name;
}

// The settings file at the places SettingsPathForProgram gives, written as the window writes it.
TEST(SettingsLocation, TheConfigFolderIsCreatedPrivateByTheFirstWrite) {
    const TempFolder dir;
    // Not even the home folder exists yet, so the write has to create three levels before the
    // file.
    const std::string ini = (*dir / "home/.config/pathwend/pathwend.INI").string();
    TIniFile(ini).WriteInteger("Metrics", "Left", 40);
    EXPECT_EQ(ReadWholeFile(ini), "[Metrics]\r\nLeft=40\r\n");
    struct stat info {};
    ASSERT_EQ(::stat((*dir / "home/.config").c_str(), &info), 0);
    // The mask drops the file type bits from st_mode. The folder checked is .config, an
    // intermediate one, so the private mode must apply to parents as well and not just to the
    // innermost folder.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST(SettingsLocation, AConfigHomeThatIsAFileFailsAtTheWriteAndKeepsTheFile) {
    const TempFolder dir;
    const std::string file = dir.Write("cfg", "not a folder");
    // The path runs through a regular file, so the system cannot resolve it: the read falls back
    // to its default 7, while the write throws with the system's own reason.
    const std::string ini = file + "/pathwend/pathwend.INI";
    TIniFile settings(ini);
    EXPECT_EQ(settings.ReadInteger("Metrics", "Left", 7), 7);
    try {
        settings.WriteInteger("Metrics", "Left", 40);
        // Reached only if the write did not throw; it records a failure without throwing itself.
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + ini + ": Not a directory");
    }
    EXPECT_EQ(ReadWholeFile(file), "not a folder");
}

TEST(SettingsLocation, WithoutAFolderNothingIsWrittenAndTheWriteSaysWhy) {
    const TempFolder dir;
    const fs::path previous = fs::current_path();
    // From inside the empty folder, a file written by mistake under a relative name would land
    // where the last check sees it.
    fs::current_path(*dir);
    TIniFile settings("");
    EXPECT_EQ(settings.ReadInteger("Metrics", "Left", 7), 7);
    try {
        settings.WriteInteger("Metrics", "Left", 40);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), NoSettingsFolderError);
    }
    // The working directory belongs to the whole process, so it is put back before the folder is
    // removed and later tests run.
    fs::current_path(previous);
    EXPECT_TRUE(fs::is_empty(*dir));
}
