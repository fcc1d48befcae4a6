// What the focus helper leaves behind: the page it parks the focus on takes
// no focus of its own once the focus has moved on (a click on a label then
// leaves the focus in the field), and a button waiting for its own action
// keeps the focus where a disabled one would hand it on; a focus put back
// while another window is active keeps its ring when the window is back.
#include "theme/BrandButton.h"
#include "theme/FocusKeeper.h"
#include "theme/FocusRing.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace vt {
namespace {

void settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

// A page (which takes no focus) with a label, a field and a group of two buttons.
struct Page {
    Page() {
        window = std::make_unique<QWidget>();
        auto* column = new QVBoxLayout(window.get());
        page = new QWidget(window.get());
        column->addWidget(page);
        auto* inside = new QVBoxLayout(page);
        label = new QLabel(QStringLiteral("Name"), page);
        inside->addWidget(label);
        field = new QLineEdit(page);
        inside->addWidget(field);
        group = new QWidget(page);
        auto* row = new QVBoxLayout(group);
        first = new BrandButton(QStringLiteral("First"), BrandButton::Kind::Secondary, group);
        second = new BrandButton(QStringLiteral("Second"), BrandButton::Kind::Secondary, group);
        row->addWidget(first);
        row->addWidget(second);
        inside->addWidget(group);
        window->resize(300, 240);
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    std::unique_ptr<QWidget> window;
    QWidget* page;
    QLabel* label;
    QLineEdit* field;
    QWidget* group;
    BrandButton* first;
    BrandButton* second;
};

TEST(FocusKeeperTest, theParkGetsItsOwnPolicyBackOnceTheFocusHasMovedOn) {
    const struct {
        const char* name;
        bool groupGone;  // nothing of the group is left: the focus waits on the park
    } cases[] = {{"a neighbour takes the focus at once", false}, {"the park holds it a while", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Page p;
        ASSERT_EQ(p.page->focusPolicy(), Qt::NoFocus);
        // Twice in a row: a second park must not leave the policy behind either.
        for (int round = 0; round < 2; ++round) {
            p.first->show();
            p.second->show();
            p.first->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(p.first->hasFocus());
            {
                FocusKeeper keep(p.group, p.page);
                EXPECT_TRUE(p.page->hasFocus()) << "parked meanwhile";
                p.first->hide();
                if (c.groupGone) p.second->hide();
                keep.restore();
            }
            settle();
            if (c.groupGone) {
                EXPECT_TRUE(p.page->hasFocus()) << "nothing else to take it";
                p.field->setFocus(Qt::TabFocusReason);
                settle();
            } else {
                EXPECT_TRUE(p.second->hasFocus());
            }
            EXPECT_EQ(p.page->focusPolicy(), Qt::NoFocus);
        }
        // The fault as a user meets it: a click beside the field, on the
        // label, takes the focus from the field to the page.
        p.field->setFocus(Qt::MouseFocusReason);
        QTest::mouseClick(p.label, Qt::LeftButton);
        settle();
        EXPECT_TRUE(p.field->hasFocus());
    }
}

// The file chooser's case: the page parks the focus while a read starts,
// another window (the chooser going, the desktop between) is active when the
// read ends and the focus goes back, and then the window is active again.
TEST(FocusKeeperTest, aFocusPutBackWhileAnotherWindowIsActiveKeepsItsRing) {
    const struct {
        const char* name;
        Qt::FocusReason brought;
        bool ring;
    } cases[] = {{"brought by Tab", Qt::TabFocusReason, true}, {"clicked", Qt::MouseFocusReason, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Page p;
        p.first->setFocus(c.brought);
        settle();
        ASSERT_TRUE(p.first->hasFocus());
        FocusKeeper keep(p.group, p.page);
        ASSERT_TRUE(p.page->hasFocus()) << "parked meanwhile";

        QWidget other;
        other.resize(100, 100);
        other.show();
        other.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
        keep.restore();
        p.window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(p.window.get()));
        settle();

        EXPECT_TRUE(p.first->hasFocus());
        EXPECT_EQ(FocusRing::shows(p.first), c.ring);
        EXPECT_FALSE(FocusRing::shows(p.page));
    }
}

TEST(FocusKeeperTest, aWaitingButtonKeepsTheFocusAndIgnoresPresses) {
    Page p;
    int clicks = 0;
    QObject::connect(p.first, &QAbstractButton::clicked, [&] { ++clicks; });
    p.first->setFocus(Qt::TabFocusReason);
    p.first->setWaiting(true);
    EXPECT_TRUE(p.first->hasFocus());
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Space}) QTest::keyClick(p.first, key);
    QTest::mouseClick(p.first, Qt::LeftButton);
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(p.first->hasFocus());
    EXPECT_DOUBLE_EQ(p.first->currentOpacity(), BrandButton::disabledOpacity);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(p.first);
    ASSERT_NE(iface, nullptr);
    EXPECT_TRUE(iface->state().disabled) << "told as unusable meanwhile";
    EXPECT_TRUE(iface->actionInterface() == nullptr || iface->actionInterface()->actionNames().isEmpty());

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_TRUE(p.second->hasFocus()) << "Tab still moves on";
    p.first->setWaiting(false);
    p.first->setFocus(Qt::TabFocusReason);
    QTest::keyClick(p.first, Qt::Key_Space);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(iface->state().disabled);
}


// A park that goes before the focus has left it, or with its window, leaves
// nothing behind that still points at it (run under ASan).
TEST(FocusKeeperTest, aParkDeletedWhileItHoldsTheFocus) {
    const struct {
        const char* name;
        bool keeperFirst;  // the keeper ends before the park goes (its release waits on the park)
        bool windowToo;    // the whole window goes, not the park alone
    } cases[] = {{"the park goes under the keeper", false, false},
                 {"the park goes while its release waits", true, false},
                 {"the window goes while the release waits", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Page p;
        for (int round = 0; round < 2; ++round) {
            auto* park = new QWidget(p.page);
            park->show();
            p.first->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(p.first->hasFocus());
            {
                FocusKeeper keep(p.group, park);
                ASSERT_TRUE(park->hasFocus());
                p.group->hide();
                if (!c.keeperFirst) {
                    delete park;
                    keep.restore();
                }
            }
            settle();
            if (c.keeperFirst) {
                if (c.windowToo) {
                    p.window.reset();
                    settle();
                    break;
                }
                ASSERT_TRUE(park->hasFocus());
                delete park;
            }
            settle();
            p.group->show();
            p.field->setFocus(Qt::TabFocusReason);
            settle();
            EXPECT_TRUE(p.field->hasFocus());
        }
    }
}

}  // namespace
}  // namespace vt
