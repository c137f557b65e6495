/*
 * Drives a link label in a real window through keyboard, mouse and the accessibility interface. A
 * shared fixture counts the label's Activated signals, so each way of opening the link is judged
 * by how far that count moves. No address is opened by the tests themselves.
 */
#include "platform/widgets/TLinkLabel.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include "tests/platform/widgets/QtTestApplication.h"

namespace pathwend {
namespace {

// GoogleTest builds a fresh fixture for each test, so the count starts at 0. The window comes
// first because the children's initialisers take its address; as their parent it also deletes
// them.
struct TLinkLabelTest : ::testing::Test {
    QWidget window;
    QPushButton* before = new QPushButton("Before", &window);
    TLinkLabel* link = new TLinkLabel("Tolliver", "https://tolliver.example.net/", &window);
    int opened = 0;

    TLinkLabelTest() {
        link->move(0, 40);
        QObject::connect(link, &TLinkLabel::Activated, [this] { ++opened; });
        window.show();
        window.activateWindow();
    }
};

TEST_F(TLinkLabelTest, TabReachesItAndEnterReturnSpaceOrAClickOpenIt) {
    // Keyboard focus takes effect only in the active window, and activation may arrive later than
    // the request in the constructor.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    before->setFocus();
    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_TRUE(link->hasFocus());
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space})
        QTest::keyClick(link, key);
    EXPECT_EQ(opened, 3);
    // Return with Ctrl held and an ordinary letter must not open the link, so the count stays at
    // 3.
    QTest::keyClick(link, Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClick(link, Qt::Key_A);
    EXPECT_EQ(opened, 3);

    // Puts the focus back on the button so that the last check can tell whether a click moved it.
    before->setFocus();
    QTest::mouseClick(link, Qt::LeftButton);
    // Only the left click counts: 3 + 1 = 4.
    QTest::mouseClick(link, Qt::RightButton);
    EXPECT_EQ(opened, 4);
    EXPECT_TRUE(before->hasFocus()) << "a click leaves the focus where it was";
}

TEST_F(TLinkLabelTest, IsALinkToAssistiveTechnologyWithAnActionThatOpensIt) {
    // Qt keeps and owns the returned interface, so the test does not delete it.
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(link);
    ASSERT_NE(access, nullptr);
    EXPECT_EQ(access->role(), QAccessible::Link);
    EXPECT_EQ(access->text(QAccessible::Name), "Tolliver");
    EXPECT_EQ(access->text(QAccessible::Description), "https://tolliver.example.net/");
    EXPECT_TRUE(access->state().focusable);
    EXPECT_TRUE(access->state().linked);
    QAccessibleActionInterface* actions = access->actionInterface();
    ASSERT_NE(actions, nullptr);
    ASSERT_FALSE(actions->actionNames().isEmpty());
    EXPECT_EQ(actions->actionNames().first(), QAccessibleActionInterface::pressAction());
    // Pressing through the accessibility interface must emit the same signal as a key or click.
    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(opened, 1);
}

} // namespace
} // namespace pathwend
