// The settings window: screenshots (light and dark, in <build>/screens) and
// its rules: the tray options dimmed with their values kept while the icon is
// off, sources that stay off across a restart, folder lines, the sign-out
// confirmation (Cancel keeps the user signed in; demo mode sends nothing) and
// the note that shows when the desktop has no tray.
#include "ShellTestSupport.h"

#include "app/screens/ScreenShots.h"
#include "app/support/ModelSeed.h"
#include "app/support/ReplyGate.h"
#include "shell/SettingsCard.h"
#include "shell/SettingsStrings.h"
#include "shell/SettingsToggle.h"
#include "shell/SettingsWindow.h"
#include "theme/Brand.h"
#include "theme/BrandButton.h"
#include "theme/Chip.h"
#include "theme/ReadingOrder.h"
#include "theme/SwitchToggle.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

namespace vt::test {
namespace {

// The settings window is opened on a test model, worked through its switches, chips and buttons,
// and judged by what then stands in the model, the widgets, the stored settings and the requests
// the fake service received. open() builds and shows the window and brings it up to date; after a
// change, tests call presentNow() again before reading what the window shows. A model with no
// local currency may start loading a rate on opening, so tests about other things usually set one
// first. The harness owns the model and has to outlive windows built on it.
const DisplayCurrency eur{"EUR", 0.92, "de_DE"};
const QSize reviewSize{SettingsWindow::contentWidth, 1240};

// The window takes a function to ask about the tray, not a fixed answer. The flag is captured by
// value, so the function stays valid after this call returns.
std::function<bool()> trayIs(bool available) {
    return [available] { return available; };
}

// Matches the button by its exact text. Null means either that no confirmation is open or that it
// has no such button, so callers check the result before clicking.
QPushButton* confirmationButton(SettingsWindow& window, const QString& text) {
    QMessageBox* box = window.signOutConfirmation();
    if (!box) return nullptr;
    for (auto* button : box->buttons())
        if (button->text() == text) return qobject_cast<QPushButton*>(button);
    return nullptr;
}

// Looks at every request recorded since the last clearRequests(), and matches on part of the path,
// so the rest of the address does not matter.
bool revoked(FakeService& service) {
    for (const auto& request : service.requests())
        if (request.path.find("revoke") != std::string::npos) return true;
    return false;
}

// GoogleTest builds a new fixture for each test, so the desktop and command records start empty.
// Within one test they add up across windows.
class SettingsWindowTest : public ::testing::Test {
protected:
    // The harness comes from the test, which can thus choose its options, restart it, or open a
    // second window on the same model.
    std::unique_ptr<SettingsWindow> open(ModelHarness& on, bool tray = true) {
        auto window = std::make_unique<SettingsWindow>(on.model(), commands, trayIs(tray));
        window->resize(reviewSize);
        window->show();
        QApplication::processEvents();
        window->presentNow();
        return window;
    }
    RecordingDesktop desktop;
    CountingCommands commands;
};

TEST_F(SettingsWindowTest, Screenshots) {
    ModelHarness harness;
    AppModel& model = harness.model();
    model.setLocalCurrency(eur);
    model.setSignedIn(true);
    model.setAccountEmail(QStringLiteral("ann@example.com"));
    // Reads the model when it is called, so the same builder serves both pictures: the changes
    // made between the two renderBoth calls show in the second.
    const auto make = [&] { return new SettingsWindow(model, commands, trayIs(true)); };
    renderBoth(QStringLiteral("settings-signed-in"), reviewSize, make);

    model.setShowMenuBarIcon(false);
    model.setCurrencyError(QStringLiteral("Couldn't update the exchange rate. Amounts use the last rate Vellumtide got."));
    model.setSignedIn(false);
    renderBoth(QStringLiteral("settings-icon-off-error-signed-out"), reviewSize, make);

    // The first opening with no rate known, while the rate is on its way.
    ModelHarness finding(ModelHarness::Options{.service = true});
    ReplyGate gate;
    // The handler waits at the gate, which keeps the rate request pending while both the light and
    // the dark picture are drawn. The check after rendering confirms that it was still loading.
    finding.service().route("GET", "/api/fx", [&gate](const RecordedRequest&, const std::vector<std::string>&) {
        gate.pass();
        return FakeReply::json(503, "{}");
    });
    renderBoth(QStringLiteral("settings-finding-no-tray"), reviewSize,
               [&] { return new SettingsWindow(finding.model(), commands, trayIs(false)); });
    EXPECT_TRUE(finding.model().loadingCurrency());
    // The handler holds a reference to the gate, which is destroyed before the harness. Opening it
    // and waiting for the load to end lets the handler finish while the gate still exists.
    gate.open();
    ASSERT_TRUE(ModelHarness::waitUntil([&] { return !finding.model().loadingCurrency(); }));

    ModelHarness demo(ModelHarness::Options{.demo = true});
    demo.model().setLocalCurrency(DisplayCurrency::usd());
    renderBoth(QStringLiteral("settings-demo"), reviewSize,
               [&] { return new SettingsWindow(demo.model(), commands, trayIs(true)); });
    // These names have to match the ones given to renderBoth above.
    contactSheet({QStringLiteral("settings-signed-in"), QStringLiteral("settings-icon-off-error-signed-out"),
                  QStringLiteral("settings-finding-no-tray"), QStringLiteral("settings-demo")},
                 QStringLiteral("settings-sheet"));
}

// Holds only the text a user can read to this rule; identifiers such as showMenuBarIcon keep the
// other wording. Labels are found at any depth, and card titles are added because they are read
// from the card itself.
TEST_F(SettingsWindowTest, TheIconsPlaceIsTheSystemTrayNeverTheMenuBar) {
    ModelHarness harness;
    auto window = open(harness);
    QStringList texts;
    for (const auto* label : window->findChildren<QLabel*>()) texts << label->text();
    for (const auto* card : window->findChildren<SettingsCard*>()) texts << card->title();
    for (const QString& text : texts) EXPECT_FALSE(text.contains("menu bar", Qt::CaseInsensitive)) << text.toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("System tray")));
    EXPECT_EQ(window->showIconToggle()->title(), QStringLiteral("Show Vellumtide in the system tray"));
    EXPECT_EQ(window->keepRunningToggle()->title(),
              QStringLiteral("Keep running in the system tray when the window is closed"));
    EXPECT_TRUE(texts.contains(
        QStringLiteral("Closing the window leaves Vellumtide in the system tray. Quit from its menu or with Ctrl+Q.")));
}

