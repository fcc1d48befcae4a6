// Every screen as assistive technology meets it, through Qt's accessibility
// interfaces (the tree Qt's AT-SPI bridge publishes on Linux), walked from
// the application's root: the main window on every page, the settings
// window and the tray panel. Every element a user acts on (it offers a
// press, toggle or menu action, or takes the focus) has a name and an
// expected role, and its action does what a click does. Then the parts the
// issue named: rows read as one element, the chat row's button with its
// checked state, the tray panel among the application's windows, and the
// reading order of sidebar and page.
#include "ShellTestSupport.h"

#include "app/model/DrivenTask.h"
#include "app/screens/ScreenShots.h"
#include "app/support/ModelSeed.h"
#include "chats/ConfirmStep.h"
#include "chats/ConversationList.h"
#include "chats/UploadChatsView.h"
#include "earnings/OfferRow.h"
#include "earnings/PayoutRow.h"
#include "earnings/SubmissionEntry.h"
#include "earnings/SubmissionsView.h"
#include "shell/MenuBarStrings.h"
#include "shell/BalanceFooter.h"
#include "shell/MainView.h"
#include "shell/MenuBarPanel.h"
#include "shell/PageArea.h"
#include "shell/RootView.h"
#include "shell/SettingsWindow.h"
#include "shell/Sidebar.h"
#include "shell/SidebarButton.h"
#include "shell/SidebarStrings.h"
#include "theme/Accessibility.h"
#include "theme/Appearance.h"
#include "theme/Badge.h"
#include "theme/BrandButton.h"
#include "theme/BrandLabel.h"
#include "theme/HoverRow.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QListView>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <set>

namespace vt::test {
namespace {

const QString& press() {
    return QAccessibleActionInterface::pressAction();
}
const QString& toggle() {
    return QAccessibleActionInterface::toggleAction();
}
const QString& showMenu() {
    return QAccessibleActionInterface::showMenuAction();
}

QStringList actionsOf(QAccessibleInterface* iface) {
    QAccessibleActionInterface* actions = iface->actionInterface();
    return actions ? actions->actionNames() : QStringList();
}

bool acts(const QStringList& actions) {
    return actions.contains(press()) || actions.contains(toggle()) || actions.contains(showMenu());
}

// The roles an element the user acts on may have.
const std::set<QAccessible::Role> actionableRoles{
    QAccessible::Button,   QAccessible::CheckBox,     QAccessible::RadioButton, QAccessible::PageTab,
    QAccessible::Link,     QAccessible::EditableText, QAccessible::ComboBox,    QAccessible::List,
    QAccessible::ListItem, QAccessible::Table,        QAccessible::Cell,        QAccessible::MenuItem,
    QAccessible::SpinBox,  QAccessible::Slider,       QAccessible::ScrollBar,
    QAccessible::StaticText,  // a text that takes the focus to be selected
};

// One element the user acts on, as the walk met it.
struct Element {
    QString key;  // role, name and how many with both came before it
    QString name;
    QAccessible::Role role = QAccessible::NoRole;
    QStringList actions;
    bool disabled = false;
    QPointer<QObject> object;
    QAccessibleInterface* iface = nullptr;  // valid until the screen changes
    QString path;
};

// The elements under iface that the user acts on, in the tree's order.
// Invisible subtrees are left out, as a screen reader leaves them.
class Walk {
public:
    explicit Walk(QAccessibleInterface* root) { visit(root, QString(), 0); }
    std::vector<Element> elements;
    int visited = 0;

