#pragma once
// Follow along: marks on the book view that show, during a read pass, the sentence being spoken
// (an amber tint and bar) and the word being heard (a rose tint and bar), painted by the view under
// the text, over the tint of the paragraph being read, without moving the caret. Marks are kept as
// positions of the view's text, so they stay on their words when the font changes; the view
// follows the sentence.
#include <QColor>
#include <QList>
#include <QObject>
#include <QRectF>

#include "reading/PositionMap.h"

namespace pathwend {

class TRichEdit;

class FollowAlong : public QObject {
    Q_OBJECT
  public:
    // Opaque and light, so that the book's dark text reads on them: the word's tint replaces the
    // sentence's under the word.
    static inline const QColor SentenceTint{255, 236, 179};
    static inline const QColor WordTint{255, 205, 225};

    // Marks on view.
    explicit FollowAlong(TRichEdit& view);

    // A sentence starts: it is tinted and its word mark removed. When the sentence is not wholly
    // in sight, the view scrolls to show it; otherwise the view stays where it is.
    void SentenceStarted(TextSpan sentence);
    // The word being heard. Marks only inside the sentence and never before the word marked last:
    // a late or stray event, or one from no book text (an empty span), leaves the mark where it
    // is. Scrolls to the word when it is out of sight and the reader has not scrolled since.
    void WordHeard(TextSpan word);
    // Removes both marks.
    void Clear();

    TextSpan Sentence() const { return sentence_; }
    TextSpan Word() const { return word_; }
    // Where the marks are painted, in the view's viewport coordinates (for tests and screenshots).
    QList<QRectF> SentenceRects() const;
    QList<QRectF> WordRects() const;

  private:
    void Follow(TextSpan span);
    QList<QRectF> Rects(TextSpan span) const;
    void Paint(); // hands the marks to the view

    TRichEdit& view_;
    TextSpan sentence_;
    TextSpan word_;
    int scrolledTo_ = -1; // the scroll position the marks last left; -1 when none
};

} // namespace pathwend
