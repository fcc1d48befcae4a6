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
#include "app/support/SaidLog.h"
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
#include "sessions/SessionsStrings.h"
#include "sessions/SessionsView.h"
#include "shell/SettingsWindow.h"
#include "shell/SettingsToggle.h"
#include "theme/SwitchToggle.h"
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
#include <QLineEdit>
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
        ASSERT_NO_FATAL_FAILURE(activate());
        app = client.application();
        ASSERT_FALSE(app.isEmpty()) << "the application registered with the AT-SPI registry";
    }
    // Makes the window the active one, as the window a user works in: its
    // pages speak only then.
    void activate() {
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        settle();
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
    // Shown as the tray shows it, long after the model started: its loads
    // would put the demo account's summary back meanwhile.
    ASSERT_TRUE(screen.rig.startModelAtRest());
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
    ASSERT_NO_FATAL_FAILURE(screen.activate());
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
        // The subtitle counts the choice; with none, it speaks of what could be sent.
        EXPECT_EQ(client.name(app, announcer).toStdString(),
                  (model.sessionSelection().empty() ? SessionsStrings::nothingSelected : subtitle).toStdString());
    }
    // Nothing changed, nothing said.
    const qsizetype from = events.count();
    view->presentNow();
    settle();
    QTest::qWait(200);
    EXPECT_FALSE(events.seen(announcer, QStringLiteral("StateChanged"), QStringLiteral("showing"), 1, from));
}

// Rows named "title 1" to "title <count>", ready and eligible; `cursor` of
// them (the last) found where Cursor keeps its sessions.
std::vector<SessionRow> titledRows(const std::filesystem::path& folder, int count, int cursor = 0) {
    std::vector<SessionRow> rows;
    for (int i = 1; i <= count; ++i) {
        const SessionSource source = i > count - cursor ? SessionSource::cursor : SessionSource::claudeCode;
        SessionRow row = seed::row(folder / ("s" + std::to_string(i) + ".jsonl"), SessionRow::State::ready(),
                                   seed::eligibleEstimate(100, 200), source);
        row.identity = seed::identity(false, "title " + std::to_string(i));
        rows.push_back(std::move(row));
    }
    return rows;
}

std::set<std::filesystem::path> idsOf(const std::vector<SessionRow>& rows) {
    std::set<std::filesystem::path> ids;
    for (const SessionRow& row : rows) ids.insert(row.id());
    return ids;
}

// The Sessions page, its announcer heard in the process and on the bus.
struct Speaking {
    Screen screen;
    std::unique_ptr<BusEvents> events;
    std::unique_ptr<Said> said;
    SessionsView* view = nullptr;
    QString announcer;

    void open(std::vector<SessionRow> rows) {
        screen.model().setRows(std::move(rows));
        ASSERT_NO_FATAL_FAILURE(screen.open(SidebarItem::sessions));
        events = std::make_unique<BusEvents>(screen.client.bus());
        ASSERT_NO_FATAL_FAILURE(listenTo(screen.client, *events, QStringLiteral("object:state-changed:showing")));
        ASSERT_NO_FATAL_FAILURE(screen.activate());
        view = screen.window->findChild<SessionsView*>();
        ASSERT_NE(view, nullptr);
        announcer = objectPath(view->announcer());
        said = std::make_unique<Said>(view->announcer());
    }

    void present() {
        settle();
        view->presentNow();
        settle();
    }
    // What was said since `from` (an index into said->texts), once the last
    // of it has been published on the bus after event `since`.
    QStringList saidSince(qsizetype from, qsizetype since) {
        EXPECT_TRUE(events->waitFor(announcer, QStringLiteral("StateChanged"), QStringLiteral("showing"), 1, since))
            << "published";
        if (!said->texts.isEmpty()) {
            EXPECT_EQ(screen.client.name(screen.app, announcer), said->texts.last());
        }
        return said->texts.mid(from);
    }
};

// A search only narrows what is shown: with forty rows chosen, typing a
// query key by key and rubbing it out says nothing of the choice, which has
// not changed (the subtitle counts the chosen rows shown), and interrupts
// nothing the screen reader echoes of the keys.
TEST(ShellAtspi, searchingWithAChoiceMadeSaysNothingOfTheChoice) {
    if (!inside()) return runInside();
    Speaking page;
    ASSERT_NO_FATAL_FAILURE(page.open(titledRows(page.screen.rig.harness.home() / ".claude", 40)));
    AppModel& model = page.screen.model();
    model.setSessionSelection(idsOf(model.rows()));
    page.present();
    ASSERT_EQ(page.view->header()->subtitleLabel()->text().section(QLatin1Char(' '), 0, 1),
              QStringLiteral("40 selected"));

    QLineEdit* field = page.view->searchField();
    field->setFocus(Qt::TabFocusReason);
    settle();
    ASSERT_TRUE(field->hasFocus());
    const qsizetype from = page.said->texts.size();
    const qsizetype since = page.events->count();
    QStringList shown;
    const QString query = QStringLiteral("title 12");
    const auto presentCount = [&] {
        page.present();
        shown << page.view->header()->subtitleLabel()->text().section(QLatin1Char(' '), 0, 1);
    };
    // The bridge hands each key to the screen reader's listeners before the
    // field: it is typed once the field shows it.
    const auto typed = [&](const QString& text) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return field->text() == text; }, 10000)) << field->text().toStdString();
        presentCount();
    };
    for (qsizetype i = 0; i < query.size(); ++i) {
        QTest::keyClick(field, query.at(i).toLatin1());
        ASSERT_NO_FATAL_FAILURE(typed(query.left(i + 1)));
    }
    for (qsizetype i = query.size() - 1; i >= 0; --i) {
        QTest::keyClick(field, Qt::Key_Backspace);
        ASSERT_NO_FATAL_FAILURE(typed(query.left(i)));
    }
    EXPECT_TRUE(shown.contains(QStringLiteral("11 selected")) && shown.contains(QStringLiteral("1 selected")))
        << "the subtitle counts what is shown: " << shown.join(QStringLiteral(", ")).toStdString();
    EXPECT_EQ(model.sessionSelection().size(), 40u) << "the choice stays";

    // A change of the choice after it is the first thing said.
    model.setSessionSelection({page.view->tableModel()->row(0).id()});
    page.present();
    const QString one = page.view->header()->subtitleLabel()->text();
    ASSERT_TRUE(one.startsWith(QStringLiteral("1 selected")));
    EXPECT_EQ(page.saidSince(from, since).join(QStringLiteral(" | ")).toStdString(), one.toStdString());
}