TEST_F(SettingsWindowTest, TrayOptionsAreDimmedWhileTheIconIsOffAndKeepTheirValues) {
    ModelHarness harness;
    harness.model().setLocalCurrency(eur);
    // Switched on beforehand, and keep-running is asserted on below, so an "on" switch in the
    // dimmed rows shows a kept value and not a default.
    harness.model().setShowBalanceInMenuBar(true);
    auto window = open(harness);
    ASSERT_TRUE(harness.model().keepRunningInMenuBar());

    window->showIconToggle()->toggle()->click();  // the user turns the icon off
    EXPECT_FALSE(harness.model().showMenuBarIcon());
    window->presentNow();
    // The row fades to 0.7 as a whole; its switch does not fade once more.
    const QImage shown = window->grab().toImage();
    for (auto* dependent : {window->showBalanceToggle(), window->keepRunningToggle()}) {
        const QColor track = shown.pixelColor(dependent->toggle()->mapTo(window.get(), QPoint(6, 10)));
        const QColor ink = Brand::ink.color(), card = Brand::card.color();
        // One fade at 0.7, rounded. An ink channel of 20 over a card channel of 240 gives 14 + 72
        // + 0.5, cut to 86. Fading the switch a second time would give about 132, far outside the
        // tolerance of 3.
        const auto expected = [](int over, int under) { return static_cast<int>(0.7 * over + 0.3 * under + 0.5); };
        EXPECT_NEAR(track.red(), expected(ink.red(), card.red()), 3) << track.name().toStdString();
        EXPECT_NEAR(track.green(), expected(ink.green(), card.green()), 3);
        EXPECT_NEAR(track.blue(), expected(ink.blue(), card.blue()), 3);
    }
    for (auto* dependent : {window->showBalanceToggle(), window->keepRunningToggle()}) {
        EXPECT_FALSE(dependent->isEnabled()) << dependent->title().toStdString();
        EXPECT_DOUBLE_EQ(dependent->opacity(), 0.7);
        EXPECT_TRUE(dependent->isOn());
        // QAbstractButton::click() does nothing on a disabled button; the two model checks after
        // the loop confirm that both values survived it.
        dependent->toggle()->click();  // ignored while disabled
    }
    EXPECT_TRUE(harness.model().showBalanceInMenuBar());
    EXPECT_TRUE(harness.model().keepRunningInMenuBar());

    window->showIconToggle()->toggle()->click();
    window->presentNow();
    for (auto* dependent : {window->showBalanceToggle(), window->keepRunningToggle()}) {
        EXPECT_TRUE(dependent->isEnabled());
        EXPECT_DOUBLE_EQ(dependent->opacity(), 1.0);
        EXPECT_TRUE(dependent->isOn());
    }
    // Every switch wrote its setting.
    const std::string settings = harness.settingsText();
    // Reads the stored text, not the model, so it shows that the icon's setting reached storage
    // with its latest value.
    EXPECT_NE(settings.find("\"showMenuBarIcon\": true"), std::string::npos) << settings;
}