    const Element* find(const QString& key) const {
        for (const Element& e : elements)
            if (e.key == key) return &e;
        return nullptr;
    }

private:
    void visit(QAccessibleInterface* iface, const QString& path, int depth) {
        if (!iface || !iface->isValid() || depth > 80) return;
        const QAccessible::State state = iface->state();
        if (state.invisible) return;
        ++visited;
        const QString name = iface->text(QAccessible::Name).trimmed();
        const QAccessible::Role role = iface->role();
        const QString here = path + QStringLiteral(" > ") + QString::number(role, 16) + QLatin1Char(':') + name;
        const QStringList actions = actionsOf(iface);
        if (acts(actions) || state.focusable) {
            Element e;
            const QString base = QString::number(role, 16) + QLatin1Char('|') + name;
            e.key = base + QLatin1Char('#') + QString::number(seen_[base]++);
            e.name = name;
            e.role = role;
            e.actions = actions;
            e.disabled = state.disabled;
            e.object = iface->object();
            e.iface = iface;
            e.path = here;
            elements.push_back(e);
        }
        for (int i = 0; i < iface->childCount(); ++i) {
            QAccessibleInterface* child = iface->child(i);
            if (!child) continue;
            visit(child, here, depth + 1);
        }
    }
    std::map<QString, int> seen_;
};

class AccessibilityWalk : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(finishDriven(rig.harness, model().loadDashboard()));
        ASSERT_TRUE(finishDriven(rig.harness, model().loadPayouts()));
        model().setRows(seed::rowsInEveryState());
        model().setChatRows(seed::chatRows(3));
        window.reset(rig.makeActiveWindow());
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override { closeTransients(); }

    AppModel& model() { return rig.harness.model(); }
    Sidebar* sidebar() { return window->rootView()->mainView()->sidebar(); }
    QWidget* page() { return window->rootView()->mainView()->pageArea()->page(); }

    // Menus and dialogs an action opened.
    static void closeTransients() {
        for (int i = 0; i < 5 && QApplication::activePopupWidget(); ++i) QApplication::activePopupWidget()->close();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible()) dialog->reject();
        settle();
    }

    // Names and roles of every element of the screen under root.
    void checkNamesAndRoles(QAccessibleInterface* root, const QString& screen) {
        const Walk walk(root);
        EXPECT_GT(walk.elements.size(), 0u) << screen.toStdString();
        for (const Element& e : walk.elements) {
            EXPECT_FALSE(e.name.isEmpty()) << screen.toStdString() << ": an element without a name at" << e.path.toStdString();
            EXPECT_TRUE(actionableRoles.count(e.role))
                << screen.toStdString() << ": unexpected role 0x" << std::hex << e.role << " of \"" << e.name.toStdString() << "\" at "
                << e.path.toStdString();
        }
    }

    // Runs each element's action in turn, on the screen as it was: before
    // each, the screen is put back (restore) and walked again, and the
    // element found by its role and name.
    void checkActions(const std::function<QAccessibleInterface*()>& root, const std::function<void()>& restore,
                      const QString& screen) {
        restore();
        const Walk first(root());
        int exercised = 0;
        for (const Element& planned : first.elements) {
            if (!acts(planned.actions) || planned.disabled) continue;
            restore();
            const Walk now(root());
            const Element* e = now.find(planned.key);
            if (!e || !acts(e->actions) || e->disabled) {
                ADD_FAILURE() << screen.toStdString() << ": " << planned.path.toStdString()
                              << (e ? " is disabled" : " is gone") << " after the screen was restored";
                continue;
            }
            SCOPED_TRACE((screen + QStringLiteral(": ") + e->path).toStdString());
            checkAction(*e);
            ++exercised;
            closeTransients();
        }
        EXPECT_GT(exercised, 0) << screen.toStdString();
        std::printf("%s: %zu elements named, %d actions compared with a click\n", qPrintable(screen),
                    first.elements.size(), exercised);
        restore();
    }

