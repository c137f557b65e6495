#include "window/FollowAlong.h"

#include <QScrollBar>
#include <algorithm>
#include <cmath>

#include "platform/widgets/TRichEdit.h"

namespace pathwend {

namespace {

// A solid bar under each marked line, which shows on any background: amber for the sentence,
// rose for the word. Their tints are FollowAlong's own.
const QColor SentenceBar(240, 160, 0);
constexpr qreal SentenceBarHeight = 2;
const QColor WordBar(220, 0, 90);
constexpr qreal WordBarHeight = 3;

} // namespace

FollowAlong::FollowAlong(TRichEdit& view) : QObject(&view), view_(view) {}

void FollowAlong::SentenceStarted(TextSpan sentence) {
    sentence_ = sentence;
    word_ = {sentence.begin, sentence.begin};
    Follow(sentence_);
    Paint();
}

void FollowAlong::WordHeard(TextSpan word) {
    const TextSpan inside{std::max(word.begin, sentence_.begin), std::min(word.end, sentence_.end)};
    if (inside.Empty() || inside.begin < word_.begin) return;
    word_ = inside;
    // The reader who scrolled away during the sentence is left alone until the next one.
    if (view_.verticalScrollBar()->value() == scrolledTo_) Follow(word_);
    Paint();
}

void FollowAlong::Clear() {
    sentence_ = word_ = {};
    scrolledTo_ = -1;
    Paint();
}

QList<QRectF> FollowAlong::SentenceRects() const {
    return Rects(sentence_);
}

QList<QRectF> FollowAlong::WordRects() const {
    return Rects(word_);
}

void FollowAlong::Paint() {
    view_.SetMarks({{sentence_.begin, sentence_.end, SentenceTint, SentenceBar, SentenceBarHeight},
                    {word_.begin, word_.end, WordTint, WordBar, WordBarHeight}});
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
    return view_.SpanRects(span.begin, span.end);
}

} // namespace pathwend