// Tab walks the window top to bottom and stops at every switch, the
// unavailable ones aside.
TEST_F(SettingsWindowTest, TabGoesTopToBottomThroughEverySwitch) {
    ModelHarness harness;
    harness.model().setLocalCurrency(eur);
    harness.model().setShowMenuBarIcon(false);
    auto window = open(harness);
    window->presentNow();
    QApplication::processEvents();
    const QList<QWidget*> stops = ReadingOrder::tabStops(window.get());
    ASSERT_FALSE(stops.isEmpty());
    for (qsizetype i = 1; i < stops.size(); ++i) {
        const QPoint before = stops[i - 1]->mapTo(window.get(), QPoint(0, 0));
        const QPoint now = stops[i]->mapTo(window.get(), QPoint(0, 0));
        // Stops less than the earlier one's height apart count as one row and must run left to
        // right. After a stop at y 100 with height 32, one at y 110 has to lie further right,
        // while one at y 140 starts a new row. A larger jump upwards fails.
        const bool sameRow = std::abs(now.y() - before.y()) < stops[i - 1]->height();
        EXPECT_TRUE(sameRow ? now.x() > before.x() : now.y() > before.y()) << "stop " << i;
    }
    // The balance and keep-running switches are left out because the icon is off, which disables
    // them.
    std::vector<QWidget*> switches{window->showIconToggle()->toggle(), window->subagentsToggle()->toggle()};
    for (SessionSource source : allSessionSources) switches.push_back(window->sourceToggle(source)->toggle());
    for (QWidget* w : switches) EXPECT_TRUE(stops.contains(w));
    EXPECT_FALSE(stops.contains(window->showBalanceToggle()->toggle())) << "unavailable while the icon is off";
}

TEST_F(SettingsWindowTest, AllSourcesOffSurviveARestart) {
    ModelHarness harness;
    harness.model().setLocalCurrency(eur);
    {
        // The inner scope destroys this window before the restart, so no window is attached to the
        // model while the harness restarts.
        auto window = open(harness);
        for (SessionSource source : allSessionSources) {
            EXPECT_TRUE(window->sourceToggle(source)->isOn());
            window->sourceToggle(source)->toggle()->click();
        }
        // An empty set is a choice of its own and must be stored as one; read back as "nothing
        // chosen yet", it would turn the sources on again.
        EXPECT_TRUE(harness.model().enabledSources().empty());
        // Turning one off started a scan.
        EXPECT_TRUE(harness.model().scanning() || harness.model().lastScan().has_value());
        ModelHarness::waitUntil([&] { return !harness.model().scanning(); });
    }
    harness.restart();
    EXPECT_TRUE(harness.model().enabledSources().empty());
    harness.model().setLocalCurrency(eur);
    auto window = open(harness);
    for (SessionSource source : allSessionSources) EXPECT_FALSE(window->sourceToggle(source)->isOn());
}

