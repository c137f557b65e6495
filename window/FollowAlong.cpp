#include "window/FollowAlong.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "platform/widgets/TRichEdit.h"

namespace pathwend {

namespace {

const QColor SentenceBar(240, 160, 0);
constexpr qreal SentenceBarHeight = 2;
const QColor WordBar(220, 0, 90);
constexpr qreal WordBarHeight = 3;

// The tints go under the text, the bars over it, at the foot of each line.
void PaintTint(QPainter& painter, const QList<QRectF>& rects, const QColor& tint) {
    for (const QRectF& rect : rects)
        painter.fillRect(rect, tint);
}

void PaintBar(QPainter& painter, const QList<QRectF>& rects, const QColor& bar, qreal barHeight) {
    for (const QRectF& rect : rects)
        painter.fillRect(QRectF(rect.left(), rect.bottom() - barHeight, rect.width(), barHeight), bar);
}

} // namespace

// The marks' layer: a child of the view lying exactly over its viewport, transparent to the mouse.
class FollowAlong::Layer : public QWidget {
  public:
    Layer(FollowAlong& owner, TRichEdit& view) : QWidget(&view), owner_(owner), view_(view) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        view.viewport()->installEventFilter(this);
        Fit();
    }
    void Fit() {
        setGeometry(view_.viewport()->geometry());
        raise();
    }

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Move) Fit();
        // The viewport's background is filled and its text not yet drawn.
        if (event->type() == QEvent::Paint) {
            QPainter painter(view_.viewport());
            PaintTint(painter, owner_.SentenceRects(), FollowAlong::SentenceTint);
            PaintTint(painter, owner_.WordRects(), FollowAlong::WordTint);
        }
        return false;
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        PaintBar(painter, owner_.SentenceRects(), SentenceBar, SentenceBarHeight);
        PaintBar(painter, owner_.WordRects(), WordBar, WordBarHeight);
    }

  private:
    FollowAlong& owner_;
    TRichEdit& view_;
};

FollowAlong::FollowAlong(TRichEdit& view) : QObject(&view), view_(view), layer_(new Layer(*this, view)) {
    // Scrolling, a new layout (a new font, a new width) and new text move the marks' rectangles.
    auto repaint = [this] { Repaint(); };
    connect(view.verticalScrollBar(), &QScrollBar::valueChanged, this, repaint);
    connect(view.horizontalScrollBar(), &QScrollBar::valueChanged, this, repaint);
    connect(view.document()->documentLayout(), &QAbstractTextDocumentLayout::update, this, repaint);
    connect(view.document(), &QTextDocument::contentsChanged, this, repaint);
    layer_->show();
}

void FollowAlong::SentenceStarted(TextSpan sentence) {
    sentence_ = sentence;
    word_ = {sentence.begin, sentence.begin};
    Follow(sentence_);
    Repaint();
}

void FollowAlong::WordHeard(TextSpan word) {
    const TextSpan inside{std::max(word.begin, sentence_.begin), std::min(word.end, sentence_.end)};
    if (inside.Empty() || inside.begin < word_.begin) return;
    word_ = inside;
    // The reader who scrolled away during the sentence is left alone until the next one.
    if (view_.verticalScrollBar()->value() == scrolledTo_) Follow(word_);
    Repaint();
}

void FollowAlong::Clear() {
    sentence_ = word_ = {};
    scrolledTo_ = -1;
    Repaint();
}

void FollowAlong::Repaint() {
    layer_->update();
    view_.viewport()->update();
}

QList<QRectF> FollowAlong::SentenceRects() const {
    return Rects(sentence_);
}

QList<QRectF> FollowAlong::WordRects() const {
    return Rects(word_);
}

void FollowAlong::Follow(TextSpan span) {
    QScrollBar& bar = *view_.verticalScrollBar();
    const QList<QRectF> rects = Rects(span);
    if (!rects.isEmpty()) {
        const qreal top = rects.front().top();
        const qreal bottom = rects.back().bottom();
        const qreal height = view_.viewport()->height();
        const qreal margin = std::min<qreal>(rects.front().height(), height / 4);
        if (top < 0 || bottom > height) {
            // Down to it: its end near the bottom; up to it, or when it is taller than the view: its
            // start near the top.
            const qreal shift =
                top >= 0 && bottom - top + 2 * margin <= height ? bottom + margin - height : top - margin;
            bar.setValue(bar.value() + static_cast<int>(std::lround(shift)));
        }
    }
    scrolledTo_ = bar.value();
}

QList<QRectF> FollowAlong::Rects(TextSpan span) const {
    QList<QRectF> rects;
    if (span.Empty()) return rects;
    const int from = view_.ToWidgetPosition(span.begin);
    const int to = view_.ToWidgetPosition(span.end);
    const QTextDocument& document = *view_.document();
    QAbstractTextDocumentLayout& layout = *document.documentLayout();
    const QPointF scroll(view_.horizontalScrollBar()->value(), view_.verticalScrollBar()->value());
    for (QTextBlock block = document.findBlock(from); block.isValid() && block.position() <= to;
         block = block.next()) {
        const QTextLayout* lines = block.layout();
        const QPointF origin = layout.blockBoundingRect(block).topLeft() - scroll;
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

} // namespace pathwend
