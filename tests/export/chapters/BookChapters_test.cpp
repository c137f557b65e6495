// The book cut into chapters as the read pass speaks it: titles, headings and file names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export/chapters/BookChapters.h"

namespace pathwend {
namespace {

TEST(ChapterTitle, ComesFromTheHeadingRowsCapitalised) {
    const struct {
        int32_t chapter;
        const char* title;
    } cases[] = {
        {0, "Preface"},
        {1, "Chapter One"},
        {16, "Chapter Sixteen"},
        {39, "Chapter Thirty Nine"},
        {79, "Chapter Seventy Nine"}, // its row speaks "Chapter seventy nine "
        {500, "Chapter 500"},         // no row records it
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChapterTitle(c.chapter), c.title) << c.chapter;
}

TEST(AddSpokenText, StartsAFileAtEveryChangeOfChapterNumber) {
    const struct {
        std::vector<int32_t> chapters; // of the texts, in order
        std::vector<std::string> files;
    } cases[] = {
        {{0, 0, 1, 1, 2}, {"00 Preface.wav", "01 Chapter One.wav", "02 Chapter Two.wav"}},
        {{1, 2, 2}, {"01 Chapter One.wav", "02 Chapter Two.wav"}}, // no front matter
        // A number coming back still makes a file of its own, named after its place.
        {{0, 2, 1}, {"00 Preface.wav", "01 Chapter Two.wav", "02 Chapter One.wav"}},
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
    many.title = "A/B";
    EXPECT_EQ(ChapterFileName(many, 3, "ogg"), "007 A-B.ogg");
}

TEST(AddSpokenText, KeepsEachChaptersHeadingAsTheBookPrintsIt) {
    std::vector<BookChapter> book;
    AddSpokenText(book, "<VOICE>THE SHORT ROAD</VOICE>", 0, false, "THE SHORT ROAD");
    AddSpokenText(book, "<VOICE>Chapter one.</VOICE>", 1, false, "  CHAPTER I.\r");
    AddSpokenText(book, "<VOICE>Ferry.</VOICE>", 1, false, "The ferry.");
    AddSpokenText(book, "<VOICE>Chapter two.</VOICE>", 2, false, "CHAPTER II \xe9");
    AddSpokenText(book, "<VOICE>Chapter three.</VOICE>", 3);
    std::vector<std::string> headings;
    for (const BookChapter& chapter : book)
        headings.push_back(chapter.heading);
    EXPECT_EQ(headings, (std::vector<std::string>{"Preface", "CHAPTER I.", "CHAPTER II \u00e9", "Chapter Three"}));
}

} // namespace
} // namespace pathwend
