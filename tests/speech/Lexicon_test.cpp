// Pronunciation lexicons: what is read of a PLS document and what is reported and left out, where
// the entries match in a text, the phones of an entry in CMU's notation, and the book's own lexicon.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "speech/Lexicon.h"

namespace pathwend {
namespace {

std::string Document(const std::string& lexemes, const std::string& alphabet = "ipa") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<lexicon version=\"1.0\" xmlns=\"http://www.w3.org/2005/01/pronunciation-lexicon\"\n"
           "         alphabet=\"" +
           alphabet + "\" xml:lang=\"en-US\">\n" + lexemes + "</lexicon>\n";
}

// Each call adds exactly one line, which keeps the line numbers easy to count. The arguments go in
// unescaped, so they must not hold characters that XML reserves.
std::string Lexeme(const std::string& grapheme, const std::string& ipa) {
    return "  <lexeme><grapheme>" + grapheme + "</grapheme><phoneme>" + ipa + "</phoneme></lexeme>\n";
}

// The text each match covers.
std::vector<std::string> Matched(const Lexicon& lexicon, const std::string& text) {
    std::vector<std::string> out;
    // from and to are byte offsets into the text, with to one past the end, so the result shows
    // the text's own spelling and not the grapheme's. The phones are read through the entry
    // pointer while the lexicon is still alive.
    for (const Lexicon::Match& m : lexicon.Matches(text))
        out.push_back(text.substr(m.from, m.to - m.from) + "=" + m.entry->ipa);
    return out;
}

TEST(Lexicon, ReadsEveryGoodEntryAndReportsEachBadOneByItsLine) {
    const std::string pls = Document(Lexeme("on eszt", "ˈɑːnɪst") +                      // line 4
                                     "  <lexeme><phoneme>ˈlɛd</phoneme></lexeme>\n" +    // 5
                                     "  <lexeme><grapheme>wownd</grapheme></lexeme>\n" + // 6
                                     Lexeme("bo", "bo:") +                               // 7
                                     "  <lexeme><grapheme>tizz</grapheme>\n"             // 8
                                     "    <phoneme alphabet=\"x-sampa\">tIz</phoneme></lexeme>\n" +
                                     Lexeme("Cad oh wan", "ˈkæd.oʊ.wɑːn") +                   // 10
                                     "  <!-- <lexeme><grapheme>x</grapheme></lexeme> -->\n" + // 11
                                     "  <lexeme>\n    <grapheme>Tarrow</grapheme>\n"          // 12
                                     "    <grapheme>Tarrowgh</grapheme>\n"
                                     "    <phoneme>ˈtæɹoʊ</phoneme>\n  </lexeme>\n" +
                                     Lexeme("brr", "bɹ")); // 17
    std::vector<std::string> problems;
    const Lexicon lexicon = Lexicon::Read(pls, "mine.pls", &problems);
    ASSERT_EQ(lexicon.Entries().size(), 3u);
    EXPECT_EQ(lexicon.Entries()[0].graphemes, std::vector<std::string>{"on eszt"});
    EXPECT_EQ(lexicon.Entries()[0].source, "mine.pls:4");
    EXPECT_EQ(lexicon.Entries()[2].graphemes, (std::vector<std::string>{"Tarrow", "Tarrowgh"}));
    const std::vector<std::string> expected = {
        "mine.pls:5: the lexeme is left out: it has no grapheme",
        "mine.pls:6: the lexeme is left out: it has no phoneme",
        "mine.pls:7: the lexeme is left out: its phoneme holds \":\", which is no IPA letter or mark read "
        "here",
        "mine.pls:8: the lexeme is left out: its phoneme is not in IPA",
        "mine.pls:17: the lexeme is left out: its phoneme has no vowel",
    };
    EXPECT_EQ(problems, expected);
}

TEST(Lexicon, ADocumentThatIsNoIpaLexiconOrIsCutShortGivesNoEntriesAndOneProblem) {
    struct Case {
        const char* name;
        std::string pls;
        const char* problem;
    };
    // Faults of the document as a whole give one message and not one per lexeme: under the x-sampa
    // alphabet the lexeme inside gets no report of its own. In the unclosed lexeme's case the end
    // tag of the lexicon still follows, and the line given is the lexeme's.
    const Case cases[] = {
        {"another alphabet", Document(Lexeme("bo", "boU"), "x-sampa"),
         "bad.pls:2: its alphabet is not \"ipa\"; the lexicon is left out"},
        {"another root", "<speak><lexeme><grapheme>bo</grapheme><phoneme>boʊ</phoneme></lexeme></speak>",
         "bad.pls:1: it is no pronunciation lexicon (its first element is not <lexicon>)"},
        {"no element", "just text", "bad.pls:1: it is no pronunciation lexicon (no <lexicon> element)"},
        {"a lexeme left open", Document("  <lexeme><grapheme>bo</grapheme><phoneme>boʊ</phoneme>\n"),
         "bad.pls:4: the lexeme is not closed; left out"},
        {"a tag left open", "<lexicon alphabet=\"ipa\">\n<lexeme", "bad.pls:2: a tag is not closed"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> problems;
        const Lexicon lexicon = Lexicon::Read(c.pls, "bad.pls", &problems);
        EXPECT_TRUE(lexicon.Empty()) << c.name;
        EXPECT_EQ(problems, std::vector<std::string>{c.problem}) << c.name;
    }
}

TEST(Lexicon, MatchesWholeWordsWithoutRegardToCaseAndTheLongestGraphemeFirst) {
    const Lexicon lexicon = Lexicon::Read(Document(Lexeme("on eszt", "ˈɑːnɪst") + Lexeme("wownd", "ˈwaʊnd") +
                                                   Lexeme("wown dup", "ˈwaʊnd ˈʌp") + Lexeme("ol'", "ˈoʊl") +
                                                   Lexeme("Tarrowgh", "ˈtæɹoʊ") + Lexeme("R", "ˈɑːɹ")),
                                          "", nullptr);
    struct Case {
        const char* text;
        std::vector<std::string> matched;
    };
    // A hyphen, a tag or punctuation ends a word, but an apostrophe followed by a letter does not:
    // "Tarrowgh's" gives nothing while "AMBERY-TARROWGH" gives its second half, and the R in
    // "they're" is passed over. A blank in a grapheme matches a run of blanks and line breaks. The
    // two bytes of the UTF-8 é count as part of the word, so the wownd after them is not a word by
    // itself.
    const Case cases[] = {
        {"He was on eszt, and wownd it.", {"on eszt=ˈɑːnɪst", "wownd=ˈwaʊnd"}},
        {"TARROWGH and tarrowgh", {"TARROWGH=ˈtæɹoʊ", "tarrowgh=ˈtæɹoʊ"}},
        {"on\n  eszt", {"on\n  eszt=ˈɑːnɪst"}},
        {"they wown dup the rope", {"wown dup=ˈwaʊnd ˈʌp"}},
        {"the ol' man", {"ol'=ˈoʊl"}},
        {"wowndy ewownd on esztly", {}},
        {"Tarrowgh's road, AMBERY-TARROWGH", {"TARROWGH=ˈtæɹoʊ"}},
        {"they're R rated", {"R=ˈɑːɹ"}},
        {"<emph>wownd</emph>", {"wownd=ˈwaʊnd"}},
        {"caf\xc3\xa9wownd", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Matched(lexicon, c.text), c.matched) << c.text;
}

TEST(Lexicon, AListenersEntryTakesThePlaceOfTheBooksForTheSameGrapheme) {
    Lexicon book =
        Lexicon::Read(Document(Lexeme("Tarrow", "ˈtæɹoʊ") + Lexeme("bo", "ˈboʊ")), "book", nullptr);
    // TARROW replaces Tarrow because graphemes are compared without regard to case; bo, which the
    // added lexicon lacks, stays. The source checked below, mine:4, shows that the whole entry was
    // exchanged and not just its phones.
    book.Add(Lexicon::Read(Document(Lexeme("TARROW", "təˈɹoʊ")), "mine", nullptr));
    EXPECT_EQ(Matched(book, "Tarrow bo"), (std::vector<std::string>{"Tarrow=təˈɹoʊ", "bo=ˈboʊ"}));
    ASSERT_NE(book.Find("tarrow"), nullptr);
    EXPECT_EQ(book.Find("tarrow")->source, "mine:4");
}

TEST(Lexicon, IpaBecomesCmusPhonesWithTheirStress) {
    struct Case {
        const char* ipa;
        const char* cmu;
    };
    // The IPA stress mark stands before the syllable, the CMU digit on its vowel: in
    // "ˌʌnkənˈfaɪnd" the first vowel becomes ah2, the unmarked one ax0 and the last ay1, with the
    // f between mark and vowel left bare. Some signs merge or split: "ɜːɹ" is the single phone
    // er1, "tʃ" is ch, and the syllabic n gains a vowel of its own, ax0 n.
    const Case cases[] = {
        {"ˈɑːnɪst", "aa1 n ih0 s t"},
        {"ʌnˈsætɪsfaɪd", "ah0 n s ae1 t ih0 s f ay0 d"},
        {"ˌʌnkənˈfaɪnd", "ah2 n k ax0 n f ay1 n d"},
        {"ˈwaʊnd ˈʌp", "w aw1 n d ah1 p"},
        {"ˈdʒɛnjuːwaɪn", "jh eh1 n y uw0 w ay0 n"},
        {"ˈtʃɜːɹtʃ", "ch er1 ch"},
        {"ˈbʌtn̩", "b ah1 t ax0 n"},
        {"ˈwɔːɾɚ", "w ao1 t er0"},
        {"ɡəˈzɛt", "g ax0 z eh1 t"},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const std::string& phone : IpaToCmu(c.ipa))
            joined += (joined.empty() ? "" : " ") + phone;
        EXPECT_EQ(joined, c.cmu) << c.ipa;
    }
}

TEST(Lexicon, TheBooksLexiconReadsWholeAndHoldsItsNamesInEveryCase) {
    std::ifstream in(PATHWEND_SOURCE_DIR "/resources/" + std::string(BookLexiconName), std::ios::binary);
    // Without the file there is nothing to check, so the test stops before reading an empty text
    // as a lexicon.
    ASSERT_TRUE(in);
    std::ostringstream text;
    text << in.rdbuf();
    std::vector<std::string> problems;
    const Lexicon lexicon = Lexicon::Read(text.str(), "Pathwend.pls", &problems);
    // A lexeme that is left out is reported, so an empty list means that the whole file was taken
    // in.
    EXPECT_EQ(problems, std::vector<std::string>{});
    for (const char* form : {"on eszt", "wownd", "Cad oh wan", "TARROWGH", "CADDOWAN", "YSSELBY", "AMBERY",
                             "led", "reed", "bo", "base", "my newt"})
        EXPECT_NE(lexicon.Find(form), nullptr) << form;
    // The homographs keep the sense the rule gives them.
    EXPECT_EQ(lexicon.Find("led")->ipa, "ˈlɛd");
    // The phrase is an entry of its own, with the stress on its second word.
    EXPECT_EQ(lexicon.Find("my newt")->ipa, "maɪˈnuːt");
}

// A listener's lexicon sits beside the settings file and is read after the book's: its entries
// win, its bad ones are reported by the file's path and line, and a missing file changes nothing.
TEST(Lexicon, AListenersFileBesideTheSettingsIsReadAfterTheBooks) {
    // The last part of the settings path is replaced, whatever the directory. An empty settings
    // path gives an empty lexicon path and not a bare file name, which would be looked for in the
    // working directory.
    EXPECT_EQ(ListenerLexiconPath("/home/ann/.config/pathwend/pathwend.INI"),
              "/home/ann/.config/pathwend/pronunciations.pls");
    EXPECT_EQ(ListenerLexiconPath("/opt/pathwend/pathwend.INI"), "/opt/pathwend/pronunciations.pls");
    EXPECT_EQ(ListenerLexiconPath(""), "");
    // The process number keeps test processes running at the same time out of each other's files.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("lexicon-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string book = (dir / "Pathwend.pls").string(), mine = (dir / "pronunciations.pls").string();
    // Each stream is a temporary that is closed at the end of its statement, so both files are
    // complete before they are read.
    std::ofstream(book) << Document(Lexeme("Tarrow", "ˈtæɹoʊ") + Lexeme("bo", "ˈboʊ"));
    std::ofstream(mine) << Document(Lexeme("Tarrow", "təˈɹoʊ") + Lexeme("wownd", "waʊnd!"));
    std::vector<std::string> problems;
    // Order decides who wins: mine comes after book, so its Tarrow replaces the book's. none.pls
    // was never written, and the problems checked below hold no word of it.
    const Lexicon lexicon = ReadLexiconFiles({book, mine, (dir / "none.pls").string()}, &problems);
    // The directory goes before the checks, which need only what is in memory, so a failing check
    // leaves no files behind.
    std::filesystem::remove_all(dir);
    // wownd is in the text but not among the matches: its one entry was left out for the "!" in
    // its phoneme, and the book file has none to fall back on.
    EXPECT_EQ(Matched(lexicon, "Tarrow bo wownd"), (std::vector<std::string>{"Tarrow=təˈɹoʊ", "bo=ˈboʊ"}));
    EXPECT_EQ(problems,
              std::vector<std::string>{mine + ":5: the lexeme is left out: its phoneme holds \"!\", "
                                              "which is no IPA letter or mark read here"});
}

} // namespace
} // namespace pathwend