// CODEX_HOME points outside the home folder, so its line stays whole, with "sessions" added. The
// other two lie under home and start with "~"; Cursor has two folders, joined by a comma.
TEST_F(SettingsWindowTest, FolderLinesShortenHomeOnly) {
    ModelHarness harness(ModelHarness::Options{.environment = {{"CODEX_HOME", "/srv/agents/codex"}}});
    harness.model().setLocalCurrency(eur);
    auto window = open(harness);
    EXPECT_EQ(window->folderLine(SessionSource::codex), QStringLiteral("/srv/agents/codex/sessions"));
    EXPECT_EQ(window->folderLine(SessionSource::claudeCode), QStringLiteral("~/.claude/projects"));
    EXPECT_EQ(window->folderLine(SessionSource::cursor), QStringLiteral("~/.cursor/projects, ~/.cursor/subagents"));
}

TEST_F(SettingsWindowTest, FirstOpeningLoadsTheRateAndSaysSo) {
    // The rate request is held until the window has been looked at while it
    // waits, then fails.
    ModelHarness harness(ModelHarness::Options{.service = true});
    ReplyGate gate;
    harness.service().route("GET", "/api/fx", [&gate](const RecordedRequest&, const std::vector<std::string>&) {
        gate.pass();
        return FakeReply::json(503, "{}");
    });
    // open() returns while the request is still held at the gate, so the waiting texts below can
    // be read without racing the answer.
    auto window = open(harness);
    EXPECT_EQ(window->statusText(), SettingsStrings::findingCurrency);
    EXPECT_FALSE(window->updateRateButton()->isEnabled());
    EXPECT_EQ(window->updateRateButton()->text(), SettingsStrings::updating);
    EXPECT_EQ(window->localChip()->text(), SettingsStrings::myCurrency);
    gate.open();
    ASSERT_TRUE(ModelHarness::waitUntil([&] { return !harness.model().loadingCurrency(); }));
    // The model has finished loading, but the window is read only after it has been brought up to
    // date. The failed request leaves dollars in use and the button enabled for another try.
    window->presentNow();
    EXPECT_EQ(window->statusText(), QStringLiteral("Couldn't get today's exchange rate, so amounts show in US dollars."));
    EXPECT_TRUE(window->updateRateButton()->isEnabled());

    // Reopening with a currency known fetches nothing.
    harness.model().setCurrencyError(std::nullopt);
    harness.model().setLocalCurrency(eur);
    auto again = open(harness);
    EXPECT_FALSE(harness.model().loadingCurrency());
    EXPECT_EQ(again->localChip()->text(), QStringLiteral("My currency (EUR)"));
    EXPECT_TRUE(again->localChip()->selected());
    again->usdChip()->click();
    EXPECT_EQ(harness.model().currencyPreference(), CurrencyPreference::usd);
    again->presentNow();
    EXPECT_TRUE(again->usdChip()->selected());
    EXPECT_TRUE(again->statusText().isEmpty());
}

TEST_F(SettingsWindowTest, NoTrayIsSaid) {
    ModelHarness harness;
    harness.model().setLocalCurrency(eur);
    // The window is a temporary, destroyed at the end of the statement, so the two openings do not
    // overlap.
    EXPECT_TRUE(open(harness, false)->trayNoteShown());
    EXPECT_FALSE(open(harness, true)->trayNoteShown());
}

TEST_F(SettingsWindowTest, CancelKeepsTheUserSignedIn) {
    ModelHarness harness(ModelHarness::Options{.service = true, .signedIn = true});
    harness.model().setLocalCurrency(eur);
    auto window = open(harness);
    ASSERT_TRUE(harness.model().signedIn());
    // The click returns with the confirmation still open, which is what lets the test find and
    // press a button in it on the next lines.
    window->accountButton()->click();
    QPushButton* cancel = confirmationButton(*window, SettingsStrings::cancel);
    ASSERT_NE(cancel, nullptr);
    cancel->click();
    // Gives a sign-out started by mistake time to show itself. The checks then cover the three
    // places it would leave a mark: the model, the stored token and the service's requests.
    ModelHarness::settle();
    QApplication::processEvents();
    EXPECT_TRUE(harness.model().signedIn());
    EXPECT_TRUE(harness.storedToken().has_value());
    EXPECT_FALSE(revoked(harness.service()));
    // "Sign out" opens the dialog again.
    window->presentNow();
    window->accountButton()->click();
    EXPECT_NE(confirmationButton(*window, SettingsStrings::signOut), nullptr);
}

