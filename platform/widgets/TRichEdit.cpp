#include "platform/widgets/TRichEdit.h"

#include <QAbstractTextDocumentLayout>
#include <QFocusEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QShowEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "platform/Codepage1252.h"

namespace pathwend {

namespace {

// Line tops are fractional, scroll bar values whole pixels.
constexpr qreal kPixelSlack = 0.01;
constexpr int32_t kLoadedTextLimit = 0x7FFFFFF0;
// The span's tint: the palette's highlight, light enough that the text keeps its own colour on it.
constexpr int kSpanTintAlpha = 56;
// Qt lays a paragraph out whole, at once, in time that grows with the square of its longest word
// (and its memory with its length): a paragraph longer than this many characters is held in the
// document as pieces of at most this many, each a block of its own that continues the paragraph
// on a new line, cut after a space where the piece has one. The book's text and positions stay
// as they are: a continuing block adds no CR LF to Text().
constexpr size_t kPieceLength = 4096;
// Set on the block format of a block that continues the paragraph of the block before it.
constexpr int kContinuesParagraph = QTextFormat::UserProperty + 1;

bool ContinuesParagraph(const QTextBlock& block) {
    return block.blockFormat().boolProperty(kContinuesParagraph);
}

// Where to end a piece of a paragraph that has room characters left for text: after the last
// space within them, else (one unbroken word) at room.
size_t PieceEnd(std::string_view text, size_t room) {
    const size_t space = room == 0 ? std::string_view::npos : text.substr(0, room).rfind(' ');
    return space == std::string_view::npos ? room : space + 1;
}

// Ends the current block of cursor and starts one that continues its paragraph: the paragraph's
// space after moves to the new block; the space before and the first-line indent stay with the
// first piece.
void ContinueParagraph(QTextCursor& cursor, const QTextCharFormat& format) {
    QTextBlockFormat piece = cursor.blockFormat();
    QTextBlockFormat next = piece;
    piece.setBottomMargin(0);
    cursor.setBlockFormat(piece);
    next.setTopMargin(0);
    next.setTextIndent(0);
    next.setProperty(kContinuesParagraph, true);
    cursor.insertBlock(next, format);
}

QString ToQString(std::string_view text) {
    QString result(static_cast<qsizetype>(text.size()), Qt::Uninitialized);
    QChar* out = result.data();
    for (const char c : text)
        *out++ = QChar(static_cast<char16_t>(Cp1252ToCodePoint(static_cast<unsigned char>(c))));
    return result;
}

QTextCharFormat ToQt(const CharFormat& format) {
    QTextCharFormat result;
    if (!format.fontName.empty()) result.setFontFamilies(QStringList{ToQString(format.fontName)});
    if (format.halfPoints > 0) result.setFontPointSize(format.halfPoints / 2.0);
    if (format.bold) result.setFontWeight(QFont::Bold);
    if (format.italic) result.setFontItalic(true);
    if (format.underline) result.setFontUnderline(true);
    if (format.hasColor)
        result.setForeground(QColor(static_cast<int>((format.color >> 16) & 0xFF),
                                    static_cast<int>((format.color >> 8) & 0xFF),
                                    static_cast<int>(format.color & 0xFF)));
    return result;
}

Qt::Alignment ToQt(Alignment alignment) {
    switch (alignment) {
    case Alignment::Center:
        return Qt::AlignHCenter;
    case Alignment::Right:
        return Qt::AlignRight;
    case Alignment::Justify:
        return Qt::AlignJustify;
    case Alignment::Left:
        break;
    }
    return Qt::AlignLeft;
}

// While the whole text changes (loading, a new font), the document keeps no layout up to date:
// without a page size it has none. Giving the size back lays the text out afresh, a piece at a
// time as it is shown, rather than at once inside the change (which, for a book of hundreds of
// thousands of paragraphs, takes minutes with the window frozen).
class LayoutPause {
  public:
    explicit LayoutPause(QTextDocument* document) : document_(document), pageSize_(document->pageSize()) {
        document_->setPageSize(QSizeF(0, 0));
    }
    ~LayoutPause() { Resume(); }
    void Resume() const {
        if (document_->pageSize() != pageSize_) document_->setPageSize(pageSize_);
    }

