// The shell as a screen reader on Linux meets it (see AtspiClient.h): a
// toast is a notification that the bridge announces on the bus when it shows
// and when its text changes in place; the settings window is a frame; the
// sidebar's page tabs carry their badge as their value and, in words, as
// their description; the tray panel is a window of its own name and its
// offers read as one element each, their buttons naming the offer; chips that
// are the current choice are checked radio buttons; choosing sessions and
// opening a submission row are published as a screen reader hears them; and
// every control has a name in each state of the chats page, the settings
// window and the tray panel.
#include "AtspiClient.h"
#include "ShellTestSupport.h"

#include "app/model/DrivenTask.h"
#include "app/support/ModelSeed.h"
#include "shell/MainView.h"
#include "shell/MenuBarPanel.h"
#include "shell/MenuBarPresenter.h"
#include "shell/MenuBarStrings.h"
#include "shell/PageArea.h"
#include "shell/RootView.h"
#include "earnings/DashboardPresenter.h"
#include "earnings/OfferRow.h"
#include "earnings/PayoutSettingsCard.h"
#include "earnings/PayoutsView.h"
#include "earnings/SubmissionEntry.h"
#include "earnings/SubmissionsView.h"
#include "sessions/SessionsTableModel.h"
#include "sessions/SessionsView.h"
#include "shell/SettingsWindow.h"
#include "shell/Sidebar.h"
#include "shell/SidebarButton.h"
#include "shell/SidebarStrings.h"
#include "shell/ToastView.h"
#include "theme/Announcer.h"
#include "theme/BrandButton.h"
#include "theme/Chip.h"
#include "theme/HoverRow.h"
#include "theme/PageHeader.h"
#include "theme/BrandLabel.h"

#include <QAccessible>
#include <QDBusMessage>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>

namespace vt::test {
namespace {

using namespace atspi;

const QString objectEvents = QStringLiteral("org.a11y.atspi.Event.Object");
const QString valueInterface = QStringLiteral("org.a11y.atspi.Value");

// The object events the bridge publishes, as a screen reader receives them.
class BusEvents : public QObject {
    Q_OBJECT
public:
    struct Event {
        QString path;
        QString member;  // "StateChanged", "PropertyChange"
        QString kind;    // "showing", "accessible-value"
        int detail = 0;
    };

    explicit BusEvents(QDBusConnection& bus) {
        for (const char* member : {"StateChanged", "PropertyChange"})
            bus.connect(QString(), QString(), objectEvents, QString::fromLatin1(member), this,
                        SLOT(take(QDBusMessage)));
    }

    qsizetype count() const { return events_.size(); }

    // Whether such an event came in after the first `from`.
    bool seen(const QString& path, const QString& member, const QString& kind, int detail, qsizetype from = 0) const {
        for (qsizetype i = from; i < events_.size(); ++i) {
            const Event& e = events_.at(i);
            if (e.path == path && e.member == member && e.kind == kind && e.detail == detail) return true;
        }
        return false;
    }

