#pragma once
// The book view: Qt's text widget behind the behaviour the reader relies on. Text is reported
// as Windows-1252 with every paragraph ending in CR LF, positions are 0-based in that text,
// and display lines are the lines as wrapped at the view's width with its current font.
//
// The selection the reading relies on (SelStart, SelLength) is the view's own span, painted as a
// tint under the text: it is not the widget's text selection, so setting it neither takes the
// keyboard focus nor tells assistive technology of a selection. The widget's cursor is the caret,
// and a selection the user makes with the mouse or the keys. Whatever the user does to it (a
// click, a key, a drag) replaces the span: SelStart and SelLength then give the user's selection,
// or the caret.
#include <QColor>
#include <QList>
#include <QRectF>
#include <QTextEdit>
#include <string>
#include <vector>

#include "platform/RichTextView.h"
#include "platform/RtfReader.h"

namespace pathwend {

class TRichEdit : public QTextEdit, public RichTextView {
    Q_OBJECT
  public:
    explicit TRichEdit(QWidget* parent = nullptr);

    // RichTextView. Conversions between our positions and the widget's cost O(log paragraphs).
    int32_t SelStart() const override;
    int32_t SelLength() const override;
    // The span becomes empty and the caret goes to pos (negative -> 0, beyond the end -> the end),
    // without scrolling; a selection of the user's is collapsed.
    void SetSelStart(int32_t pos) override;
    // The span runs from SelStart() for length characters (clamped); the caret stays at its start
    // and is scrolled into view.
    void SetSelLength(int32_t length) override;
    std::string SelText() const override;
    std::string Text() const override;
    int32_t TextLength() const override;
    int32_t FindText(const std::string& what, int32_t start, int32_t count) const override;
    void ScrollCaret() override; // EM_SCROLLCARET

    // While the span stands, moves the caret to pos without scrolling and without a selection;
    // once the user has taken the caret (the span is gone), leaves it where the user put it.
    void FollowWithCaret(int32_t pos);

    // Marks painted under the text, over the span's tint, in their order: a tint over the lines of
    // [begin, end) and a bar of barHeight pixels along the bottom of each.
    struct Mark {
        int32_t begin = 0, end = 0;
        QColor tint, bar;
        qreal barHeight = 0;
    };
    void SetMarks(const QList<Mark>& marks);
    // The rectangles of the lines of [begin, end), in viewport coordinates; none when it is empty.
    QList<QRectF> SpanRects(int32_t begin, int32_t end) const;

    // Display lines, counted over all paragraphs (an empty paragraph is one line).
    // EM_GETFIRSTVISIBLELINE: the line at the top of the view, also when it is partly scrolled off.
    int32_t FirstVisibleLine() const;
    // EM_LINESCROLL, vertical part: puts the top of the line `lines` below (negative: above) the
    // first visible one at the top of the view, clamped to the first line and the scroll range.
    void LineScroll(int32_t lines);
    int32_t LineCount() const;

    // Content.
    void Clear(); // empty text, modified flag cleared
    // Text limit in characters of Text(); 0 (the initial value) means no limit. Like Rich Edit,
    // the limit cuts what ShowDocument takes in; it never shortens text already shown.
    void SetMaxLength(int32_t characters);
    int32_t MaxLength() const { return maxLength_; }
    // Replaces the text; the caret goes to the start and the view to the top. A paragraph of more
    // than a few thousand characters is shown as pieces that each begin a line (after a space
    // where there is one), so that no word, however long, keeps the layout busy for long.
    void ShowDocument(const RtfDocument& document);
    // Loads a file whole: RTF, or plain text when it is not RTF; the limit becomes 0x7FFFFFF0
    // before the text goes in. Throws std::runtime_error "Cannot open file <name>", "Failed to
    // Load Stream", or, for a text longer than 0x7FFFFFF0 characters, an error saying so (the
    // view keeps its old text).
    void LoadFromFile(const std::string& path);
    // Default character format (Font Size +): font name and point size of the whole text.
    void SetDefaultFont(const QString& family, double pointSize);
    double DefaultFontPointSize() const;

    // Our position (0..TextLength()) <-> the widget's cursor position. A position on the LF of
    // a paragraph end maps to the end of that paragraph, as does the CR before it.
    int ToWidgetPosition(int32_t pos) const;
    int32_t FromWidgetPosition(int position) const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    // The Windows-1252 text, where each block starts in it and in the widget's positions, rebuilt
    // after the content changed. A block is a paragraph or a piece of a long one (ShowDocument).
    void EnsureText() const;
    // Display-line index of each paragraph's first line and the paragraph's top, rebuilt after the
    // content, the font or the layout width changed.
    void EnsureLines() const;
    void SetCursorWithoutScrolling(const QTextCursor& cursor);
    // The widget's cursor changed: by the user unless it is ours (settingCursor_).
    void CursorChanged();
    void SetSpan(int32_t start, int32_t length);
    // Repaints the lines of [begin, end), where the span or a mark lies or lay.
    void Repaint(int32_t begin, int32_t end);

    // Lays the text out ahead of what is shown, a piece per turn of the event loop, until all of it
    // is laid out; restarted when the text or the font changes. Qt's own background layout of a
    // book of hundreds of thousands of paragraphs keeps a core busy for many minutes.
    void ScheduleLayout();
    void StartLayingOutAhead();
    void LayOutNextPiece(unsigned generation);

    unsigned layoutGeneration_ = 0;
    bool painted_ = false; // the view has painted once: laying out ahead may start
    int layoutAhead_ = 0;  // widget position up to which the text is laid out

    // The span [spanStart_, spanStart_ + spanLength_); empty: SelStart and SelLength are the cursor's.
    int32_t spanStart_ = 0;
    int32_t spanLength_ = 0;
    bool settingCursor_ = false;
    QList<Mark> marks_;

    int32_t maxLength_ = 0;
    bool formatOnly_ = false; // set while only character formats change: the text stays valid

    mutable bool textValid_ = false;
    mutable std::string text_;
    mutable std::vector<int32_t> blockStart_;
    mutable std::vector<int> blockPosition_;

    mutable bool linesValid_ = false;
    mutable qreal linesWidth_ = 0;
    mutable std::vector<int32_t> firstLine_; // one per paragraph, then the total
    mutable std::vector<qreal> paragraphTop_;
};

} // namespace pathwend
