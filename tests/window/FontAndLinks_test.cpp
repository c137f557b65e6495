// Font Size + (steps, the disabled button, the busy pointer) and the ten link labels.
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "resources/PathwendLinks.h"
#include "tests/window/WindowFixture.h"

namespace pathwend {
namespace {

using test::WindowTest;

TEST_F(WindowTest, FontSizeStepsByTheCurrentSize) {
    // The new size is the next of 16, 24, 36 and 48 above the current one, so sizes between the
    // steps also land on a step: 20 gives 24 and 40 gives 48. Reaching 48 disables the button.
    const struct {
        double from, to;
        bool enabledAfter;
    } cases[] = {{8, 16, true},   {20, 24, true}, {30, 36, true},
                 {40, 48, false}, {16, 24, true}, {36, 48, false}};
    Open("Text.\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        // The row that starts at 40 leaves the button disabled, and click() does nothing on a
        // disabled button, so the row after it would fail without this.
        window->btnIncreaseFont->setEnabled(true);
        // The starting family differs from the one expected below, which shows that the click sets
        // the family along with the size.
        window->riched->SetDefaultFont("MS Sans Serif", c.from);
        window->btnIncreaseFont->click();
        EXPECT_EQ(window->riched->DefaultFontPointSize(), c.to);
        EXPECT_EQ(window->riched->font().family(), "Georgia");
        EXPECT_EQ(window->btnIncreaseFont->isEnabled(), c.enabledAfter);
    }
}

TEST_F(WindowTest, FourPressesFromTheStartGive16To48AndDisableTheButton) {
    std::vector<double> sizes;
    std::vector<bool> busy;
    PathwendOptions options = Options();
    // This takes the place of the usual font setting and notes the pointer at that moment. It
    // still has to set the font, because the next press works out its step from the size the view
    // then has.
    options.setViewFont = [&](TRichEdit& view, const QString& family, double points) {
        // overrideCursor() is null when no pointer has been set, so it is tested before its shape
        // is read.
        busy.push_back(QApplication::overrideCursor() &&
                       QApplication::overrideCursor()->shape() == Qt::WaitCursor);
        view.SetDefaultFont(family, points);
        sizes.push_back(points);
    };
    Open("Text.\n", std::nullopt, options);
    for (int press = 0; press < 5; ++press)
        window->btnIncreaseFont->click(); // the fifth finds the button disabled
    EXPECT_EQ(sizes, (std::vector<double>{16, 24, 36, 48}));
    EXPECT_EQ(busy, std::vector<bool>(4, true));
    EXPECT_FALSE(window->btnIncreaseFont->isEnabled());
    // Qt keeps override pointers on a stack; null means that each one set during the presses was
    // taken off again.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(WindowTest, TheBusyPointerGoesAlsoWhenSettingTheFontFails) {
    PathwendOptions options = Options();
    // The exception leaves from the very place where the test above finds the busy pointer set, so
    // the pointer has to be restored on the way out. The button stays enabled because no new size
    // was reached.
    options.setViewFont = [](TRichEdit&, const QString&, double) {
        throw std::runtime_error("No such font");
    };
    Open("Text.\n", std::nullopt, options);
    window->btnIncreaseFont->click();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(window->btnIncreaseFont->isEnabled());
}

TEST_F(WindowTest, EachLinkHandsItsAddressToTheDesktop) {
    Open("Text.\n");
    Show();
    for (const LinkLabel& link : LinkLabels) {
        SCOPED_TRACE(link.name);
        auto* label = window->pnlSpeaking->findChild<QLabel*>(link.name);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), QString::fromUtf8(link.caption));
        EXPECT_EQ(label->pos(), QPoint(link.left, link.top));
        // The label's geometry is in the panel's coordinates, so its right edge can be compared
        // with the panel's width directly.
        EXPECT_LE(label->geometry().right(), window->pnlSpeaking->width()) << "caption cut off";
        // Emptied for each link, so the comparison below also catches a click that opens nothing
        // or opens twice.
        opened.clear();
        QTest::mouseClick(label, Qt::LeftButton);
        EXPECT_EQ(opened, std::vector<QString>{QString::fromUtf8(link.url)});
    }
    EXPECT_EQ(window->lblemail->text(), "Email: tolliver@example.net");
    EXPECT_TRUE(errors.empty());
}

} // namespace
} // namespace pathwend
