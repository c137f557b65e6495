#include "platform/widgets/FocusMark.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFrame>
#include <QImage>
#include <QPushButton>
#include <QTest>

#include "platform/widgets/Contrast.h"
#include "tests/platform/widgets/QtTestApplication.h"

namespace pathwend {
namespace {

void SetBackground(QWidget& widget, const QColor& colour) {
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, colour);
    widget.setPalette(palette);
    widget.setAutoFillBackground(true);
}

// How many pixels, going out from the widget's left edge at its middle, have the colour.
int RingWidth(const QImage& image, const QWidget& widget, const QColor& colour) {
    const QRect place(widget.mapTo(widget.window(), QPoint(0, 0)), widget.size());
    int width = 0;
    for (int x = place.left() - 1; x >= 0 && QColor(image.pixel(x, place.center().y())) == colour; --x)
        ++width;
    return width;
}

TEST(FocusMark, ARingThreePixelsWideOutsideTheFocusedControlStandsOutOnItsBackground) {
    QWidget window;
    window.resize(300, 200);
    SetBackground(window, QColor(118, 118, 118)); // black and white stand out equally little
    auto* button = new QPushButton("Read", &window);
    button->setGeometry(20, 20, 100, 30);
    auto* panel = new QFrame(&window);
    panel->setGeometry(20, 80, 200, 100);
    SetBackground(*panel, QColor(0, 128, 128));
    auto* inPanel = new QPushButton("Link", panel);
    inPanel->setGeometry(10, 10, 80, 20);
    auto* mark = new FocusMark(window);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    const struct {
        QWidget* focus;
        QColor around;
    } cases[] = {{button, QColor(118, 118, 118)}, {inPanel, QColor(0, 128, 128)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<QPushButton*>(c.focus)->text().toStdString());
        c.focus->setFocus();
        EXPECT_EQ(mark->Marked(), c.focus);
        EXPECT_GE(ContrastRatio(mark->Colour(), c.around), MarkContrast);
        const QImage image = window.grab().toImage();
        EXPECT_EQ(RingWidth(image, *c.focus, mark->Colour()), FocusMark::Width);
        EXPECT_NE(QColor(image.pixel(c.focus->mapTo(&window, c.focus->rect().center()))), mark->Colour());
    }

    QApplication::focusWidget()->clearFocus();
    EXPECT_EQ(mark->Marked(), nullptr);
    EXPECT_FALSE(mark->isVisible());
}

// Before any control has the focus there is nothing to mark: no ring, and above all no patch of the
// ring's colour where the frame would sit before it knows its control (the window's corner).
TEST(FocusMark, NothingShowsBeforeAControlHasTheFocus) {
    QWidget window;
    window.resize(300, 200);
    SetBackground(window, QColor(118, 118, 118));
    auto* button = new QPushButton("Read", &window);
    button->setGeometry(150, 120, 100, 30);
    button->setFocusPolicy(Qt::NoFocus);
    auto* mark = new FocusMark(window);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    EXPECT_EQ(mark->Marked(), nullptr);
    EXPECT_FALSE(mark->isVisible());
    const QImage image = window.grab().toImage();
    for (const QPoint corner : {QPoint(0, 0), QPoint(50, 15), QPoint(99, 29)})
        EXPECT_EQ(QColor(image.pixel(corner)), QColor(118, 118, 118)) << corner.x() << "," << corner.y();
}

} // namespace
} // namespace pathwend