  private:
    QTextDocument* document_;
    QSizeF pageSize_;
};

} // namespace

TRichEdit::TRichEdit(QWidget* parent) : QTextEdit(parent) {
    setReadOnly(true); // with a caret: see changeEvent
    setLineWrapMode(QTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Always shown, so that the wrapping width, and with it the line numbers, never depend on the length.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setTabChangesFocus(true); // nothing is typed into the book: Tab and Shift+Tab move the focus on
    setContextMenuPolicy(Qt::NoContextMenu);
    setAcceptDrops(false);
    document()->setUndoRedoEnabled(false);
    connect(document(), &QTextDocument::contentsChange, this, [this](int, int, int) {
        if (!formatOnly_) textValid_ = false;
        linesValid_ = false;
    });
    connect(this, &QTextEdit::cursorPositionChanged, this, &TRichEdit::CursorChanged);
    connect(this, &QTextEdit::selectionChanged, this, &TRichEdit::CursorChanged);
}

// --- Our positions and the widget's ---------------------------------------------------------

void TRichEdit::EnsureText() const {
    if (textValid_) return;
    text_.clear();
    blockStart_.clear();
    blockPosition_.clear();
    const QTextDocument* doc = document();
    text_.reserve(static_cast<size_t>(doc->characterCount() + doc->blockCount()));
    blockStart_.reserve(static_cast<size_t>(doc->blockCount()));
    blockPosition_.reserve(static_cast<size_t>(doc->blockCount()));
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        if (block != doc->begin() && !ContinuesParagraph(block)) text_ += "\r\n";
        blockStart_.push_back(static_cast<int32_t>(text_.size()));
        blockPosition_.push_back(block.position());
        // One byte per UTF-16 unit: within a block, our positions and the widget's advance together.
        for (const QChar c : block.text())
            text_.push_back(CodePointToCp1252(c.unicode()));
    }
    textValid_ = true;
}

int TRichEdit::ToWidgetPosition(int32_t pos) const {
    EnsureText();
    pos = std::clamp(pos, 0, static_cast<int32_t>(text_.size()));
    const auto next = std::upper_bound(blockStart_.begin(), blockStart_.end(), pos);
    const auto block = static_cast<size_t>(next - blockStart_.begin()) - 1;
    // The end of the block's text: a position on the CR LF after it is its end.
    const int32_t length = next == blockStart_.end() ? static_cast<int32_t>(text_.size()) - blockStart_[block]
                                                     : blockPosition_[block + 1] - blockPosition_[block] - 1;
    return blockPosition_[block] + std::min(pos - blockStart_[block], length);
}

int32_t TRichEdit::FromWidgetPosition(int position) const {
    EnsureText();
    const QTextBlock block = document()->findBlock(position);
    if (!block.isValid()) return static_cast<int32_t>(text_.size());
    const auto number = static_cast<size_t>(block.blockNumber());
    return blockStart_[number] + (position - blockPosition_[number]);
}

// --- RichTextView -----------------------------------------------------------------------------

int32_t TRichEdit::SelStart() const {
    if (spanLength_ > 0) return spanStart_;
    return FromWidgetPosition(textCursor().selectionStart());
}

int32_t TRichEdit::SelLength() const {
    if (spanLength_ > 0) return spanLength_;
    const QTextCursor cursor = textCursor();
    return FromWidgetPosition(cursor.selectionEnd()) - FromWidgetPosition(cursor.selectionStart());
}

void TRichEdit::SetCursorWithoutScrolling(const QTextCursor& cursor) {
    const int top = verticalScrollBar()->value();
    const bool wasSetting = std::exchange(settingCursor_, true);
    setTextCursor(cursor); // scrolls the caret into view, which we undo
    settingCursor_ = wasSetting;
    verticalScrollBar()->setValue(top);
}

void TRichEdit::CursorChanged() {
    if (!settingCursor_) SetSpan(0, 0);
}

void TRichEdit::SetSpan(int32_t start, int32_t length) {
    if (start == spanStart_ && length == spanLength_) return;
    Repaint(spanStart_, spanStart_ + spanLength_);
    spanStart_ = start;
    spanLength_ = length;
    Repaint(spanStart_, spanStart_ + spanLength_);
}

void TRichEdit::SetSelStart(int32_t pos) {
    SetSpan(0, 0);
    QTextCursor cursor(document());
    cursor.setPosition(ToWidgetPosition(pos));
    SetCursorWithoutScrolling(cursor);
}

void TRichEdit::SetSelLength(int32_t length) {
    const int32_t start = SelStart();
    const auto end =
        static_cast<int32_t>(std::clamp<int64_t>(int64_t{start} + std::max(length, 0), start, TextLength()));
    // As in the widget, neither end lies between a CR and its LF.
    const int widgetStart = ToWidgetPosition(start);
    const int32_t spanStart = FromWidgetPosition(widgetStart);
    QTextCursor caret(document());
    caret.setPosition(widgetStart);
    SetCursorWithoutScrolling(caret);
    SetSpan(spanStart, FromWidgetPosition(ToWidgetPosition(end)) - spanStart);
    ensureCursorVisible();
}

void TRichEdit::FollowWithCaret(int32_t pos) {
    if (spanLength_ == 0) return;
    QTextCursor caret(document());
    caret.setPosition(ToWidgetPosition(pos));
    const QTextCursor current = textCursor();
    if (current.position() == caret.position() && !current.hasSelection()) return;
    SetCursorWithoutScrolling(caret);
}

void TRichEdit::SetMarks(const QList<Mark>& marks) {
    for (const Mark& mark : marks_)
        Repaint(mark.begin, mark.end);
    marks_ = marks;
    for (const Mark& mark : marks_)
        Repaint(mark.begin, mark.end);
}

void TRichEdit::Repaint(int32_t begin, int32_t end) {
    for (const QRectF& rect : SpanRects(begin, end))
        viewport()->update(rect.toAlignedRect().adjusted(-1, -1, 1, 1));
}

QList<QRectF> TRichEdit::SpanRects(int32_t begin, int32_t end) const {
    QList<QRectF> rects;
    if (end <= begin) return rects;
    const int from = ToWidgetPosition(begin);
    const int to = ToWidgetPosition(end);
    const QTextDocument& doc = *document();
    QAbstractTextDocumentLayout& layout = *doc.documentLayout();
    const QPointF scroll(horizontalScrollBar()->value(), verticalScrollBar()->value());
    for (QTextBlock block = doc.findBlock(from); block.isValid() && block.position() <= to;
         block = block.next()) {
        const QPointF origin = layout.blockBoundingRect(block).topLeft() - scroll;
        const QTextLayout* lines = block.layout();
        if (!lines) continue;
        for (int i = 0; i < lines->lineCount(); ++i) {
            const QTextLine line = lines->lineAt(i);
            const int lineStart = block.position() + line.textStart();
            const int a = std::max(from, lineStart);
            const int b = std::min(to, lineStart + line.textLength());
            if (a >= b) continue;
            const qreal x1 = line.cursorToX(a - block.position());
            const qreal x2 = line.cursorToX(b - block.position());
            rects.append(QRectF(origin.x() + std::min(x1, x2), origin.y() + line.y(), std::abs(x2 - x1),
                                line.height()));
        }
    }
    return rects;
}

std::string TRichEdit::SelText() const {
    EnsureText();
    return text_.substr(static_cast<size_t>(SelStart()), static_cast<size_t>(SelLength()));
}

std::string TRichEdit::Text() const {
    EnsureText();
    return text_;
}

int32_t TRichEdit::TextLength() const {
    EnsureText();
    return static_cast<int32_t>(text_.size());
}

int32_t TRichEdit::FindText(const std::string& what, int32_t start, int32_t count) const {
    EnsureText();
    if (what.empty() || start < 0 || count <= 0 || static_cast<size_t>(start) > text_.size()) return -1;
    const std::string_view range =
        std::string_view(text_).substr(static_cast<size_t>(start), static_cast<size_t>(count));
    const size_t found = range.find(what);
    return found == std::string_view::npos ? -1 : start + static_cast<int32_t>(found);
}

void TRichEdit::ScrollCaret() {
    ensureCursorVisible();
}

// --- Display lines ----------------------------------------------------------------------------

void TRichEdit::EnsureLines() const {
    const QTextDocument* doc = document();
    if (linesValid_ && linesWidth_ == doc->textWidth()) return;
    // The layout runs lazily in parts; asking for the last paragraph's place finishes it.
    doc->documentLayout()->blockBoundingRect(doc->lastBlock());
    firstLine_.clear();
    paragraphTop_.clear();
    firstLine_.reserve(static_cast<size_t>(doc->blockCount() + 1));
    paragraphTop_.reserve(static_cast<size_t>(doc->blockCount()));
    int32_t line = 0;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        firstLine_.push_back(line);
        paragraphTop_.push_back(layout->position().y());
        line += layout->lineCount();
    }
    firstLine_.push_back(line);
    linesWidth_ = doc->textWidth();
    linesValid_ = true;
}