    // An element's action does what a click on it does.
    void checkAction(const Element& e) {
        QAccessibleActionInterface* actions = e.iface->actionInterface();
        ASSERT_NE(actions, nullptr);
        // A button, a row or a link: its click is its clicked signal.
        QObject* object = e.object;
        if (qobject_cast<BalanceFooter*>(object)) {
            // A click on the balance card opens the dashboard.
            model().setSection(SidebarItem::payouts);
            settle();
            actions->doAction(actions->actionNames().first());
            settle();
            EXPECT_EQ(model().section(), SidebarItem::dashboard);
            return;
        }
        if (object && (object->metaObject()->indexOfSignal("clicked(bool)") >= 0 ||
                       object->metaObject()->indexOfSignal("clicked()") >= 0)) {
            const bool withBool = object->metaObject()->indexOfSignal("clicked(bool)") >= 0;
            QSignalSpy clicked(object, withBool ? SIGNAL(clicked(bool)) : SIGNAL(clicked()));
            const QString action = e.actions.contains(press()) ? press() : e.actions.first();
            actions->doAction(action);
            // Qt's own buttons click a moment later (animateClick).
            if (clicked.count() == 0) clicked.wait(1000);
            settle();
            EXPECT_EQ(clicked.count(), 1) << "the action \"" << action.toStdString() << "\" of \"" << e.name.toStdString()
                                          << "\" is no click";
            return;
        }
        if (e.role == QAccessible::MenuItem && e.actions.contains(showMenu())) {
            // A menu bar's item opens its menu, as a click does.
            actions->doAction(showMenu());
            settle();
            EXPECT_TRUE(qobject_cast<QMenu*>(QApplication::activePopupWidget())) << e.name.toStdString();
            return;
        }
        QAccessibleInterface* parent = e.iface->parent();
        QObject* container = parent ? parent->object() : nullptr;
        if (container && container->inherits("vt::ConversationView")) {
            checkChatRow(e);
            return;
        }
        if (qobject_cast<QAbstractItemView*>(container) || (parent && parent->role() == QAccessible::Row)) {
            // A table's cell: a click selects its row.
            const bool before = e.iface->state().selected;
            actions->doAction(e.actions.first());
            settle();
            if (!before) {
                EXPECT_TRUE(e.iface->isValid() && e.iface->state().selected) << e.name.toStdString();
            }
            return;
        }
        ADD_FAILURE() << "no check for the action of \"" << e.name.toStdString() << "\" (role 0x" << std::hex << e.role << ")";
    }

    // A chat row's action ticks or unticks it exactly as a click does.
    void checkChatRow(const Element& e) {
        auto* view = qobject_cast<UploadChatsView*>(page());
        ASSERT_NE(view, nullptr);
        const QString sendBefore = view->confirmStep()->sendButton()->text();
        const bool tickedBefore = e.iface->state().checked;
        e.iface->actionInterface()->doAction(e.actions.first());
        settle();
        EXPECT_NE(e.iface->state().checked, tickedBefore) << e.name.toStdString();
        EXPECT_EQ(e.iface->state().selected, e.iface->state().checked);
        EXPECT_NE(view->confirmStep()->sendButton()->text(), sendBefore);
    }

    RecordingDesktop desktop;
    ShellRig rig{ModelHarness::Options{.demo = true, .demoState = std::string("normal")}};
    std::unique_ptr<MainWindow> window;
};

QAccessibleInterface* interfaceOf(QObject* object) {
    return QAccessible::queryAccessibleInterface(object);
}

TEST_F(AccessibilityWalk, everyPageOfTheMainWindowNamesItsControlsAndTheirActionsClick) {
    for (const auto& entry : SidebarStrings::pages) {
        const SidebarItem item = entry.item;
        const QString screen = QStringLiteral("page ") + QString::fromUtf8(entry.title);
        SCOPED_TRACE(screen.toStdString());
        // The page as it first showed: built anew, nothing chosen.
        const std::string platform = model().chatPlatform();
        const std::set<SessionSource> sources = model().enabledSources();
        const auto restore = [&] {
            closeTransients();
            rig.compact.setCompact(false);
            model().setSessionSourceFilter(std::nullopt);
            model().setChatPlatform(platform);
            if (model().enabledSources() != sources) model().setEnabledSources(sources);
            model().setSessionSelection({});
            model().setChatSelection({});
            model().setRows(seed::rowsInEveryState());
            if (model().chatRows().empty()) model().setChatRows(seed::chatRows(3));
            model().setSection(item == SidebarItem::sources ? SidebarItem::dashboard : SidebarItem::sources);
            settle();
            model().setSection(item);
            settle();
        };
        restore();
        checkNamesAndRoles(interfaceOf(window.get()), screen);
        checkActions([&] { return interfaceOf(window.get()); }, restore, screen);
    }
}

