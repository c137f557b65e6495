// What a pass shows while it reads, beside a screen reader: the paragraph, sentence and word are
// painted marks; the keyboard focus and the user's own selection are left alone; the caret
// follows the sentence being heard; and the window's description says whether, and which
// chapter, is being read.
#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <functional>

#include "resources/PathwendConst.h"
#include "tests/window/WindowFixture.h"
#include "window/FollowAlong.h"

namespace pathwend {
namespace {

using test::WindowTest;

// A preface, then two chapters of a few sentences.
const std::string Book =
    "A preface.\nCHAPTER I\nOne came. Two went. Three stayed.\nFour.\nCHAPTER II\nFive.\n" +
    std::string(EndOfBookMarker) + "six.\n";

// Book positions in the view: every line feed is a CR LF there.
int32_t ViewPosition(std::string_view text) {
    const size_t at = Book.find(text);
    return static_cast<int32_t>(at + std::count(Book.begin(), Book.begin() + static_cast<long>(at), '\n'));
}

struct ReadingPresentation : WindowTest {
    void OpenActive() {
        Open(Book);
        Show();
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    int32_t Caret() const {
        return window->riched->FromWidgetPosition(window->riched->textCursor().position());
    }
    QString Description() const {
        return QAccessible::queryAccessibleInterface(window.get())->text(QAccessible::Description);
    }
};

// Whatever has the focus keeps it through the pass: no paragraph takes it into the view, and no
// selection of the widget's is made. The selection the pass relies on is still the paragraph, and
// the caret stands at the start of the sentence being heard.
TEST_F(ReadingPresentation, TheFocusStaysAndTheCaretFollowsTheSentence) {
    OpenActive();
    QWidget* const controls[] = {window->btnStop, window->btnRead, window->riched,
                                 static_cast<QWidget*>(window->lblTolliverLink)};
    for (QWidget* focus : controls) {
        SCOPED_TRACE(focus->objectName().toStdString());
        engine->spoken.clear();
        window->riched->SetSelStart(0);
        focus->setFocus();
        ASSERT_TRUE(focus->hasFocus());
        const QSignalSpy selections(window->riched, &QTextEdit::selectionChanged);
        std::vector<std::string> paragraphs;
        std::vector<int32_t> carets;
        engine->whileSpeaking = [&](size_t) {
            EXPECT_EQ(QApplication::focusWidget(), focus);
            EXPECT_FALSE(window->riched->textCursor().hasSelection());
            paragraphs.push_back(window->riched->SelText());
            carets.push_back(Caret());
        };
        window->btnRead->click();
        EXPECT_EQ(selections.count(), 0);
        EXPECT_EQ(QApplication::focusWidget(), focus);
        ASSERT_EQ(paragraphs.size(), 9u);
        EXPECT_EQ(paragraphs[2], "One came. Two went. Three stayed.\r\n");
        EXPECT_EQ(paragraphs[4], "One came. Two went. Three stayed.\r\n");
        EXPECT_EQ(paragraphs[5], "Four.\r\n");
        EXPECT_EQ(carets, (std::vector<int32_t>{0, ViewPosition("CHAPTER I"), ViewPosition("One came"),
                                                ViewPosition("Two went"), ViewPosition("Three stayed"),
                                                ViewPosition("Four."), ViewPosition("CHAPTER II"),
                                                ViewPosition("Five."), ViewPosition(EndOfBookMarker)}));
    }
}

// The user acts during the first sentence of "One came. Two went. Three stayed.": the rest of
// the paragraph is read, and then what the user did decides where the pass goes on, as with a
// real selection. A bookmark set meanwhile holds the paragraph's start.
TEST_F(ReadingPresentation, WhatTheUserDoesToTheCaretDecidesWhereThePassGoesOn) {
    const struct {
        const char* what;
        std::function<void(ReadingPresentation&)> act;
        int32_t nextParagraphAt; // where the fourth sentence starts
    } cases[] = {
        {"nothing", [](ReadingPresentation&) {}, ViewPosition("Four.")},
        {"a click on Five",
         [](ReadingPresentation& t) {
             QTextCursor five(t.window->riched->document());
             five.setPosition(t.window->riched->ToWidgetPosition(ViewPosition("Five.")));
             const QRect place = t.window->riched->cursorRect(five);
             QTest::mouseClick(t.window->riched->viewport(), Qt::LeftButton, {},
                               place.center() + QPoint(1, 0));
         },
         ViewPosition("Five.")},
        {"Set Bookmark", [](ReadingPresentation& t) { t.window->btnSetBookmark->click(); },
         ViewPosition("Four.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        engine->spoken.clear();
        OpenActive();
        window->riched->SetSelStart(ViewPosition("One came"));
        window->btnStop->setFocus();
        std::vector<int32_t> starts;
        engine->whileSpeaking = [&](size_t n) {
            starts.push_back(window->followAlong->Sentence().begin);
            if (n == 1) c.act(*this);
            if (n == 4) window->btnStop->click();
        };
        window->btnRead->click();
        ASSERT_EQ(starts.size(), 4u);
        EXPECT_EQ(starts[1], ViewPosition("Two went"));
        EXPECT_EQ(starts[2], ViewPosition("Three stayed"));
        EXPECT_EQ(starts[3], c.nextParagraphAt);
        Close();
    }
    EXPECT_NE(Settings().find("Cursor=" + std::to_string(ViewPosition("One came"))), std::string::npos)
        << Settings();
}

// While a sentence is spoken the window and the Read button say which chapter is read, also in
// the first sentence after Stop then Read (the nested pass reads on from "Four."); otherwise
// "Not reading".
TEST_F(ReadingPresentation, TheDescriptionSaysTheChapterAtOnceAlsoAfterStopThenRead) {
    OpenActive();
    std::vector<std::string> window_, button;
    engine->whileSpeaking = [&](size_t n) {
        window_.push_back(Description().toStdString());
        button.push_back(window->btnRead->accessibleDescription().toStdString());
        if (n == 4) { // "Two went": Stop, and Read at once
            window->btnStop->click();
            window->btnRead->click();
        }
        if (n == 7) window->btnStop->click(); // in "Five."
    };
    window->btnRead->click();
    const std::vector<std::string> expected = {
        "Reading aloud, Preface",    "Reading aloud, Chapter I", "Reading aloud, Chapter I",
        "Reading aloud, Chapter I",  "Reading aloud, Chapter I", "Reading aloud, Chapter II",
        "Reading aloud, Chapter II",
    };
    EXPECT_EQ(window_, expected);
    EXPECT_EQ(button, expected);
    EXPECT_EQ(Description(), "Not reading");
    EXPECT_EQ(window->btnRead->accessibleDescription(), "Not reading");
}

} // namespace
} // namespace pathwend