TEST_F(SettingsWindowTest, EscapeAndCtrlWCloseTheWindow) {
    ModelHarness harness;
    auto window = open(harness);
    const struct {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } cases[] = {{"Escape", Qt::Key_Escape, Qt::NoModifier}, {"Ctrl+W", Qt::Key_W, Qt::ControlModifier}};
    for (const auto& c : cases) {
        // Twice each: a window opened again closes again.
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(c.name);
            window->show();
            window->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
            // Sent to the QWindow, the key takes Qt's normal path through shortcuts and focus.
            // That path needs an active window, hence the wait before it.
            QTest::keyClick(window->windowHandle(), c.key, c.modifiers);
            QApplication::processEvents();
            EXPECT_FALSE(window->isVisible());
        }
    }
}

TEST_F(SettingsWindowTest, ConfirmedSignOut) {
    struct Case {
        const char* name;
        bool demo;
        bool revokes;
    };
    for (const Case c : {Case{"signed in for real", false, true}, Case{"demo sends nothing", true, false}}) {
        // The demo case does not ask for a signed-in harness; demo mode is expected to be signed
        // in by itself, which the assertion below checks.
        ModelHarness harness(ModelHarness::Options{.service = true, .signedIn = !c.demo, .demo = c.demo});
        harness.model().setLocalCurrency(eur);
        auto window = open(harness);
        ASSERT_TRUE(harness.model().signedIn()) << c.name;
        // Cleared after opening, so that only requests caused by the sign-out are counted.
        harness.service().clearRequests();
        window->accountButton()->click();
        QPushButton* signOut = confirmationButton(*window, SettingsStrings::signOut);
        ASSERT_NE(signOut, nullptr) << c.name;
        signOut->click();
        ASSERT_TRUE(ModelHarness::waitUntil([&] { return !harness.model().signedIn(); })) << c.name;
        ModelHarness::settle();
        // The model can be signed out before the revoke request has arrived, so the real case
        // waits for it. The demo case has nothing to wait for and relies on the settle above
        // before expecting no requests whatsoever.
        if (c.revokes) {
            ASSERT_TRUE(ModelHarness::waitUntil([&] { return revoked(harness.service()); })) << c.name;
        }
        EXPECT_EQ(revoked(harness.service()), c.revokes) << c.name;
        if (c.demo) {
            EXPECT_EQ(harness.service().requestCount(), 0u) << c.name;
        }
        // The card turns to its signed-out form; "Sign in" leads to the main window.
        window->presentNow();
        EXPECT_EQ(window->accountButton()->text(), SettingsStrings::signIn) << c.name;
        window->accountButton()->click();
        EXPECT_GE(commands.mainWindow, 1) << c.name;
        // The counter belongs to the fixture and is shared by both cases; left as it is, the
        // second would pass on the first one's count.
        commands.mainWindow = 0;
    }
}

TEST_F(SettingsWindowTest, ManageLinkOpensTheSettingsPage) {
    ModelHarness harness;
    harness.model().setLocalCurrency(eur);
    harness.model().setSignedIn(true);
    auto window = open(harness);
    auto* link = window->findChild<QAbstractButton*>(QStringLiteral("manageLink"));
    ASSERT_NE(link, nullptr);
    link->click();
    // Asserted, not expected, because front() on an empty list is undefined. The address is built
    // from the harness's own service origin, so the link has to follow the configured service.
    ASSERT_EQ(desktop.opened.size(), 1u);
    EXPECT_EQ(desktop.opened.front(), QString::fromStdString(harness.setup().serviceOrigin) + "/settings");
}

}  // namespace
}  // namespace vt::test
