/*
 * Checks the state an AppModel holds: what it starts with, which changes it announces, and the
 * values it derives from rows, preferences and the exchange rate. Tests that need a model build
 * their own harness, so nothing carries over between them. The usual path is to call a setter,
 * then read the getter or derived value and the signals recorded by a log or connection attached
 * beforehand. What affects the start is given through the harness's options, or written to its
 * folders and followed by a restart. The raw names of enum values and the choice of a device name
 * are checked as plain functions, without a model.
 */
#include "app/support/ModelHarness.h"
#include "app/support/ModelSeed.h"
#include "app/support/SignalLog.h"
#include "model/DeviceName.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace vt {
namespace {

using test::ModelHarness;
using test::SignalLog;
using State = SessionRow::State;
namespace seed = test::seed;

TEST(ModelStart, FreshStartHasTheDocumentedDefaults) {
    ModelHarness harness;
    const AppModel& model = harness.model();
    EXPECT_EQ(model.section(), SidebarItem::dashboard);
    EXPECT_EQ(model.enabledSources().size(), 3u);
    EXPECT_FALSE(model.showSubagents());
    EXPECT_EQ(model.currencyPreference(), CurrencyPreference::local);
    EXPECT_TRUE(model.showMenuBarIcon());
    EXPECT_FALSE(model.showBalanceInMenuBar());
    EXPECT_TRUE(model.keepRunningInMenuBar());
    EXPECT_FALSE(model.signedIn());
    EXPECT_TRUE(model.dashboardLoading());
    EXPECT_FALSE(model.demo());
    EXPECT_EQ(model.demoState(), "normal");
    EXPECT_EQ(model.chatPlatform(), "chatgpt");
    EXPECT_EQ(model.discovery().home(), harness.home());
}

// The demo variable is compared whole, with no trimming and no other words for yes. The state text
// passes through as it stands: "Loading" keeps its capital and an empty value stays empty, while
// an unset one becomes "normal".
TEST(ModelStart, DemoModeOnlyForExactlyOne) {
    struct Case {
        std::optional<std::string> demo;
        std::optional<std::string> state;
        bool isDemo;
        QString demoState;
    };
    const Case cases[] = {
        {"1", std::nullopt, true, "normal"},
        {"true", std::nullopt, false, "normal"},
        {"yes", "loading", false, "loading"},
        {" 1", std::nullopt, false, "normal"},
        {"1", "Loading", true, "Loading"},
        {"1", "", true, ""},
        {std::nullopt, "error", false, "error"},
    };
    for (const Case& c : cases) {
        ModelHarness::Options options;
        // An unset variable is left out rather than set to empty text, because the two give
        // different results for the demo state.
        if (c.demo) options.environment["VT_DEMO"] = *c.demo;
        if (c.state) options.environment["VT_DEMO_STATE"] = *c.state;
        ModelHarness harness(options);
        EXPECT_EQ(harness->demo(), c.isDemo) << c.demo.value_or("(unset)");
        // Demo mode counts as signed in although no token was written.
        EXPECT_EQ(harness->signedIn(), c.isDemo) << c.demo.value_or("(unset)");
        EXPECT_EQ(harness->demoState(), c.demoState);
    }
}

// A token made only of white space counts as none, while a line break after real text does no
// harm.
TEST(ModelStart, SignedInExactlyWhenAReadableTokenIsStored) {
    const std::pair<std::optional<std::string>, bool> cases[] = {
        {std::nullopt, false}, {"", false}, {"  \n", false}, {"abc\n", true}};
    for (const auto& [token, signedIn] : cases) {
        ModelHarness harness;
        if (token) harness.writeToken(*token);
        // The harness already holds a model when the token is written, so a restart is needed to
        // test a start that finds it.
        harness.restart();
        EXPECT_EQ(harness->signedIn(), signedIn) << token.value_or("(none)");
    }
}

TEST(ModelAnnouncements, EqualValuesAreStoredSilentlyAndRowsAlwaysAnnounce) {
    ModelHarness harness;
    AppModel& model = harness.model();
    SignalLog log;
    log.watch(&model, &AppModel::sectionChanged, "section")
        .watch(&model, &AppModel::rowsChanged, "rows")
        .watch(&model, &AppModel::summaryChanged, "summary")
        .watch(&model, &AppModel::payoutsChanged, "payouts")
        .watch(&model, &AppModel::submissionsChanged, "submissions")
        .watch(&model, &AppModel::chatStatesChanged, "chatStates");
    // The dashboard is already the starting section, so of these three calls only the first move
    // to payouts is announced.
    model.setSection(SidebarItem::dashboard);
    model.setSection(SidebarItem::payouts);
    model.setSection(SidebarItem::payouts);
    // Rows are announced even when an empty list replaces an empty list, which gives the two
    // "rows" events expected below.
    model.setRows({});
    model.setRows({});
    // Setting no summary or no payouts on a fresh model is announced, whereas the empty
    // submissions list that follows is not.
    model.setSummary(std::nullopt);
    model.setPayouts(std::nullopt);
    model.setSubmissions({});
    model.setChatState("0:a", ChatSendState::sent());
    model.setChatState("0:a", ChatSendState::sent());
    EXPECT_EQ(log.events(),
              (std::vector<std::string>{"section", "rows", "rows", "summary", "payouts", "chatStates"}));
}

// An equal value leaves the stored one where it is, silently: whoever read
// the getter a moment ago (a page walking the choice) still reads it whole.
template <class T, class Probe>
void expectEqualValueKeptInPlace(AppModel& model, void (AppModel::*set)(T), const T& (AppModel::*get)() const,
                                 void (AppModel::*changed)(), const T& value, Probe address, const char* name) {
    // Puts the property's name into each failure message, as the same checks run for several
    // properties.
    SCOPED_TRACE(name);
    (model.*set)(value);
    // The address is taken from an element inside the container, because the container itself
    // could keep its place while its contents were replaced. The value must therefore not be
    // empty.
    const auto* before = address((model.*get)());
    int announced = 0;
    // Connected only after the first set, so that change is not counted.
    const auto connection = QObject::connect(&model, changed, [&] { ++announced; });
    (model.*set)(T(value));
    // The callback refers to a local counter and the model lives on after this function, so the
    // connection must end here.
    QObject::disconnect(connection);
    EXPECT_EQ(address((model.*get)()), before) << "the stored value was replaced";
    EXPECT_EQ((model.*get)(), value);
    EXPECT_EQ(announced, 0);
}

TEST(ModelAnnouncements, AnEqualValueLeavesTheStoredOneInPlace) {
    ModelHarness harness;
    AppModel& model = harness.model();
    // Reads the first element without a check, so each set or map passed in needs at least one
    // entry.
    const auto firstNode = [](const auto& set) { return &*set.begin(); };
    const auto firstItem = [](const auto& list) { return list.data(); };
    expectEqualValueKeptInPlace(model, &AppModel::setSessionSelection, &AppModel::sessionSelection,
                                &AppModel::sessionSelectionChanged,
                                std::set<std::filesystem::path>{"/home/ann/a.jsonl", "/home/ann/b.jsonl"}, firstNode,
                                "sessionSelection");
    expectEqualValueKeptInPlace(model, &AppModel::setChatSelection, &AppModel::chatSelection,
                                &AppModel::chatSelectionChanged, std::set<std::string>{"0:a", "0:b"}, firstNode,
                                "chatSelection");
    expectEqualValueKeptInPlace(model, &AppModel::setAccepting, &AppModel::accepting, &AppModel::acceptingChanged,
                                std::set<std::string>{"t1"}, firstNode, "accepting");
    expectEqualValueKeptInPlace(model, &AppModel::setChatStates, &AppModel::chatStates,
                                &AppModel::chatStatesChanged,
                                std::map<std::string, ChatSendState>{{"0:a", ChatSendState::sent()}}, firstNode,
                                "chatStates");
    expectEqualValueKeptInPlace(model, &AppModel::setChatFileNames, &AppModel::chatFileNames,
                                &AppModel::chatFileNamesChanged, std::vector<QString>{"a.zip", "b.json"}, firstItem,
                                "chatFileNames");
    expectEqualValueKeptInPlace(model, &AppModel::setEnabledSources, &AppModel::enabledSources,
                                &AppModel::enabledSourcesChanged, std::set<SessionSource>{SessionSource::cursor},
                                firstNode, "enabledSources");
}

TEST(ModelDerived, RowChangesAnnounceDerivedValuesAndOneRowUpdatesInPlace) {
    ModelHarness harness;
    AppModel& model = harness.model();
    model.setRows(seed::rowsInEveryState());
    // Attached after the rows are seeded, so the signals from filling the list stay out of the
    // counts.
    SignalLog log;
    log.watch(&model, &AppModel::rowsChanged, "rows")
        .watch(&model, &AppModel::visibleRowsChanged, "visibleRows")
        .watch(&model, &AppModel::readyChanged, "ready");
    QList<int> updated;
    QObject::connect(&model, &AppModel::rowUpdated, &model, [&](int index) { updated << index; });

    // A copy, so the model's own row stays as it was until it is handed back through setRow.
    SessionRow row = model.rows()[2];
    row.state = State::ready();
    model.setRow(2, row);
    model.setRow(99, row);  // out of range: ignored
    model.setRow(-1, row);
    EXPECT_EQ(updated, QList<int>{2});
    // Changing one row sends its index through rowUpdated and leaves out the signal for the whole
    // list. The derived values are still announced once each, and the two calls outside the range
    // add nothing.
    EXPECT_EQ(log.count("rows"), 0);
    EXPECT_EQ(log.count("visibleRows"), 1);
    EXPECT_EQ(log.count("ready"), 1);
    EXPECT_EQ(model.rows()[2].state, State::ready());
    EXPECT_EQ(model.rowIndex(row.id()), 2);
    EXPECT_EQ(model.rowIndex("/nowhere"), -1);

    log.clear();
    // Turning the switch on announces the derived values once; the repeated call is silent.
    model.setShowSubagents(true);
    model.setShowSubagents(true);
    EXPECT_EQ(log.count("visibleRows"), 1);
    EXPECT_EQ(log.count("ready"), 1);
}

TEST(ModelDerived, ReadySummaryCountsVisibleSendableEligibleRows) {
    ModelHarness harness;
    AppModel& model = harness.model();
    // With no rows the summary equals a default one.
    EXPECT_EQ(model.ready(), ReadySummary{});

    model.setRows(seed::rowsInEveryState());
    // ready 400-1200, grown 500-1500 and failed 1000-3000; uploading and flagged are not counted.
    EXPECT_EQ(model.ready(), (ReadySummary{3, 1900, 5700}));

    std::vector<SessionRow> checking;
    // Each row is copied with its state kept and only its estimate set to pending. States that
    // counted a moment ago now add nothing, so a row needs a finished, eligible estimate as well
    // as a sendable state.
    for (SessionRow row : seed::rowsInEveryState()) {
        row.estimate = ValueEstimate::pending();
        checking.push_back(row);
    }
    model.setRows(checking);
    EXPECT_EQ(model.ready(), ReadySummary{});
}

TEST(ModelDerived, SubagentsByContentAreHiddenOnceReadUnlessShown) {
    ModelHarness harness;
    AppModel& model = harness.model();
    // Nothing in this path marks a subagent; the identity set on the next line does. It stands for
    // a file whose content has been read.
    SessionRow byContent = seed::row("/a/projects/-x-shop/sub.jsonl", State::ready(), seed::eligibleEstimate(100, 200));
    byContent.identity = seed::identity(true);
    // Has no identity yet, so it can't be recognised as a subagent and stays visible.
    SessionRow unread = seed::row("/a/projects/-x-shop/unread.jsonl", State::reading());
    SessionRow byPath = seed::row("/a/projects/-x-shop/subagents/p.jsonl", State::ready(), seed::eligibleEstimate(1, 2));
    // Marked through the session itself, so this row is hidden without its content having been
    // read.
    byPath.session.isSubagentByPath = true;
    SessionRow codex = seed::row("/c/x.jsonl", State::ready(), seed::eligibleEstimate(10, 20), SessionSource::codex);
    model.setRows({byContent, unread, byPath, codex});

    const auto ids = [](const std::vector<SessionRow>& rows) {
        std::vector<std::string> names;
        for (const auto& row : rows) names.push_back(row.id().filename().string());
        return names;
    };
    // The subagent found by content and the one known by path are both left out, and the other two
    // keep their order.
    EXPECT_EQ(ids(model.visibleRows()), (std::vector<std::string>{"unread.jsonl", "x.jsonl"}));
    // The unread row is visible but still being read, so only the codex row counts, with its 10 to
    // 20.
    EXPECT_EQ(model.ready(), (ReadySummary{1, 10, 20}));
    // Counts follow the visible rows: the one Claude Code session left is the unread one, and the
    // count rises to three once subagents are shown.
    EXPECT_EQ(model.sessionCount(SessionSource::claudeCode), 1);
    EXPECT_EQ(model.sessionCount(SessionSource::codex), 1);
    EXPECT_EQ(model.sessionCount(SessionSource::cursor), 0);

    model.setShowSubagents(true);
    EXPECT_EQ(model.visibleRows().size(), 4u);
    // The unread row is the fourth visible one but still not ready. The other three add up to 100
    // + 1 + 10 = 111 and 200 + 2 + 20 = 222.
    EXPECT_EQ(model.ready(), (ReadySummary{3, 111, 222}));
    EXPECT_EQ(model.sessionCount(SessionSource::claudeCode), 3);
}

TEST(ModelDerived, DisplayFollowsPreferenceAndRate) {
    ModelHarness harness;
    AppModel& model = harness.model();
    SignalLog log;
    log.watch(&model, &AppModel::displayChanged, "display");
    const DisplayCurrency euro{"EUR", 0.9, "de_DE"};

    // The preference starts as local, but without a rate amounts are shown in dollars.
    EXPECT_TRUE(model.display().isUSD());
    model.setLocalCurrency(euro);
    EXPECT_EQ(model.display(), euro);
    model.setCurrencyPreference(CurrencyPreference::usd);
    EXPECT_TRUE(model.display().isUSD());
    model.setCurrencyPreference(CurrencyPreference::usd);
    model.setLocalCurrency(euro);
    // One announcement for the rate arriving and one for the move to dollars. The last two calls
    // repeat values already held and add none.
    EXPECT_EQ(log.count("display"), 2);
}

TEST(ModelValueTypes, RawValuesRoundTripAndUnknownTextGivesNone) {
    // Goes through the whole list of items, so one added there without a matching raw name is
    // caught.
    for (SidebarItem item : allSidebarItems) EXPECT_EQ(sidebarItemFromRaw(rawValue(item)), item);
    EXPECT_EQ(rawValue(SidebarItem::submissions), "submissions");
    // Raw names are matched with their exact case; unknown text gives no value rather than a
    // default.
    EXPECT_EQ(sidebarItemFromRaw("Dashboard"), std::nullopt);
    EXPECT_EQ(currencyPreferenceFromRaw("usd"), CurrencyPreference::usd);
    EXPECT_EQ(currencyPreferenceFromRaw("local"), CurrencyPreference::local);
    EXPECT_EQ(currencyPreferenceFromRaw("USD"), std::nullopt);
}

}  // namespace
}  // namespace vt