int32_t TRichEdit::FirstVisibleLine() const {
    EnsureLines();
    const qreal top = verticalScrollBar()->value() + kPixelSlack;
    const auto after = std::upper_bound(paragraphTop_.begin(), paragraphTop_.end(), top);
    const auto paragraph = static_cast<int>(std::max<ptrdiff_t>(after - paragraphTop_.begin() - 1, 0));
    const QTextLayout* layout = document()->findBlockByNumber(paragraph).layout();
    int line = 0;
    while (line + 1 < layout->lineCount() && paragraphTop_[paragraph] + layout->lineAt(line + 1).y() <= top)
        ++line;
    return firstLine_[paragraph] + line;
}

void TRichEdit::LineScroll(int32_t lines) {
    if (lines == 0) return;
    EnsureLines();
    const int32_t total = firstLine_.back();
    if (total == 0) return;
    const auto target =
        static_cast<int32_t>(std::clamp<int64_t>(int64_t{FirstVisibleLine()} + lines, 0, total - 1));
    const auto after = std::upper_bound(firstLine_.begin(), firstLine_.end() - 1, target);
    const auto paragraph = static_cast<int>(after - firstLine_.begin()) - 1;
    const QTextLayout* layout = document()->findBlockByNumber(paragraph).layout();
    const qreal lineTop =
        target == 0 ? 0 : paragraphTop_[paragraph] + layout->lineAt(target - firstLine_[paragraph]).y();
    verticalScrollBar()->setValue(static_cast<int>(std::ceil(lineTop - kPixelSlack)));
}

