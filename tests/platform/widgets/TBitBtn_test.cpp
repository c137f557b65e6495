#include "platform/widgets/TBitBtn.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>

#include "tests/platform/widgets/QtTestApplication.h"

namespace pathwend {
namespace {

// Two accelerator presses handled in one go, as when they waited together while a sentence was
// spoken, are two clicks, each made at once.
TEST(TBitBtn, EveryAcceleratorPressClicksAtOnce) {
    QWidget window;
    auto* button = new TBitBtn("&Go", &window);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    QTest::keyClick(&window, Qt::Key_G, Qt::AltModifier);
    QTest::keyClick(&window, Qt::Key_G, Qt::AltModifier);
    EXPECT_EQ(clicks, 2);

    button->setEnabled(false);
    QTest::keyClick(&window, Qt::Key_G, Qt::AltModifier);
    EXPECT_EQ(clicks, 2);
}

} // namespace
} // namespace pathwend