namespace vt {
namespace {

TEST(DeviceNameChoice, PrettyNameThenHostNameThenComputer) {
    struct Case {
        // No value stands for machine information that is not there at all, as opposed to text
        // without a usable name.
        std::optional<std::string> machineInfo;
        std::optional<std::string> hostName;
        std::string expected;
    };
    // The pretty name wins when it has visible text. Surrounding quotes and the backslash before a
    // space are removed, a commented line is ignored, and the last of two assignments counts. A
    // blank pretty name falls through to the host name, which loses its line break, and an empty
    // or absent host name ends in "computer".
    const Case cases[] = {
        {"PRETTY_HOSTNAME=\"Ann's Laptop\"\nCHASSIS=laptop\n", "ann-x1", "Ann's Laptop"},
        {"PRETTY_HOSTNAME='Work \"Box\"'\n", "box", "Work \"Box\""},
        {"PRETTY_HOSTNAME=Studio\\ PC\n", "studio", "Studio PC"},
        {"CHASSIS=desktop\n", "ann-desktop", "ann-desktop"},
        {"PRETTY_HOSTNAME=\"  \"\n", "ann-desktop", "ann-desktop"},
        {"# PRETTY_HOSTNAME=Old\n", "host", "host"},
        {"PRETTY_HOSTNAME=First\nPRETTY_HOSTNAME=Second\n", "host", "Second"},
        {std::nullopt, "ann-desktop\n", "ann-desktop"},
        {std::nullopt, "", "computer"},
        {std::nullopt, std::nullopt, "computer"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DeviceName::choose(c.machineInfo, c.hostName), c.expected) << c.machineInfo.value_or("(none)");
    }
}

}  // namespace
}  // namespace vt
