// The book cut into chapters as the read pass speaks it: names and file names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export/chapters/BookChapters.h"

namespace pathwend {
namespace {

TEST(ChapterName, IsTheHeadingAndItsTitleAsTheBookPrintsThem) {
    const struct {
        const char* heading;
        const char* title;
        const char* name;
    } cases[] = {
        {"CHAPTER IX", "Mr. Spurling's Bill", "Chapter IX: Mr. Spurling's Bill"},
        {"  CHAPTER XVI\r\n", " The Ferry at the Point\r\n", "Chapter XVI: The Ferry at the Point"},
        {"CHAPTER I.", "", "Chapter I"},
        {"CHAPTER II:", "Caf\xe9 Talk", "Chapter II: Caf\u00e9 Talk"}, // Windows-1252 in, UTF-8 out
        {"P R E F A C E", "", "Preface"},
        {"PREFACE", "", "Preface"},
        {"Book the First", "", "Book the First"}, // a word with a small letter stays
        {"", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChapterName(c.heading, c.title), c.name) << c.heading;
    EXPECT_EQ(ClosedUpLetters(" P R E F A C E\r\n"), "PREFACE");
    for (const char* line : {"A B", "P R E F A CE", "P  R E F", "CHAPTER I", "a b c"})
        EXPECT_EQ(ClosedUpLetters(line), "") << line;
}

TEST(ChapterTitle, NamesAChapterByItsHeadingRow) {
    const struct {
        int32_t chapter;
        const char* title;
    } cases[] = {
        {0, "Preface"},        {1, "Chapter I"},      {16, "Chapter XVI"},
        {39, "Chapter XXXIX"}, {79, "Chapter LXXIX"}, {500, "Chapter 500"}, // no row records it
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChapterTitle(c.chapter), c.title) << c.chapter;
}

// Every list of chapters the export writes takes these names.
TEST(ReadBookChapters, NamesEachChapterAsTheChaptersMenuDoes) {
    const std::vector<BookChapter> book =
        ReadBookChapters(std::string(PATHWEND_SOURCE_DIR) + "/resources/Pathwend.rtf");
    ASSERT_EQ(book.size(), 17u);
    const std::pair<size_t, const char*> cases[] = {
        {0, "Preface"},
        {1, "Chapter I: The Town at the Bend"},
        {9, "Chapter IX: Mr. Spurling's Bill"},
        {16, "Chapter XVI: The Ferry at the Point"},
    };
    for (const auto& [track, name] : cases) {
        EXPECT_EQ(book[track].title, name);
        EXPECT_EQ(book[track].track, static_cast<int>(track));
    }
    EXPECT_EQ(ChapterFileName(book[9], 2, "opus"), "09 Chapter IX - Mr. Spurling's Bill.opus");
    EXPECT_LT(book[0].headingAt, book[1].headingAt); // the preface's heading, not the title page
    EXPECT_GT(book[0].headingAt, 0);
    EXPECT_EQ(book[0].titleAt, -1);
    EXPECT_GT(book[1].titleAt, book[1].headingAt);
}

TEST(AddSpokenText, StartsAFileAtEveryChangeOfChapterNumber) {
    const struct {
        std::vector<int32_t> chapters; // of the texts, in order
        std::vector<std::string> files;
    } cases[] = {
        {{0, 0, 1, 1, 2}, {"00 Preface.wav", "01 Chapter I.wav", "02 Chapter II.wav"}},
        {{1, 2, 2}, {"01 Chapter I.wav", "02 Chapter II.wav"}}, // no front matter
        // A number coming back still makes a file of its own, named after its place.
        {{0, 2, 1}, {"00 Preface.wav", "01 Chapter II.wav", "02 Chapter I.wav"}},
    };
    for (const auto& c : cases) {
        std::vector<BookChapter> book;
        for (int32_t chapter : c.chapters)
            AddSpokenText(book, "<VOICE>Some words.</VOICE>", chapter);
        std::vector<std::string> files;
        size_t texts = 0;
        for (const BookChapter& chapter : book) {
            files.push_back(ChapterFileName(chapter, 2, "wav"));
            texts += chapter.texts.size();
            EXPECT_EQ(chapter.spokenLength, chapter.texts.size() * std::string("Some words.").size());
        }
        EXPECT_EQ(files, c.files);
        EXPECT_EQ(texts, c.chapters.size());
    }
    BookChapter many;
    many.track = 7;
    many.title = "A/B: C\\D*?\"<>|";
    EXPECT_EQ(ChapterFileName(many, 3, "ogg"), "007 A-B - C-D------.ogg");
}

} // namespace
} // namespace pathwend