    bool waitFor(const QString& path, const QString& member, const QString& kind, int detail, qsizetype from) {
        return QTest::qWaitFor([&] { return seen(path, member, kind, detail, from); }, 10000);
    }

private slots:
    void take(const QDBusMessage& message) {
        const QVariantList args = message.arguments();
        events_.append({message.path(), message.member(), args.value(0).toString(), args.value(1).toInt()});
    }

private:
    QList<Event> events_;
};

// Asks for `event` and waits until the bridge has learnt of it: a probe
// window shown and hidden until its "showing" change arrives.
void listenTo(Client& client, BusEvents& events, const QString& event) {
    ASSERT_TRUE(client.registerEvent(event)) << event.toStdString();
    ASSERT_TRUE(client.registerEvent(QStringLiteral("object:state-changed:showing")));
    QWidget probe;
    probe.resize(20, 20);
    const QString path = pathOf(QAccessible::queryAccessibleInterface(&probe));
    bool heard = false;
    for (int attempt = 0; attempt < 100 && !heard; ++attempt) {
        const qsizetype from = events.count();
        probe.show();
        QTest::qWait(100);
        heard = events.seen(path, QStringLiteral("StateChanged"), QStringLiteral("showing"), 1, from);
        probe.hide();
    }
    ASSERT_TRUE(heard) << "the bridge sends the events asked for";
}

// One element as the bus shows it.
struct Node {
    QString path;
    QString role;
    QString name;
    QList<QPair<QString, QString>> children;
};

// The roles of elements a user acts on or moves through, as the bridge names them.
const std::set<QString> actionableRoles{
    QStringLiteral("push button"), QStringLiteral("check box"), QStringLiteral("radio button"),
    QStringLiteral("page tab"),    QStringLiteral("link"),      QStringLiteral("text"),
    QStringLiteral("combo box"),   QStringLiteral("list"),      QStringLiteral("list item"),
    QStringLiteral("table cell"),  QStringLiteral("menu item"), QStringLiteral("spin button"),
    QStringLiteral("slider"),
};

// Every showing element under `path`, depth first, as a screen reader walks it.
QList<Node> walk(Client& client, const QString& app, const QString& path) {
    QList<Node> out;
    std::function<void(const QString&, int)> visit = [&](const QString& at, int depth) {
        if (depth > 60 || !client.hasState(app, at, stateShowing)) return;
        Node node{at, client.roleName(app, at), client.name(app, at), client.children(app, at)};
        out.append(node);
        for (const auto& child : node.children) visit(child.second, depth + 1);
    };
    visit(path, 0);
    return out;
}

// The actionable elements under `path` that have no name, as "role at path".
QStringList unnamed(Client& client, const QString& app, const QString& path) {
    QStringList out;
    for (const Node& node : walk(client, app, path))
        if (actionableRoles.count(node.role) && node.name.trimmed().isEmpty()) out << node.role + " at " + node.path;
    return out;
}

QString objectPath(QWidget* widget) {
    return atspi::pathOf(QAccessible::queryAccessibleInterface(widget));
}

// The demo account's main window on the accessibility bus.
struct Screen {
    Client client;
    RecordingDesktop desktop;
    ShellRig rig{ModelHarness::Options{.demo = true, .demoState = std::string("normal")}};
    std::unique_ptr<MainWindow> window;
    QString app;

    AppModel& model() { return rig.harness.model(); }