int32_t TRichEdit::LineCount() const {
    EnsureLines();
    return firstLine_.back();
}

// --- Content ----------------------------------------------------------------------------------

void TRichEdit::Clear() {
    SetSpan(0, 0);
    marks_.clear();
    clear();
    document()->setModified(false);
}

void TRichEdit::SetMaxLength(int32_t characters) {
    maxLength_ = characters;
}

void TRichEdit::ShowDocument(const RtfDocument& source) {
    SetSpan(0, 0);
    marks_.clear();
    clear();
    // Room left under the text limit, in characters of Text().
    int64_t room = maxLength_ > 0 ? maxLength_ : INT64_MAX;
    const LayoutPause pause(document());
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    QTextCharFormat lastFormat; // an empty paragraph keeps the format in force before it
    for (size_t i = 0; i < source.paragraphs.size() && room > 0; ++i) {
        const RtfParagraph& paragraph = source.paragraphs[i];
        QTextBlockFormat blockFormat;
        blockFormat.setAlignment(ToQt(paragraph.alignment));
        // Twips to pixels at 96 pixels per inch (15 twips a pixel), within four inches.
        const auto pixels = [](int twips) { return std::clamp(twips, -4 * 1440, 4 * 1440) / 15.0; };
        blockFormat.setTopMargin(std::max(0.0, pixels(paragraph.spacing.before)));
        blockFormat.setBottomMargin(std::max(0.0, pixels(paragraph.spacing.after)));
        blockFormat.setLeftMargin(std::max(0.0, pixels(paragraph.spacing.leftIndent)));
        blockFormat.setTextIndent(pixels(paragraph.spacing.firstIndent));
        const QTextCharFormat paragraphFormat =
            paragraph.runs.empty() ? lastFormat : ToQt(paragraph.runs.front().format);
        if (i == 0) {
            cursor.setBlockFormat(blockFormat);
            cursor.setBlockCharFormat(paragraphFormat);
        } else {
            if (room < 2) break; // no room for the CR LF
            room -= 2;
            cursor.insertBlock(blockFormat, paragraphFormat);
        }
        size_t pieceRoom = kPieceLength; // characters the paragraph's current block has room for
        for (const TextRun& run : paragraph.runs) {
            std::string_view text = std::string_view(run.text).substr(
                0, static_cast<size_t>(std::min<int64_t>(room, run.text.size())));
            room -= static_cast<int64_t>(text.size());
            lastFormat = ToQt(run.format);
            while (text.size() > pieceRoom) {
                const size_t end = PieceEnd(text, pieceRoom);
                cursor.insertText(ToQString(text.substr(0, end)), lastFormat);
                text.remove_prefix(end);
                ContinueParagraph(cursor, lastFormat);
                pieceRoom = kPieceLength;
            }
            cursor.insertText(ToQString(text), lastFormat);
            pieceRoom -= text.size();
        }
    }
    cursor.endEditBlock();
    pause.Resume();
    ScheduleLayout();
    document()->setModified(false);
    QTextEdit::setTextCursor(QTextCursor(document()));
    verticalScrollBar()->setValue(0);
    EnsureText();
}