TEST_F(AccessibilityWalk, theSettingsWindowNamesItsControlsAndTheirActionsClick) {
    std::unique_ptr<SettingsWindow> settings(new SettingsWindow(model(), rig.commands, [] { return true; }));
    settings->show();
    settle();
    checkNamesAndRoles(interfaceOf(settings.get()), QStringLiteral("settings"));
    // The settings as they were: a switch turned off may disable others.
    const bool icon = model().showMenuBarIcon(), balance = model().showBalanceInMenuBar(),
               keepRunning = model().keepRunningInMenuBar(), subagents = model().showSubagents();
    const std::set<SessionSource> sources = model().enabledSources();
    const auto restore = [&] {
        closeTransients();
        if (model().showMenuBarIcon() != icon) model().setShowMenuBarIcon(icon);
        if (model().showBalanceInMenuBar() != balance) model().setShowBalanceInMenuBar(balance);
        if (model().keepRunningInMenuBar() != keepRunning) model().setKeepRunningInMenuBar(keepRunning);
        if (model().showSubagents() != subagents) model().setShowSubagents(subagents);
        if (model().enabledSources() != sources) model().setEnabledSources(sources);
        settle();
    };
    checkActions([&] { return interfaceOf(settings.get()); }, restore, QStringLiteral("settings"));
}

// The tray panel, shown as the tray shows it: a popup, found from the
// application's root like any window, and walked from there.
TEST_F(AccessibilityWalk, theTrayPanelIsAWindowOfTheApplicationAndNamesItsControls) {
    auto* panel = new MenuBarPanel(model(), rig.commands);
    panel->setWindowFlag(Qt::Popup);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<MenuBarPanel> guard(panel);
    const auto open = [&] {
        if (!guard) {
            panel = new MenuBarPanel(model(), rig.commands);
            panel->setWindowFlag(Qt::Popup);
            panel->setAttribute(Qt::WA_DeleteOnClose);
            guard = panel;
        }
        if (!panel->isVisible()) panel->show();
        panel->presentNow();
        settle();
    };
    open();
    ASSERT_EQ(panel->windowHandle()->type(), Qt::Popup) << "it keeps closing on outside clicks";

    QAccessibleInterface* root = interfaceOf(qApp);
    ASSERT_NE(root, nullptr);
    QAccessibleInterface* panelFace = interfaceOf(panel);
    ASSERT_NE(panelFace, nullptr);
    const int index = root->indexOfChild(panelFace);
    ASSERT_GE(index, 0) << "the panel is among the application's windows";
    EXPECT_EQ(root->child(index), panelFace);
    EXPECT_EQ(panelFace->parent(), root);
    EXPECT_EQ(panelFace->role(), QAccessible::Window);
    EXPECT_EQ(panelFace->text(QAccessible::Name), MenuBarStrings::panelName);

    // The balance, the tiles and the offers read, not only the buttons.
    QStringList texts;
    std::function<void(QAccessibleInterface*)> read = [&](QAccessibleInterface* iface) {
        if (!iface || iface->state().invisible) return;
        texts << iface->text(QAccessible::Name);
        for (int i = 0; i < iface->childCount(); ++i) read(iface->child(i));
    };
    read(root->child(index));
    const QString all = texts.join(QStringLiteral(" | "));
    for (const char* expected : {"Balance", "In review", "Paid so far", "Offers waiting"})
        EXPECT_TRUE(all.contains(QString::fromUtf8(expected))) << expected << " in " << all.toStdString();

    checkNamesAndRoles(root->child(index), QStringLiteral("tray panel"));
    checkActions([&] { return interfaceOf(panel); }, [&] { closeTransients(); open(); }, QStringLiteral("tray panel"));

    // Closed, it is no window of the application any more.
    open();
    panel->close();
    settle();
    for (int i = 0; i < root->childCount(); ++i)
        EXPECT_NE(root->child(i)->object(), guard.data()) << "a closed panel is still listed";
}

// ---- the rows ----------------------------------------------------------------------

