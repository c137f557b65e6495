#include "platform/widgets/FocusMark.h"

#include <QApplication>
#include <QPainter>
#include <QProxyStyle>

#include "platform/widgets/Contrast.h"

namespace pathwend {

namespace {

// The focus frame takes its distance from the control, and so the ring's width, from its style.
class RingStyle : public QProxyStyle {
  public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        if (metric == PM_FocusFrameHMargin || metric == PM_FocusFrameVMargin) return FocusMark::Width;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

} // namespace

FocusMark::FocusMark(QWidget& window) : QFocusFrame(&window), window_(window) {
    auto* style = new RingStyle;
    style->setParent(this);
    setStyle(style);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { Follow(now); });
    Follow(QApplication::focusWidget());
}

void FocusMark::Follow(QWidget* focus) {
    const bool ours = focus && focus != &window_ && focus->window() == &window_ && focus->parentWidget();
    setWidget(ours ? focus : nullptr);
    // Without a control to mark the frame is hidden; the frame itself hides only when it lets one
    // go, and would otherwise show at its default place, the window's top-left corner.
    if (!ours) hide();
    // The frame stacks itself under the control, which leaves it under the panel when the
    // control is in one: above everything, the ring shows, and it never covers the control.
    if (ours) raise();
}

QColor FocusMark::Colour() const {
    // The frame may sit in a window further up than the control's parent (the panel of a link).
    const QWidget* around = widget() && widget()->parentWidget() ? widget()->parentWidget() : &window_;
    return MarkColourOn(around->palette().color(around->backgroundRole()));
}

void FocusMark::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Colour()); // the frame's mask leaves the ring
}

} // namespace pathwend