void TRichEdit::LoadFromFile(const std::string& path) {
    const std::string bytes = ReadFileBytes(path, path);
    RtfDocument document;
    try {
        document = LoadDocument(bytes);
    } catch (const std::exception&) {
        throw std::runtime_error("Failed to Load Stream");
    }
    // A file is taken whole or not at all: the limit is raised before it streams in, and a
    // text beyond what positions can address is refused rather than cut.
    const size_t length = document.TextLength();
    if (length > static_cast<size_t>(kLoadedTextLimit))
        throw std::runtime_error(path + " holds " + std::to_string(length) +
                                 " characters, more than the view can show (" +
                                 std::to_string(kLoadedTextLimit) + ")");
    SetMaxLength(kLoadedTextLimit);
    try {
        ShowDocument(document);
    } catch (const std::exception&) {
        throw std::runtime_error("Failed to Load Stream");
    }
}

void TRichEdit::SetDefaultFont(const QString& family, double pointSize) {
    QFont font = this->font();
    font.setFamilies(QStringList{family});
    font.setPointSizeF(pointSize);
    QTextCharFormat format;
    format.setFontFamilies(QStringList{family});
    format.setFontPointSize(pointSize);
    formatOnly_ = true;
    const LayoutPause pause(document());
    setFont(font); // runs without a font of their own, and new text
    QTextCursor all(document());
    all.select(QTextCursor::Document);
    all.mergeCharFormat(format);
    pause.Resume();
    ScheduleLayout();
    formatOnly_ = false;
    linesValid_ = false;
}

double TRichEdit::DefaultFontPointSize() const {
    const QFont font = this->font();
    // The window's font is given in pixels.
    return font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() * 72.0 / logicalDpiY();
}