// The texts a row shows, in order, as a screen reader should read them.
QString shownTexts(QWidget* row) {
    return Accessibility::combinedText(row);
}

TEST_F(AccessibilityWalk, submissionPayoutAndOfferRowsReadAsOneElementOfTheirTexts) {
    model().setSection(SidebarItem::submissions);
    settle();
    const auto entries = page()->findChildren<SubmissionEntry*>();
    ASSERT_FALSE(entries.empty());
    for (SubmissionEntry* entry : entries) {
        QAccessibleInterface* row = interfaceOf(entry->hoverRow());
        const QString name = row->text(QAccessible::Name);
        EXPECT_EQ(row->role(), QAccessible::Button);
        EXPECT_EQ(row->childCount(), 0) << "one element";
        EXPECT_FALSE(name.isEmpty());
        EXPECT_EQ(row->text(QAccessible::Description), QStringLiteral("Shows the details"));
        for (QLabel* label : entry->hoverRow()->findChildren<QLabel*>()) {
            if (label->isVisibleTo(entry) && !label->text().isEmpty()) {
                EXPECT_TRUE(name.contains(label->text().simplified()))
                    << name.toStdString() << " lacks " << label->text().toStdString();
            }
        }
    }
    // The Submissions search field has a name, as the other search fields do.
    auto* search = page()->findChild<QLineEdit*>(QStringLiteral("search"));
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(interfaceOf(search)->text(QAccessible::Name), QStringLiteral("Search submissions"));

    model().setSection(SidebarItem::payouts);
    settle();
    const auto payouts = page()->findChildren<PayoutRow*>();
    ASSERT_FALSE(payouts.empty());
    for (PayoutRow* row : payouts) {
        QAccessibleInterface* face = interfaceOf(row);
        EXPECT_EQ(face->role(), QAccessible::ListItem);
        EXPECT_EQ(face->childCount(), 0);
        EXPECT_EQ(face->text(QAccessible::Name), row->amountLabel()->text() + QStringLiteral(", ") +
                                                     row->subtitleLabel()->text() + QStringLiteral(", ") +
                                                     row->badge()->text());
    }

    model().setSection(SidebarItem::dashboard);
    settle();
    const auto offers = page()->findChildren<OfferRow*>();
    ASSERT_FALSE(offers.empty());
    for (OfferRow* row : offers) {
        QAccessibleInterface* face = interfaceOf(row);
        const QString name = face->text(QAccessible::Name);
        EXPECT_EQ(face->role(), QAccessible::ListItem);
        for (QLabel* label : row->findChildren<QLabel*>()) {
            if (label->isVisibleTo(row) && !label->text().isEmpty()) {
                EXPECT_TRUE(name.contains(label->text().simplified()))
                    << name.toStdString() << " lacks " << label->text().toStdString();
            }
        }
        if (BrandButton* accept = row->acceptButton()) {
            ASSERT_EQ(face->childCount(), 1) << "the accept button stays a control of its own";
            EXPECT_EQ(face->child(0), interfaceOf(accept));
            EXPECT_EQ(face->indexOfChild(interfaceOf(accept)), 0);
            EXPECT_FALSE(name.contains(accept->text()));
        }
    }
    EXPECT_EQ(shownTexts(offers.front()), interfaceOf(offers.front())->text(QAccessible::Name));
}

