// A screen reader holds the element it has focused, by its accessible id,
// across whatever the user does next. So on every page every shown widget
// keeps the accessible interface it showed with through every change of
// state: a wait, a Refresh pressed by the keyboard and waited out, a chip or
// switch checked, a row opened. Widgets a page rebuilds go with their
// interfaces; no widget that stays is given a new one.
#include "ShellTestSupport.h"

#include "app/model/DrivenTask.h"

#include "earnings/EarningsPage.h"
#include "earnings/SubmissionsView.h"
#include "shell/MainView.h"
#include "shell/PageArea.h"
#include "shell/RootView.h"
#include "shell/SidebarStrings.h"
#include "theme/BrandButton.h"
#include "theme/Chip.h"
#include "theme/SwitchToggle.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace vt::test {
namespace {

// A shown widget and the interface it had then.
struct Held {
    QPointer<QWidget> widget;
    QAccessible::Id id = 0;
    const QAccessibleInterface* iface = nullptr;
    QString what;
};

QString describe(const QWidget* widget) {
    QString what = QString::fromLatin1(widget->metaObject()->className());
    if (!widget->objectName().isEmpty()) what += QLatin1Char(' ') + widget->objectName();
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget); button && !button->text().isEmpty())
        what += QStringLiteral(" \"") + button->text() + QLatin1Char('"');
    return what;
}

class InterfaceLifetime : public MainWindowTest {
public:
    QWidget* page() { return window->rootView()->mainView()->pageArea()->page(); }

    // Every shown widget of the window with its interface now.
    std::vector<Held> hold() {
        std::vector<Held> held;
        QList<QWidget*> all = window->findChildren<QWidget*>();
        all.prepend(window.get());
        for (QWidget* widget : all) {
            if (!widget->isVisible()) continue;
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
            if (!iface) continue;
            held.push_back({widget, QAccessible::uniqueId(iface), iface, describe(widget)});
        }
        return held;
    }

    // The widgets still there whose id no longer answers with the interface
    // held, or which answer with another one.
    static QStringList replaced(const std::vector<Held>& held) {
        QStringList out;
        for (const Held& h : held) {
            if (!h.widget) continue;  // gone with a rebuilt part of the page
            if (QAccessible::accessibleInterface(h.id) != h.iface ||
                QAccessible::queryAccessibleInterface(h.widget) != h.iface)
                out << h.what;
        }
        return out;
    }

    // Lets the model's loads and scans run to their end.
    void settleLoads() {
        ASSERT_TRUE(ModelHarness::waitUntil([&] {
            settle();
            if (rig->harness.clock().waiting() > 0) rig->harness.clock().advance(std::chrono::milliseconds(10));
            return !model().dashboardLoading() && !model().payoutsLoading() && !model().scanning() &&
                   !model().savingPayoutSettings() && !refreshWaits();
        }));
        settle();
    }

    bool refreshWaits() {
        for (BrandButton* button : page()->findChildren<BrandButton*>())
            if (button->waiting()) return true;
        return false;
    }

    void press(Qt::Key key) {
        QTest::keyClick(window->windowHandle(), key);
        settle();
    }

    // Every button that can wait waits and stops waiting.
    void everyButtonWaits() {
        for (QPointer<BrandButton> button : page()->findChildren<BrandButton*>()) {
            if (!button || !button->isVisible() || button->waiting()) continue;
            button->setWaiting(true);
            settle();
            if (button) button->setWaiting(false);
        }
        for (QPointer<Chip> chip : page()->findChildren<Chip*>()) {
            if (!chip || !chip->isVisible() || chip->waiting()) continue;
            chip->setWaiting(true);
            settle();
            if (chip) chip->setWaiting(false);
        }
        settle();
    }

    // Refresh from the keyboard, three times, each waited out.
    void refreshByKeyboard() {
        for (int time = 0; time < 3; ++time) {
            QPointer<QAbstractButton> refresh = page()->findChild<QAbstractButton*>(QStringLiteral("refresh"));
            if (!refresh || !refresh->isVisible()) return;
            ASSERT_NO_FATAL_FAILURE(focusByKeyboard(refresh));
            press(Qt::Key_Space);
            ASSERT_NO_FATAL_FAILURE(settleLoads());
        }
    }