// Clearing the choice says that nothing is selected, whichever way it is
// cleared: Ctrl+click on the one chosen row, or Escape with its details open.
TEST(ShellAtspi, clearingTheChoiceSaysNothingIsSelected) {
    if (!inside()) return runInside();
    Speaking page;
    ASSERT_NO_FATAL_FAILURE(page.open(titledRows(page.screen.rig.harness.home() / ".claude", 6)));
    AppModel& model = page.screen.model();
    QTableView* table = page.view->table();
    const struct {
        const char* how;
        std::function<void()> clear;
    } ways[] = {
        {"Ctrl+click on the chosen row",
         [&] {
             const int row = page.view->tableModel()->displayRowOf(*model.sessionSelection().begin());
             ASSERT_GE(row, 0);
             const QRect cell = table->visualRect(table->model()->index(row, 0));
             QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::ControlModifier, cell.center());
         }},
        {"Escape with the details open",
         [&] {
             ASSERT_TRUE(page.view->inspectorOpen());
             table->setFocus(Qt::TabFocusReason);
             settle();
             QTest::keyClick(table, Qt::Key_Escape);
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        model.setSessionSelection({model.rows()[2].id()});
        page.present();
        const qsizetype from = page.said->texts.size();
        const qsizetype since = page.events->count();
        way.clear();
        // A key reaches the page once the bridge has offered it to the screen reader.
        EXPECT_TRUE(QTest::qWaitFor([&] { return model.sessionSelection().empty(); }, 10000));
        page.present();
        EXPECT_EQ(page.saidSince(from, since).join(QStringLiteral(" | ")).toStdString(),
                  SessionsStrings::nothingSelected.toStdString());
    }
}

// With Settings in front, the Sessions page behind it says nothing: neither
// when a source is turned off there (the rows shown change, the choice does
// not), nor when the choice changes. Back in front, it speaks again.
TEST(ShellAtspi, theSessionsPageIsSilentWhileAnotherWindowIsActive) {
    if (!inside()) return runInside();
    Speaking page;
    ASSERT_NO_FATAL_FAILURE(page.open(titledRows(page.screen.rig.harness.home() / ".claude", 8, 3)));
    AppModel& model = page.screen.model();
    model.setSessionSelection(idsOf(model.rows()));
    page.present();

    SettingsWindow settings(model, page.screen.rig.commands);
    settings.show();
    settings.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&settings));
    settle();
    const qsizetype from = page.said->texts.size();
    QWidget* cursor = settings.sourceToggle(SessionSource::cursor)->toggle();
    ASSERT_TRUE(settings.sourceToggle(SessionSource::cursor)->isOn());
    cursor->setFocus(Qt::TabFocusReason);
    settle();
    QTest::keyClick(cursor, Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.enabledSources().count(SessionSource::cursor); }, 10000))
        << "Cursor's sessions are left out";
    page.present();
    model.setSessionSelection({});
    page.present();
    ASSERT_TRUE(settings.isActiveWindow());
    EXPECT_EQ(page.said->texts.mid(from).join(QStringLiteral(" | ")).toStdString(), "")
        << "nothing is said behind Settings";

    settings.hide();
    page.screen.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.screen.window.get()));
    // The look the toggle started has ended; rows to choose from again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.scanning(); }, 10000));
    model.setRows(titledRows(page.screen.rig.harness.home() / ".claude", 8));
    page.present();
    ASSERT_GT(page.view->tableModel()->rowCount(), 0);
    EXPECT_EQ(page.said->texts.mid(from).join(QStringLiteral(" | ")).toStdString(), "")
        << "new rows are no new choice";
    const qsizetype since = page.events->count();
    model.setSessionSelection({page.view->tableModel()->row(0).id()});
    page.present();
    const QString one = page.view->header()->subtitleLabel()->text();
    ASSERT_TRUE(one.startsWith(QStringLiteral("1 selected")));
    EXPECT_EQ(page.saidSince(from, since).join(QStringLiteral(" | ")).toStdString(), one.toStdString());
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
