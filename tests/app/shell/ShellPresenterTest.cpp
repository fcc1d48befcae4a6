/*
 * Table-driven tests of the sidebar and update notice texts, and of the stored compact flag, run
 * without building a window. Most feed rows of input to static presenter functions and compare the
 * exact result, so a row marks a boundary such as 99 against 100 or a fraction outside 0 to 1. The
 * last test instead goes through a real file in a temporary folder, with a new setting object
 * standing for each application start.
 */
#include "shell/SidebarCompactSetting.h"
#include "shell/SidebarPresenter.h"
#include "shell/SidebarStrings.h"
#include "shell/UpdatePresenter.h"

#include "support/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vt {
namespace {

// The offers are default-constructed, because only their number matters to the badge. A negative
// count must not be passed: the cast to size_t would turn -1 into an enormous size.
Summary summaryWith(int64_t balance, int64_t threshold, int offers) {
    Summary summary;
    summary.balance_cents = balance;
    summary.threshold_cents = threshold;
    summary.offers.resize(static_cast<size_t>(offers));
    return summary;
}

TEST(SidebarPresenterTest, Badges) {
    struct Case {
        SidebarItem item;
        std::optional<Summary> summary;
        int ready;
        std::optional<int> badge;
    };
    // Each page reads its own source: the dashboard counts the offers and ignores the ready
    // sessions, while sessions counts the ready ones and needs no summary. A count of zero gives
    // no badge, not a "0". The last four pages get both counts filled in to prove that they show
    // neither.
    const Case cases[] = {
        {SidebarItem::dashboard, std::nullopt, 5, std::nullopt},
        {SidebarItem::dashboard, summaryWith(0, 0, 0), 5, std::nullopt},
        {SidebarItem::dashboard, summaryWith(0, 0, 3), 0, 3},
        {SidebarItem::sessions, std::nullopt, 0, std::nullopt},
        {SidebarItem::sessions, std::nullopt, 150, 150},
        {SidebarItem::uploads, summaryWith(0, 0, 3), 150, std::nullopt},
        {SidebarItem::submissions, summaryWith(0, 0, 3), 150, std::nullopt},
        {SidebarItem::payouts, summaryWith(0, 0, 3), 150, std::nullopt},
        {SidebarItem::sources, summaryWith(0, 0, 3), 150, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SidebarPresenter::badge(c.item, c.summary, c.ready), c.badge) << rawValue(c.item);
}

TEST(SidebarPresenterTest, BadgeTexts) {
    struct Case {
        int count;
        const char* full;
        const char* compact;
    };
    // The cap begins at 100, so 99 is the largest number the compact form spells out.
    const Case cases[] = {{1, "1", "1"}, {99, "99", "99"}, {100, "100", "99+"}, {150, "150", "99+"}};
    for (const auto& c : cases) {
        EXPECT_EQ(SidebarPresenter::fullBadgeText(c.count), c.full);
        EXPECT_EQ(SidebarPresenter::compactBadgeText(c.count), c.compact);
    }
}

TEST(SidebarPresenterTest, BalanceBarAndCaption) {
    const DisplayCurrency usd = DisplayCurrency::usd();
    struct Case {
        int64_t balance;
        int64_t threshold;
        double fraction;
        QString caption;
    };
    // The first row leaves 2000 - 1250 = 750 cents to go, and 1250 / 2000 = 0.625. The fraction
    // itself is not limited to 1, and the caption changes as soon as the balance equals the
    // threshold.
    const Case cases[] = {
        {1250, 2000, 0.625, QString::fromStdString(usd.format(750)) + " more to your next payout"},
        {2000, 2000, 1.0, "Ready to pay out"},
        {2500, 2000, 1.25, "Ready to pay out"},  // the bar clamps
        {0, 0, 0.0, "Ready to pay out"},         // threshold 0 divides by 1
        {5, 0, 5.0, "Ready to pay out"},
        {1, 1, 1.0, "Ready to pay out"},
    };
    for (const auto& c : cases) {
        const Summary summary = summaryWith(c.balance, c.threshold, 0);
        EXPECT_DOUBLE_EQ(SidebarPresenter::balanceFraction(summary), c.fraction) << c.balance << "/" << c.threshold;
        EXPECT_EQ(SidebarPresenter::balanceCaption(summary, usd), c.caption) << c.balance << "/" << c.threshold;
    }
}

TEST(SidebarStringsTest, PagesInOrderWithTitlesAndSymbols) {
    // This has to stop the test on a mismatch, since the loop below indexes the pages by the
    // length of the other list.
    ASSERT_EQ(std::size(SidebarStrings::pages), allSidebarItems.size());
    for (size_t i = 0; i < allSidebarItems.size(); ++i) EXPECT_EQ(SidebarStrings::pages[i].item, allSidebarItems[i]);
    EXPECT_EQ(SidebarStrings::title(SidebarItem::uploads), "Upload chats");
    EXPECT_EQ(SidebarStrings::symbol(SidebarItem::payouts), "giftcard");
}

TEST(UpdatePresenterTest, VersionLine) {
    struct Case {
        std::optional<std::string> notes;
        const char* line;
    };
    // Missing notes and empty notes must read alike, without a dangling colon after the version.
    const Case cases[] = {
        {std::nullopt, "Version 1.4.0"},
        {std::string(), "Version 1.4.0"},
        {std::string("Faster scans"), "Version 1.4.0: Faster scans"},
    };
    for (const auto& c : cases) {
        ReleaseInfo release;
        release.version = "1.4.0";
        release.notes = c.notes;
        EXPECT_EQ(UpdatePresenter::versionLine(release), c.line);
    }
}

TEST(UpdatePresenterTest, DownloadPercentDropsTheFraction) {
    struct Case {
        double fraction;
        const char* text;
    };
    // The percentage is cut, not rounded: 0.999 gives 99, so 100% appears only once the fraction
    // reaches 1. Values outside 0 to 1 are held to the ends, and NaN, which compares false with
    // every bound, has to come out as 0.
    const Case cases[] = {
        {0.0, "Downloading… 0%"},
        {0.5, "Downloading… 50%"},
        {0.999, "Downloading… 99%"},
        {1.0, "Downloading… 100%"},
        {1.5, "Downloading… 100%"},
        {-0.2, "Downloading… 0%"},
        {std::numeric_limits<double>::quiet_NaN(), "Downloading… 0%"},
    };
    for (const auto& c : cases) EXPECT_EQ(UpdatePresenter::downloadingText(c.fraction), c.text) << c.fraction;
}

TEST(UpdatePresenterTest, CompactTexts) {
    ReleaseInfo release;
    release.version = "2.0.1";
    EXPECT_EQ(UpdatePresenter::compactHelp(release), "Update available: Vellumtide 2.0.1. Click to update now.");
    EXPECT_EQ(UpdatePresenter::accessibleName(release), "Update Vellumtide to 2.0.1");
}

TEST(SidebarCompactSettingTest, StoredValueReading) {
    struct Case {
        const char* json;
        bool compact;
    };
    // Only a JSON boolean true turns compact on. The string "true" and the number 1 do not count,
    // and a missing key, an array, broken text or empty text all read as false.
    const Case cases[] = {
        {R"({"sidebarCompact": true})", true},   {R"({"sidebarCompact": false})", false},
        {R"({"sidebarCompact": "true"})", false}, {R"({"sidebarCompact": 1})", false},
        {R"({})", false},                         {R"([true])", false},
        {"not json", false},                      {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(SidebarCompactSetting::parse(c.json), c.compact) << c.json;
}

TEST(SidebarCompactSettingTest, SurvivesARestartAndKeepsABoolean) {
    test::TempDir dir;
    const QString file = QString::fromStdString((dir.path() / "Vellumtide" / "shell.json").string());
    {
        SidebarCompactSetting setting(file);
        EXPECT_FALSE(setting.compact()) << "absent counts as false";
        int changes = 0;
        QObject::connect(&setting, &SidebarCompactSetting::compactChanged, [&] { ++changes; });
        setting.setCompact(true);
        // Setting the value it already has must not signal again, hence one change for two calls.
        setting.setCompact(true);
        EXPECT_EQ(changes, 1);
        // The value has to be on disk before the file is read back below.
        setting.flush();
    }
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // Looks at the raw text because the type matters: a stored "true" or 1 would be read back as
    // false.
    EXPECT_TRUE(written.readAll().contains("\"sidebarCompact\": true"));
    SidebarCompactSetting again(file);
    EXPECT_TRUE(again.compact());
    again.toggle();
    again.flush();
    // A third object reads the file, so the toggled value cannot come from the memory of the
    // second.
    EXPECT_FALSE(SidebarCompactSetting(file).compact());
}

}  // namespace
}  // namespace vt
