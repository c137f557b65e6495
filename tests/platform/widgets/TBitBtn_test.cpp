#include "platform/widgets/TBitBtn.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>

#include "tests/platform/widgets/QtTestApplication.h"

namespace pathwend {
namespace {

// A shown window holding one button "&Go", its clicks counted.
struct TBitBtnTest : ::testing::Test {
    QWidget window;
    TBitBtn* button = new TBitBtn("&Go", &window);
    int clicks = 0;

    void SetUp() override {
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
};

// Two accelerator presses handled in one go, as when they waited together while a sentence was
// spoken, are two clicks, each made at once.
TEST_F(TBitBtnTest, EveryAcceleratorPressClicksAtOnce) {

    QTest::keyClick(&window, Qt::Key_G, Qt::AltModifier);
    QTest::keyClick(&window, Qt::Key_G, Qt::AltModifier);
    EXPECT_EQ(clicks, 2);

    button->setEnabled(false);
    QTest::keyClick(&window, Qt::Key_G, Qt::AltModifier);
    EXPECT_EQ(clicks, 2);
}

TEST_F(TBitBtnTest, EnterAndReturnClickAFocusedButtonAsSpaceDoes) {
    button->setFocus();
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int clicks;
    } cases[] = {
        {Qt::Key_Return, Qt::NoModifier, 1},  {Qt::Key_Enter, Qt::KeypadModifier, 1},
        {Qt::Key_Space, Qt::NoModifier, 1},   {Qt::Key_Return, Qt::ControlModifier, 0},
        {Qt::Key_Return, Qt::AltModifier, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QKeySequence(c.key | c.modifiers).toString().toStdString());
        clicks = 0;
        QTest::keyClick(button, c.key, c.modifiers);
        EXPECT_EQ(clicks, c.clicks);
    }
}

} // namespace
} // namespace pathwend