// --- Widget behaviour -------------------------------------------------------------------------

void TRichEdit::paintEvent(QPaintEvent* event) {
    if (!std::exchange(painted_, true)) StartLayingOutAhead();
    {
        // Under the text, which is drawn over them.
        QPainter painter(viewport());
        painter.setClipRect(event->rect());
        QColor spanTint = palette().color(QPalette::Highlight);
        spanTint.setAlpha(kSpanTintAlpha);
        for (const QRectF& rect : SpanRects(spanStart_, spanStart_ + spanLength_))
            painter.fillRect(rect, spanTint);
        for (const Mark& mark : marks_)
            for (const QRectF& rect : SpanRects(mark.begin, mark.end)) {
                painter.fillRect(rect, mark.tint);
                painter.fillRect(
                    QRectF(rect.left(), rect.bottom() - mark.barHeight, rect.width(), mark.barHeight),
                    mark.bar);
            }
    }
    if (hasFocus() || !textCursor().hasSelection()) {
        QTextEdit::paintEvent(event);
        return;
    }
    // Without the focus the user's selection is not shown: draw the text alone.
    QPainter painter(viewport());
    const QPoint offset(horizontalScrollBar()->value(), verticalScrollBar()->value());
    painter.translate(-offset);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = palette();
    context.cursorPosition = -1;
    context.clip = QRectF(event->rect().translated(offset));
    painter.setClipRect(context.clip);
    document()->documentLayout()->draw(&painter, context);
}

void TRichEdit::showEvent(QShowEvent* event) {
    QTextEdit::showEvent(event);
    ScheduleLayout();
}

void TRichEdit::ScheduleLayout() {
    ++layoutGeneration_;
    layoutAhead_ = 0;
    // What is shown is laid out first, by Qt, as it paints; the rest never before the first paint,
    // however long the window takes to show.
    if (painted_) StartLayingOutAhead();
}

void TRichEdit::StartLayingOutAhead() {
    QTimer::singleShot(100, this, [this, generation = layoutGeneration_] { LayOutNextPiece(generation); });
}

void TRichEdit::LayOutNextPiece(unsigned generation) {
    // A few hundred milliseconds at most: so many characters, or so many paragraphs (each has a
    // layout of its own, however short), whichever comes first.
    constexpr int kPiece = 1'000'000;
    constexpr int kPieceBlocks = 5'000;
    QTextDocument* doc = document();
    const int end = doc->characterCount() - 1;
    if (generation != layoutGeneration_ || !isVisible() || layoutAhead_ >= end) return;
    const int lastBlock = std::min(doc->findBlock(layoutAhead_).blockNumber() + kPieceBlocks, doc->blockCount() - 1);
    const QTextBlock block =
        doc->findBlock(std::min({layoutAhead_ + kPiece, doc->findBlockByNumber(lastBlock).position(), end}));
    doc->documentLayout()->blockBoundingRect(block); // lays out everything up to that paragraph
    layoutAhead_ = block.position() + block.length();
    // A millisecond's pause lets input in between: a chain of zero timers would keep it waiting.
    QTimer::singleShot(1, this, [this, generation] { LayOutNextPiece(generation); });
}

void TRichEdit::focusInEvent(QFocusEvent* event) {
    QTextEdit::focusInEvent(event);
    viewport()->update();
}

void TRichEdit::focusOutEvent(QFocusEvent* event) {
    QTextEdit::focusOutEvent(event);
    viewport()->update();
}

void TRichEdit::changeEvent(QEvent* event) {
    QTextEdit::changeEvent(event);
    switch (event->type()) {
    case QEvent::ReadOnlyChange:
        // QTextEdit makes a read-only text selectable by mouse only; Rich Edit keeps a caret
        // that the keys move as well.
        if (isReadOnly()) setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        break;
    case QEvent::FontChange:
    case QEvent::StyleChange:
        linesValid_ = false;
        break;
    default:
        break;
    }
}

} // namespace pathwend
