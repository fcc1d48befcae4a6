/*
 * Checks the settings file in both directions: how stored JSON becomes typed values when a model
 * starts, and what assignments write back and announce. The harness supplies the model and its
 * settings file; tests assign through it, then parse the file's text or restart to see what was
 * kept. Signal tests also pin down order, with the write and the scan start coming before the
 * change is announced. The last test drives a store directly, on a path that can't be written.
 */
#include "app/support/ModelHarness.h"
#include "app/support/SignalLog.h"
#include "model/SettingsStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <fstream>

namespace vt {
namespace {

using test::ModelHarness;
using Sources = std::set<SessionSource>;
const Sources allSources{SessionSource::codex, SessionSource::claudeCode, SessionSource::cursor};

// The initial values here are the defaults expected when a key is absent or unusable, so a case
// names only the fields that differ. Designated initializers must follow declaration order, so
// reordering these fields can break the table below.
struct Stored {
    Sources enabledSources = allSources;
    bool showSubagents = false;
    CurrencyPreference currency = CurrencyPreference::local;
    bool showMenuBarIcon = true;
    bool showBalanceInMenuBar = false;
    bool keepRunningInMenuBar = true;
};

struct SettingsCase {
    const char* name;
    std::optional<std::string> file;  // absent: no file at all
    Stored expected;
};

class SettingsAtStart : public ::testing::TestWithParam<SettingsCase> {};

// Starts a model on the given file and compares each setting, then checks that starting left the
// file's text as it was.
TEST_P(SettingsAtStart, ReadsTypedValuesAndFallsBack) {
    const SettingsCase& c = GetParam();
    ModelHarness::Options options;
    options.settingsJson = c.file;
    ModelHarness harness(options);
    const AppModel& model = harness.model();
    EXPECT_EQ(model.enabledSources(), c.expected.enabledSources);
    EXPECT_EQ(model.showSubagents(), c.expected.showSubagents);
    EXPECT_EQ(model.currencyPreference(), c.expected.currency);
    EXPECT_EQ(model.showMenuBarIcon(), c.expected.showMenuBarIcon);
    EXPECT_EQ(model.showBalanceInMenuBar(), c.expected.showBalanceInMenuBar);
    EXPECT_EQ(model.keepRunningInMenuBar(), c.expected.keepRunningInMenuBar);
    // Reading never writes.
    EXPECT_EQ(harness.settingsText(), c.file.value_or(""));
}

// A value of the wrong type counts as absent and gives the default: the text "false" and the
// number 0 both leave their settings true. Lists are stricter about types than about names. One
// number among the names voids the whole list, giving all three sources, while unknown names are
// dropped one by one: "codex", "copilot", "Cursor" leaves just codex, because case matters. An
// empty list is a real choice and doesn't fall back to all sources.
INSTANTIATE_TEST_SUITE_P(
    Files, SettingsAtStart,
    ::testing::Values(
        SettingsCase{"noFile", std::nullopt, {}},
        SettingsCase{"notJson", "{ not json", {}},
        SettingsCase{"notAnObject", "[true, false]", {}},
        SettingsCase{"emptyListStaysEmpty", R"({"enabledSources": []})", {.enabledSources = {}}},
        SettingsCase{"unknownNamesDropped", R"({"enabledSources": ["codex", "copilot", "Cursor"]})",
                     {.enabledSources = {SessionSource::codex}}},
        SettingsCase{"listWithANonTextIsAbsent", R"({"enabledSources": ["codex", 3]})", {}},
        SettingsCase{"listAsTextIsAbsent", R"({"enabledSources": "codex"})", {}},
        SettingsCase{"usdExactly", R"({"currencyPreference": "usd"})", {.currency = CurrencyPreference::usd}},
        SettingsCase{"usdInOtherCaseIsLocal", R"({"currencyPreference": "USD"})", {}},
        SettingsCase{"currencyNotTextIsLocal", R"({"currencyPreference": 1})", {}},
        SettingsCase{"iconAsTextIsTrue", R"({"showMenuBarIcon": "false", "keepRunningInMenuBar": 0})", {}},
        SettingsCase{"storedFalseBooleans",
                     R"({"showMenuBarIcon": false, "keepRunningInMenuBar": false})",
                     {.showMenuBarIcon = false, .keepRunningInMenuBar = false}},
        SettingsCase{"storedTrueBooleans",
                     R"({"showSubagents": true, "showBalanceInMenuBar": true})",
                     {.showSubagents = true, .showBalanceInMenuBar = true}},
        SettingsCase{"numbersAreNotBooleans", R"({"showSubagents": 1, "showBalanceInMenuBar": "true"})", {}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Text that isn't a JSON object gives an empty object here, not an error. Missing keys then read
// as false or as an empty array, so callers check the type or pass a default where that could hide
// a lost write.
QJsonObject storedObject(ModelHarness& harness) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(harness.settingsText())).object();
}

TEST(SettingsWrites, EveryAssignmentWritesTypedValuesThatSurviveARestart) {
    ModelHarness harness;
    // Each assignment here moves a setting away from its default, so a key that wasn't stored
    // would show up as the default after the restart.
    harness->setEnabledSources({});
    harness->setShowSubagents(true);
    harness->setCurrencyPreference(CurrencyPreference::usd);
    harness->setShowMenuBarIcon(false);
    harness->setShowBalanceInMenuBar(true);
    harness->setKeepRunningInMenuBar(false);

    const QJsonObject stored = storedObject(harness);
    // The type is checked first because a missing key would also convert to an empty array.
    EXPECT_TRUE(stored.value("enabledSources").isArray());
    EXPECT_TRUE(stored.value("enabledSources").toArray().isEmpty());
    EXPECT_TRUE(stored.value("showSubagents").isBool());
    EXPECT_EQ(stored.value("currencyPreference").toString(), "usd");
    // As with the list, a missing key would read as false, so isBool is what proves the write.
    EXPECT_TRUE(stored.value("showMenuBarIcon").isBool());
    EXPECT_FALSE(stored.value("showMenuBarIcon").toBool());

    harness.restart();
    EXPECT_EQ(harness->enabledSources(), Sources{});
    EXPECT_TRUE(harness->showSubagents());
    EXPECT_EQ(harness->currencyPreference(), CurrencyPreference::usd);
    EXPECT_FALSE(harness->showMenuBarIcon());
    EXPECT_TRUE(harness->showBalanceInMenuBar());
    EXPECT_FALSE(harness->keepRunningInMenuBar());
}

TEST(SettingsWrites, SourcesAreWrittenAsRawNamesAndOtherKeysAreKept) {
    ModelHarness::Options options;
    // A key that none of the settings here use; it must survive when the file is rewritten.
    options.settingsJson = R"({"windowFrame": "10 10 800 600"})";
    ModelHarness harness(options);
    harness->setEnabledSources({SessionSource::claudeCode, SessionSource::cursor});
    const QJsonObject stored = storedObject(harness);
    QStringList names;
    for (const QJsonValue& name : stored.value("enabledSources").toArray()) names << name.toString();
    // Sorting keeps the check independent of the order in which sources are stored.
    names.sort();
    EXPECT_EQ(names, (QStringList{"claude_code", "cursor"}));
    EXPECT_EQ(stored.value("windowFrame").toString(), "10 10 800 600");
}

TEST(SettingsWrites, SameValueWritesTheKeyButAnnouncesNothing) {
    ModelHarness harness;
    test::SignalLog log;
    log.watch(&harness.model(), &AppModel::showSubagentsChanged, "showSubagents")
        .watch(&harness.model(), &AppModel::visibleRowsChanged, "visibleRows")
        .watch(&harness.model(), &AppModel::enabledSourcesChanged, "enabledSources");
    // False is already the value, so no signal may follow, yet the key must still reach the file,
    // as checked at the end.
    harness->setShowSubagents(false);
    EXPECT_TRUE(log.events().empty());
    EXPECT_FALSE(harness->scanning());
    // The scan may end, and show its rows, before the call returns: its start
    // is what the call itself makes.
    log.watch(&harness.model(), &AppModel::scanningChanged, "scanning");
    // Also unchanged, but unlike the subagent switch this assignment starts a scan every time it
    // is made with the same list.
    harness->setEnabledSources(allSources);
    // Stops the test here if nothing was logged, since front() on an empty list is undefined.
    ASSERT_FALSE(log.events().empty());
    EXPECT_EQ(log.events().front(), "scanning") << "an unchanged source list still starts a scan";
    EXPECT_EQ(log.count("enabledSources"), 0);
    EXPECT_EQ(log.count("showSubagents"), 0);
    const QJsonObject stored = storedObject(harness);
    EXPECT_TRUE(stored.value("showSubagents").isBool());
    EXPECT_EQ(stored.value("enabledSources").toArray().size(), 3);
}

TEST(SettingsWrites, ChangedSourcesAreAnnouncedAfterTheWriteAndTheScanStart) {
    ModelHarness harness;
    // A scan of no files may end before the call returns, so its start is
    // recorded rather than read from `scanning` when announced.
    bool scanStarted = false;
    // The signal fires for the end of a scan as well as its start, so the flag is only ever
    // raised; the false read at the end can't clear it.
    QObject::connect(&harness.model(), &AppModel::scanningChanged, [&] { scanStarted = scanStarted || harness->scanning(); });
    std::vector<std::pair<bool, int>> seen;  // (scan started, sources in the file) when announced
    // The lambda runs directly inside the emit, so it sees the file as it stands at the moment of
    // the announcement, not after the call has returned.
    QObject::connect(&harness.model(), &AppModel::enabledSourcesChanged, [&] {
        seen.emplace_back(scanStarted, storedObject(harness).value("enabledSources").toArray().size());
    });
    harness->setEnabledSources({SessionSource::codex});
    // One entry means the change was announced exactly once, and makes reading seen[0] valid.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0].first) << "the scan for the new sources has started";
    EXPECT_EQ(seen[0].second, 1) << "the new list is written";
}

TEST(SettingsWrites, ADamagedFileIsKeptAsideBeforeTheFirstWrite) {
    // Two kinds of damage: JSON cut off in the middle, and valid JSON whose top level isn't an
    // object. Both must be set aside, not overwritten.
    for (const std::string& damaged : {std::string(R"({"showSubagents": tru)"), std::string("[1, 2]")}) {
        ModelHarness::Options options;
        options.settingsJson = damaged;
        ModelHarness harness(options);
        harness->setShowSubagents(true);
        EXPECT_TRUE(storedObject(harness).value("showSubagents").toBool()) << damaged;

        std::vector<std::filesystem::path> kept;
        // The copy is looked for beside the settings file, by prefix, because the rest of its name
        // is a time stamp.
        for (const auto& entry : std::filesystem::directory_iterator(harness.settingsFile().parent_path())) {
            if (entry.path().filename().string().starts_with("settings.json.corrupt-")) kept.push_back(entry.path());
        }
        // Exactly one copy per damaged file. The stamp in its name is 16 characters: 8 for the
        // date, T, 6 for the time, and Z.
        ASSERT_EQ(kept.size(), 1u) << damaged;
        // settings.json.corrupt-YYYYMMDDTHHMMSSZ
        EXPECT_EQ(kept[0].filename().string().size(), std::string("settings.json.corrupt-").size() + 16) << damaged;
        // The copy must hold the damaged text unchanged, so that nothing the user had is lost.
        std::ifstream in(kept[0]);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), damaged);
    }
}

TEST(SettingsWrites, ManyQuickAssignmentsEndWithTheLastValue) {
    ModelHarness harness;
    // The last round has i = 199, which is odd, so the final value assigned is false.
    for (int i = 0; i < 200; ++i) harness->setShowBalanceInMenuBar(i % 2 == 0);
    // The default of true makes a missing key fail the check instead of passing as false.
    EXPECT_FALSE(storedObject(harness).value("showBalanceInMenuBar").toBool(true));
}

TEST(SettingsWrites, AnUnwritableFolderNeverStopsTheModel) {
    ModelHarness harness;
    // A regular file takes the place of the parent folder, so neither the folder nor the settings
    // file under it can be created, whatever rights the test runs with.
    harness.dir().write("blocker", "a file where a folder should be");
    SettingsStore store(harness.dir() / "blocker/settings.json");
    store.setShowSubagents(true);
    store.flush();
    // The setter and flush must return normally, and the new value still holds in memory although
    // it couldn't be stored.
    EXPECT_TRUE(store.showSubagents());
}

}  // namespace
}  // namespace vt