    void open(SidebarItem section = SidebarItem::dashboard) {
        ASSERT_NO_FATAL_FAILURE(switchOn(client));
        ASSERT_TRUE(finishDriven(rig.harness, model().loadDashboard()));
        model().setSection(section);
        window.reset(rig.makeWindow());
        window->resize(MainWindow::defaultSize);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        settle();
        app = client.application();
        ASSERT_FALSE(app.isEmpty()) << "the application registered with the AT-SPI registry";
    }
};

TEST(ShellAtspi, aToastIsANotificationAnnouncedWhenItShowsAndWhenItsTextChanges) {
    if (!inside()) return runInside();
    Screen screen;
    ASSERT_NO_FATAL_FAILURE(screen.open());
    BusEvents events(screen.client.bus());
    ASSERT_NO_FATAL_FAILURE(listenTo(screen.client, events, QStringLiteral("object:property-change:accessible-name")));

    ToastView* toast = screen.window->rootView()->mainView()->pageArea()->toastView();
    const QString path = objectPath(toast);
    qsizetype from = events.count();
    screen.model().show(QStringLiteral("Sent 3 sessions. They show under Submissions."),
                        QStringLiteral("checkmark.circle.fill"));
    settle();
    ASSERT_TRUE(events.waitFor(path, QStringLiteral("StateChanged"), QStringLiteral("showing"), 1, from))
        << "the toast's showing is published";
    EXPECT_EQ(screen.client.roleName(screen.app, path), QStringLiteral("notification"));
    EXPECT_EQ(screen.client.name(screen.app, path), QStringLiteral("Sent 3 sessions. They show under Submissions."));
    EXPECT_TRUE(screen.client.children(screen.app, path).isEmpty()) << "one element";

    // A toast that replaces a shown one changes in place: announced again.
    ASSERT_TRUE(toast->isVisible());
    from = events.count();
    screen.model().show(QStringLiteral("Couldn't redeem. Try again in a moment."),
                        QStringLiteral("exclamationmark.triangle.fill"));
    settle();
    ASSERT_TRUE(events.waitFor(path, QStringLiteral("StateChanged"), QStringLiteral("showing"), 1, from))
        << "the new text is announced";
    EXPECT_TRUE(events.seen(path, QStringLiteral("PropertyChange"), QStringLiteral("accessible-name"), 0, from));
    EXPECT_EQ(screen.client.name(screen.app, path), QStringLiteral("Couldn't redeem. Try again in a moment."));

    // The same text once more is a new toast, and is said again.
    from = events.count();
    screen.model().show(QStringLiteral("Couldn't redeem. Try again in a moment."),
                        QStringLiteral("exclamationmark.triangle.fill"));
    settle();
    EXPECT_TRUE(events.waitFor(path, QStringLiteral("StateChanged"), QStringLiteral("showing"), 1, from));
}

TEST(ShellAtspi, sidebarTabsReadTheirBadgeAsTheirValue) {
    if (!inside()) return runInside();
    Screen screen;
    ASSERT_NO_FATAL_FAILURE(screen.open());
    Client& client = screen.client;
    ASSERT_TRUE(screen.model().summary());
    const auto offers = static_cast<int>(screen.model().summary()->offers.size());
    ASSERT_GT(offers, 0);

    std::map<SidebarItem, QString> paths;
    for (SidebarButton* button : screen.window->rootView()->mainView()->sidebar()->buttons())
        paths[button->item()] = objectPath(button);
    const QString dashboard = paths.at(SidebarItem::dashboard);
    EXPECT_EQ(client.roleName(screen.app, dashboard), QStringLiteral("page tab"));
    EXPECT_TRUE(client.interfaces(screen.app, dashboard).contains(valueInterface));
    EXPECT_EQ(client.currentValue(screen.app, dashboard).toInt(), offers);
    // Screen readers speak a page tab's description, not its value.
    EXPECT_EQ(client.description(screen.app, dashboard), QString::number(offers) + QStringLiteral(" offers"));
    for (SidebarItem plain : {SidebarItem::submissions, SidebarItem::payouts, SidebarItem::sources})
        EXPECT_FALSE(client.interfaces(screen.app, paths.at(plain)).contains(valueInterface))
            << "no badge, no value: " << client.name(screen.app, paths.at(plain)).toStdString();

    // A new count is published as a value change, and a count gone takes the value away.
    BusEvents events(client.bus());
    ASSERT_NO_FATAL_FAILURE(listenTo(client, events, QStringLiteral("object:property-change:accessible-value")));
    const qsizetype from = events.count();
    screen.model().setSummary(seed::summary(12345, offers + 1));
    settle();
    EXPECT_TRUE(events.waitFor(dashboard, QStringLiteral("PropertyChange"), QStringLiteral("accessible-value"), 0, from));
    EXPECT_EQ(client.currentValue(screen.app, dashboard).toInt(), offers + 1);
    EXPECT_EQ(client.description(screen.app, dashboard), QString::number(offers + 1) + QStringLiteral(" offers"));
    screen.model().setSummary(seed::summary(12345, 1));
    settle();
    EXPECT_EQ(client.description(screen.app, dashboard), QStringLiteral("1 offer"));
    screen.model().setSummary(seed::summary(12345, 0));
    settle();
    EXPECT_FALSE(client.interfaces(screen.app, dashboard).contains(valueInterface));
    EXPECT_EQ(client.description(screen.app, dashboard), QString());
}

TEST(ShellAtspi, theSettingsWindowIsAFrameNamedInEveryState) {
    if (!inside()) return runInside();
    Screen screen;
    ASSERT_NO_FATAL_FAILURE(screen.open());
    SettingsWindow settings(screen.model(), screen.rig.commands);
    settings.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&settings));
    settle();
    const QString path = objectPath(&settings);
    EXPECT_EQ(screen.client.roleName(screen.app, path), QStringLiteral("frame"));
    EXPECT_EQ(screen.client.name(screen.app, path), QStringLiteral("Settings"));
    bool listed = false;
    for (const auto& child : screen.client.children(screen.app, rootPath)) listed = listed || child.second == path;
    EXPECT_TRUE(listed) << "one of the application's windows";
    EXPECT_EQ(unnamed(screen.client, screen.app, path), QStringList()) << "signed in";

    screen.model().setSignedIn(false);
    settings.presentNow();
    settle();
    EXPECT_EQ(unnamed(screen.client, screen.app, path), QStringList()) << "signed out";
}