    // The widgets held that are gone.
    static QStringList gone(const std::vector<Held>& held) {
        QStringList out;
        for (const Held& h : held)
            if (!h.widget) out << h.what;
        return out;
    }

    // Every chip and switch of the page checked, each in turn.
    void checkEveryChoice() {
        QList<QPointer<QAbstractButton>> choices;
        for (Chip* chip : page()->findChildren<Chip*>()) choices << chip;
        for (SwitchToggle* toggle : page()->findChildren<SwitchToggle*>()) choices << toggle;
        for (const QPointer<QAbstractButton>& choice : choices) {
            if (!choice || !choice->isVisible() || !choice->isEnabled()) continue;
            choice->click();
            ASSERT_NO_FATAL_FAILURE(settleLoads());
        }
    }

    // Every submission row opened, then closed.
    void openEveryRow() {
        auto* view = qobject_cast<SubmissionsView*>(page());
        if (!view) return;
        for (const Submission& submission : model().submissions()) {
            view->toggle(submission.id);
            view->presentNow();
            settle();
        }
        if (!model().submissions().empty()) view->toggle(model().submissions().back().id);
        view->presentNow();
        settle();
    }
};

TEST_F(InterfaceLifetime, noShownWidgetIsGivenANewInterfaceByAChangeOfState) {
    ASSERT_NO_FATAL_FAILURE(open(ModelHarness::Options{.demo = true, .demoState = std::string("normal")},
                                 SidebarItem::dashboard));
    ASSERT_TRUE(finishDriven(rig->harness, model().loadDashboard()));
    for (const auto& entry : SidebarStrings::pages) {
        SCOPED_TRACE(entry.title);
        model().setSection(entry.item);
        ASSERT_NO_FATAL_FAILURE(settleLoads());
        ASSERT_NE(page(), nullptr);

        struct Change {
            const char* name;
            void (InterfaceLifetime::*run)();
        };
        for (const Change& change : {Change{"Refresh by the keyboard", &InterfaceLifetime::refreshByKeyboard},
                                     Change{"every button waits", &InterfaceLifetime::everyButtonWaits},
                                     Change{"every choice checked", &InterfaceLifetime::checkEveryChoice},
                                     Change{"every row opened", &InterfaceLifetime::openEveryRow}}) {
            SCOPED_TRACE(change.name);
            const std::vector<Held> held = hold();
            ASSERT_FALSE(held.empty());
            ASSERT_NO_FATAL_FAILURE((this->*change.run)());
            const QStringList changed = replaced(held);
            EXPECT_TRUE(changed.isEmpty()) << changed.join(QStringLiteral(", ")).toStdString();
        }
    }
}

// On an earnings page, a Refresh whose reload brings back the same figures
// changes nothing on screen, and so makes and deletes no widget: a page rebuilt at the start
// and the end of the wait sends a screen reader hundreds of events, and
// Orca, pruning the flood, drops the word that the Refresh ended.
TEST_F(InterfaceLifetime, aRefreshThatBringsTheSameFiguresKeepsEveryWidgetOfThePage) {
    ASSERT_NO_FATAL_FAILURE(open(ModelHarness::Options{.demo = true, .demoState = std::string("normal")},
                                 SidebarItem::dashboard));
    ASSERT_TRUE(finishDriven(rig->harness, model().loadDashboard()));
    int earningsPages = 0;
    for (const auto& entry : SidebarStrings::pages) {
        SCOPED_TRACE(entry.title);
        model().setSection(entry.item);
        ASSERT_NO_FATAL_FAILURE(settleLoads());
        ASSERT_NE(page(), nullptr);
        if (!qobject_cast<EarningsPage*>(page())) continue;
        ++earningsPages;
        const std::vector<Held> held = hold();
        ASSERT_NO_FATAL_FAILURE(refreshByKeyboard());
        const QStringList lost = gone(held);
        EXPECT_TRUE(lost.isEmpty()) << lost.size() << " of " << held.size() << " shown widgets rebuilt: "
                                    << lost.mid(0, 12).join(QStringLiteral(", ")).toStdString();
    }
    EXPECT_EQ(earningsPages, 3) << "Dashboard, Submissions and Payouts";
}

}  // namespace
}  // namespace vt::test
