// The window on screens of every size: it opens wholly on the screen it is placed on, at its own
// size where that fits and smaller where it does not, and every control stays within reach.
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include "tests/window/WindowFixture.h"

namespace pathwend {
namespace {

using test::WindowTest;

// Side by side: a large screen, one of 800 x 600, and a 1280 x 800 screen at scale factor 2.
[[maybe_unused]] const bool screens = test::UseOffscreenScreens(R"({"screens": [
    {"name": "large", "x": 0, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96, "dpr": 1},
    {"name": "small", "x": 1920, "y": 0, "width": 800, "height": 600, "logicalDpi": 96, "dpr": 1},
    {"name": "scaled", "x": 2720, "y": 0, "width": 640, "height": 400, "logicalDpi": 96, "dpr": 2}]})");

TEST_F(WindowTest, OpensWhollyOnItsScreenWithEveryControlInReach) {
    ASSERT_EQ(QGuiApplication::screens().size(), 3) << "the offscreen platform took no screens";
    const struct {
        const char* name;
        const char* settings;
        const char* screen;
        QSize size; // of the client area
    } cases[] = {
        {"large, centred", "", "large", {772, 575}},
        {"large, stored place", "[Metrics]\nLeft=1500\nTop=700\n", "large", {772, 575}},
        {"800 x 600", "[Metrics]\nLeft=2000\nTop=100\n", "small", {772, 575}},
        {"scale factor 2", "[Metrics]\nLeft=2800\nTop=50\n", "scaled", {632, 375}},
        {"scale factor 2, stored beyond its edge", "[Metrics]\nLeft=3300\nTop=390\n", "scaled", {632, 375}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Open("Text.\n", std::string(c.settings));
        Show();
        const QScreen* screen = window->screen();
        ASSERT_TRUE(screen);
        EXPECT_EQ(screen->name(), c.screen);
        EXPECT_EQ(window->size(), c.size);
        EXPECT_TRUE(screen->availableGeometry().contains(window->frameGeometry()))
            << window->frameGeometry().x() << "," << window->frameGeometry().y();
        // Tab reaches Close, and brings it into sight.
        window->btnRead->setFocus();
        for (int i = 0; i < 20 && !window->btnClose->hasFocus(); ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_TRUE(window->btnClose->hasFocus());
        const QRect close(window->btnClose->mapTo(window.get(), QPoint(0, 0)), window->btnClose->size());
        EXPECT_TRUE(window->rect().contains(close));
        // The button column keeps its width; the book view gives way first.
        EXPECT_EQ(window->btnClose->width(), 159);
        const QWidget* form = window->riched->parentWidget();
        EXPECT_EQ(window->riched->width(), std::max(200, form->width() - 172));
        EXPECT_GE(form->width(), std::min(772, c.size.width() - 16)); // less a scroll bar at most
        window.reset();
    }
}

} // namespace
} // namespace pathwend