TEST(ShellAtspi, trayOffersReadAsOneElementEachAndThePanelIsNamedWithAndWithoutThem) {
    if (!inside()) return runInside();
    Screen screen;
    ASSERT_NO_FATAL_FAILURE(screen.open());
    AppModel& model = screen.model();
    model.setSummary(seed::summary(12345, 2));
    auto* panel = new MenuBarPanel(model, screen.rig.commands);
    panel->setWindowFlag(Qt::Popup);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
    settle();
    const QString path = objectPath(panel);
    // A window of its own name, not the main window's.
    EXPECT_EQ(screen.client.roleName(screen.app, path), QStringLiteral("frame"));
    EXPECT_EQ(screen.client.name(screen.app, path), MenuBarStrings::panelName);
    EXPECT_NE(screen.client.name(screen.app, path), screen.client.name(screen.app, objectPath(screen.window.get())));

    const QList<Node> nodes = walk(screen.client, screen.app, path);
    const auto lines = MenuBarPresenter::offerLines(*model.summary(), model.accepting(), model.display());
    ASSERT_EQ(lines.size(), 2u);
    for (const auto& line : lines) {
        QString joined = line.title + QStringLiteral(", ") + line.amount;
        if (line.onHold) joined += QStringLiteral(", ") + MenuBarStrings::onHold;
        const Node* row = nullptr;
        for (const Node& node : nodes)
            if (node.role == QStringLiteral("list item") && node.name == joined) row = &node;
        QStringList seen;
        for (const Node& node : nodes) seen << node.role + ": " + node.name;
        ASSERT_NE(row, nullptr) << "an element reads " << joined.toStdString() << " among "
                                << seen.join(QStringLiteral(" | ")).toStdString();
        if (line.onHold) {
            EXPECT_TRUE(row->children.isEmpty()) << "an offer on hold has nothing to press";
        } else {
            ASSERT_EQ(row->children.size(), 1) << "only its button inside";
            const QString button = row->children.first().second;
            EXPECT_EQ(screen.client.roleName(screen.app, button), QStringLiteral("push button"));
            // The button says which offer it accepts.
            EXPECT_EQ(screen.client.name(screen.app, button),
                      line.buttonText + QStringLiteral(", ") + line.title + QStringLiteral(", ") + line.amount);
        }
        for (const Node& node : nodes)
            EXPECT_TRUE(node.name != line.title && node.name != line.amount)
                << "the title and the amount are no elements of their own: " << node.role.toStdString();
    }
    EXPECT_EQ(unnamed(screen.client, screen.app, path), QStringList()) << "with offers";

    model.setSummary(seed::summary(12345, 0));
    panel->presentNow();
    settle();
    EXPECT_EQ(unnamed(screen.client, screen.app, path), QStringList()) << "without offers";
    panel->close();
    settle();
}