TEST_F(AccessibilityWalk, aChatRowIsACheckableButtonWhoseActionTicksItAsAClickDoes) {
    model().setSection(SidebarItem::uploads);
    settle();
    auto* view = qobject_cast<UploadChatsView*>(page());
    ASSERT_NE(view, nullptr);
    QAccessibleInterface* list = interfaceOf(view->conversationList()->view());
    ASSERT_EQ(list->role(), QAccessible::List);
    ASSERT_EQ(list->childCount(), 3);
    QAccessibleInterface* row = list->child(1);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(list->indexOfChild(row), 1);
    EXPECT_EQ(row->parent(), list);
    EXPECT_EQ(row->role(), QAccessible::Button);
    EXPECT_TRUE(row->text(QAccessible::Name).startsWith(QStringLiteral("Conversation 2, ")));
    EXPECT_TRUE(row->state().checkable);
    EXPECT_FALSE(row->state().checked);
    EXPECT_FALSE(row->state().selected);
    EXPECT_EQ(view->confirmStep()->sendButton()->text(), QStringLiteral("Send"));

    for (const QString& action : {toggle(), press()}) {
        row->actionInterface()->doAction(action);
        settle();
        EXPECT_TRUE(row->state().checked) << action.toStdString();
        EXPECT_TRUE(row->state().selected);
        EXPECT_EQ(view->confirmStep()->sendButton()->text(), QStringLiteral("Send 1"));
        EXPECT_EQ(model().chatSelection().size(), 1u);
        row->actionInterface()->doAction(action);
        settle();
        EXPECT_FALSE(row->state().checked);
        EXPECT_EQ(view->confirmStep()->sendButton()->text(), QStringLiteral("Send"));
    }

    // A click does the same, and the element follows it.
    QListView* listView = view->conversationList()->view();
    const QRect area = listView->visualRect(listView->model()->index(1, 0));
    QTest::mouseClick(listView->viewport(), Qt::LeftButton, {}, area.center());
    settle();
    EXPECT_TRUE(row->state().checked);
    EXPECT_EQ(view->confirmStep()->sendButton()->text(), QStringLiteral("Send 1"));
}

// ---- reading order -------------------------------------------------------------------

TEST_F(AccessibilityWalk, theToolbarThenTheSidebarThenThePageInTheTreeAndByTab) {
    model().setSection(SidebarItem::dashboard);
    settle();
    // In the tree: among the window's children the toolbar comes before
    // the content, and in the content the sidebar before the page.
    QAccessibleInterface* face = interfaceOf(window.get());
    QList<QObject*> order;
    for (int i = 0; i < face->childCount(); ++i) order << face->child(i)->object();
    const auto toolbar = order.indexOf(window->sidebarButton()->parentWidget());
    const auto content = order.indexOf(window->rootView());
    ASSERT_GE(toolbar, 0);
    ASSERT_GE(content, 0);
    EXPECT_LT(toolbar, content);
    QAccessibleInterface* main = interfaceOf(window->rootView()->mainView());
    int sidebarAt = -1, pageAt = -1;
    for (int i = 0; i < main->childCount(); ++i) {
        if (main->child(i)->object() == sidebar()) sidebarAt = i;
        if (main->child(i)->object() == window->rootView()->mainView()->pageArea()) pageAt = i;
    }
    ASSERT_GE(sidebarAt, 0);
    ASSERT_GE(pageAt, 0);
    EXPECT_LT(sidebarAt, pageAt) << "the sidebar is read before the page";

    // The toolbar's button and the balance card are controls with names.
    QAccessibleInterface* button = interfaceOf(window->sidebarButton());
    EXPECT_EQ(button->role(), QAccessible::Button);
    EXPECT_EQ(button->text(QAccessible::Name), QStringLiteral("Collapse sidebar"));
    BalanceFooter* footer = sidebar()->balanceFooter();
    ASSERT_NE(footer, nullptr);
    ASSERT_TRUE(footer->isVisible());
    QAccessibleInterface* card = interfaceOf(footer);
    EXPECT_EQ(card->role(), QAccessible::Button);
    EXPECT_TRUE(card->text(QAccessible::Name).startsWith(QStringLiteral("Balance, ") + footer->balanceText()))
        << card->text(QAccessible::Name).toStdString();
    EXPECT_TRUE(card->text(QAccessible::Name).contains(footer->captionText()));
    EXPECT_TRUE(card->state().focusable);

    // Compact, the new sidebar is read first too.
    rig.compact.setCompact(true);
    settle();
    main = interfaceOf(window->rootView()->mainView());
    ASSERT_GT(main->childCount(), 0);
    EXPECT_EQ(main->child(0)->object(), sidebar());
    rig.compact.setCompact(false);
    settle();
}

}  // namespace
}  // namespace vt::test