// The chip that is the current choice (a source filter, a threshold, a
// currency) is a radio button that is checked; the others are not; choosing
// another moves the check, which the bus publishes.
TEST(ShellAtspi, theChosenChipIsACheckedRadioButtonWhereverChipsChoose) {
    if (!inside()) return runInside();
    Screen screen;
    ASSERT_NO_FATAL_FAILURE(screen.open());
    AppModel& model = screen.model();
    model.setRows(seed::rowsInEveryState(screen.rig.harness.home() / ".claude"));
    Client& client = screen.client;
    BusEvents events(client.bus());
    ASSERT_NO_FATAL_FAILURE(listenTo(client, events, QStringLiteral("object:state-changed:checked")));
    SettingsWindow settings(model, screen.rig.commands);

    struct Place {
        const char* name;
        std::function<std::vector<Chip*>()> chips;
    };
    const auto page = [&] { return screen.window->rootView()->mainView()->pageArea()->page(); };
    const auto chipsOf = [](QWidget* widget) {
        std::vector<Chip*> out;
        if (widget)
            for (Chip* chip : widget->findChildren<Chip*>())
                if (chip->isVisible()) out.push_back(chip);
        return out;
    };
    const Place places[] = {
        {"the sessions page's source chips",
         [&] {
             model.setSection(SidebarItem::sessions);
             settle();
             return chipsOf(page());
         }},
        {"the payouts page's threshold chips",
         [&] {
             model.setSection(SidebarItem::payouts);
             settle();
             ModelHarness::waitUntil([&] {
                 settle();
                 if (screen.rig.harness.clock().waiting() > 0)
                     screen.rig.harness.clock().advance(std::chrono::milliseconds(10));
                 auto* view = qobject_cast<PayoutsView*>(page());
                 return !model.payoutsLoading() && view && view->settingsCard() &&
                        !view->settingsCard()->chips().empty();
             });
             auto* view = qobject_cast<PayoutsView*>(page());
             return view && view->settingsCard() ? view->settingsCard()->chips() : std::vector<Chip*>{};
         }},
        {"the settings window's currency chips",
         [&] {
             settings.show();
             settle();
             return std::vector<Chip*>{settings.localChip(), settings.usdChip()};
         }},
    };
    for (const Place& place : places) {
        SCOPED_TRACE(place.name);
        std::vector<Chip*> chips = place.chips();
        ASSERT_GE(chips.size(), 2u);
        Chip* chosen = nullptr;
        Chip* other = nullptr;
        for (Chip* chip : chips) {
            const QString at = objectPath(chip);
            EXPECT_EQ(client.roleName(screen.app, at), QStringLiteral("radio button")) << chip->text().toStdString();
            EXPECT_EQ(client.hasState(screen.app, at, stateChecked), chip->selected()) << chip->text().toStdString();
            if (chip->selected()) chosen = chip;
            else if (!other && chip->isEnabled()) other = chip;
        }
        ASSERT_NE(chosen, nullptr) << "one chip is the choice";
        ASSERT_NE(other, nullptr);
        // A screen reader's action chooses another, as a click does.
        const QString text = other->text();
        const qsizetype from = events.count();
        ASSERT_TRUE(client.doAction(screen.app, objectPath(other), 0));
        settle();
        Chip* now = nullptr;
        for (Chip* chip : place.chips())
            if (chip->text() == text) now = chip;
        ASSERT_NE(now, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return now->selected(); }, 5000)) << text.toStdString();
        EXPECT_TRUE(client.hasState(screen.app, objectPath(now), stateChecked));
        // A chip made anew (the sessions page rebuilds its row) is born checked.
        if (now == other) {
            EXPECT_TRUE(events.waitFor(objectPath(now), QStringLiteral("StateChanged"), QStringLiteral("checked"), 1, from))
                << "the new choice's check is published";
        }
    }
    settings.close();
}

// "Accept offer" says which offer it accepts: its title and amount.
TEST(ShellAtspi, theDashboardsAcceptButtonsNameTheirOffer) {
    if (!inside()) return runInside();
    Screen screen;
    ASSERT_NO_FATAL_FAILURE(screen.open());
    screen.model().setSummary(seed::summary(12345, 2));
    settle();
    QStringList expected;
    for (const auto& offer : screen.model().summary()->offers)
        expected << QStringLiteral("Accept offer, ") + QString::fromStdString(offer.title) + QStringLiteral(", ") +
                        DashboardPresenter::offer(offer, screen.model().display(), {}).amount;
    QStringList names;
    for (OfferRow* row : screen.window->findChildren<OfferRow*>())
        if (row->acceptButton()) names << screen.client.name(screen.app, objectPath(row->acceptButton()));
    expected.sort();
    names.sort();
    EXPECT_EQ(names, expected);
}

// Choosing sessions changes a text that has no focus ("2 selected"): each
// change of the count shows a notification of that text, which is what a
// screen reader speaks, whatever chose them ("Select eligible" here; the keys
// in the run of Orca in tests/app/orca).
TEST(ShellAtspi, choosingSessionsAnnouncesHowManyAreChosen) {
    if (!inside()) return runInside();
    Screen screen;
    AppModel& model = screen.model();
    model.setRows(seed::rowsInEveryState(screen.rig.harness.home() / ".claude"));
    ASSERT_NO_FATAL_FAILURE(screen.open(SidebarItem::sessions));
    Client& client = screen.client;
    const QString& app = screen.app;
    BusEvents events(client.bus());
    ASSERT_NO_FATAL_FAILURE(listenTo(client, events, QStringLiteral("object:state-changed:showing")));
    auto* view = screen.window->findChild<SessionsView*>();
    ASSERT_NE(view, nullptr);
    const QString announcer = objectPath(view->announcer());
    EXPECT_EQ(client.roleName(app, announcer), QStringLiteral("notification"));

    model.setSessionSelection({});
    view->presentNow();
    struct Step {
        const char* what;
        std::function<void()> act;
    };
    const auto choose = [&](std::set<std::filesystem::path> ids) {
        model.setSessionSelection(std::move(ids));
        settle();
        view->presentNow();
        settle();
    };
    const Step steps[] = {
        {"a row", [&] { choose({model.rows()[3].id()}); }},
        {"two rows", [&] { choose({model.rows()[3].id(), model.rows()[4].id()}); }},
        {"none", [&] { choose({}); }},
        {"Select eligible",
         [&] {
             model.setSessionSelection({});
             view->presentNow();
             settle();
             view->selectEligibleButton()->click();
             view->presentNow();
             settle();
         }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const QString before = view->header()->subtitleLabel()->text();
        const qsizetype from = events.count();
        step.act();
        const QString subtitle = view->header()->subtitleLabel()->text();
        ASSERT_NE(subtitle, before) << "the count changed";
        EXPECT_TRUE(events.waitFor(announcer, QStringLiteral("StateChanged"), QStringLiteral("showing"), 1, from))
            << "announced";
        EXPECT_EQ(client.name(app, announcer), subtitle);
    }
    // Nothing changed, nothing said.
    const qsizetype from = events.count();
    view->presentNow();
    settle();
    QTest::qWait(200);
    EXPECT_FALSE(events.seen(announcer, QStringLiteral("StateChanged"), QStringLiteral("showing"), 1, from));
}

// Qt's bridge drops the expanded state's changes: a submission row that opens
// and closes publishes them itself, and the bus's states follow.
TEST(ShellAtspi, aSubmissionRowPublishesItsOpeningAndClosing) {
    if (!inside()) return runInside();
    Screen screen;
    ASSERT_NO_FATAL_FAILURE(screen.open(SidebarItem::submissions));
    BusEvents events(screen.client.bus());
    ASSERT_NO_FATAL_FAILURE(listenTo(screen.client, events, QStringLiteral("object:state-changed:expanded")));
    ASSERT_TRUE(ModelHarness::waitUntil([&] {
        settle();
        return !screen.window->findChildren<SubmissionEntry*>().isEmpty();
    }));
    const QString row = objectPath(screen.window->findChildren<SubmissionEntry*>().first()->hoverRow());
    for (const int open : {1, 0}) {
        SCOPED_TRACE(open ? "opening" : "closing");
        const qsizetype from = events.count();
        ASSERT_TRUE(screen.client.doAction(screen.app, row, 0));
        settle();
        EXPECT_TRUE(events.waitFor(row, QStringLiteral("StateChanged"), QStringLiteral("expanded"), open, from));
        EXPECT_EQ(screen.client.hasState(screen.app, row, stateExpanded), open == 1);
    }
}

TEST(ShellAtspi, theChatsPageNamesEveryControlInEveryState) {
    if (!inside()) return runInside();
    Screen screen;
    ASSERT_NO_FATAL_FAILURE(screen.open(SidebarItem::uploads));
    AppModel& model = screen.model();
    const QString path = objectPath(screen.window.get());
    const auto check = [&](const char* state) {
        settle();
        QTest::qWait(50);
        settle();
        EXPECT_EQ(unnamed(screen.client, screen.app, path), QStringList()) << state;
    };
    check("no rows");
    model.setChatRows(seed::chatRows(3));
    model.setChatFileNames({QStringLiteral("conversations.json")});
    check("rows");
    model.setChatError(QStringLiteral("This file isn't a chat export we know."));
    check("a problem shown");
    model.setChatError(std::nullopt);
    model.toggleChat(model.chatRows().front());
    model.setChatReviewed(true);
    model.setChatSending(true);
    check("sending");
    model.setChatSending(false);
    model.setChatRows({});
    model.setChatReading(true);
    model.setChatFileNames({QStringLiteral("export.zip")});
    check("reading");
}

}  // namespace
}  // namespace vt::test

#include "ShellAtspiTest.moc"
