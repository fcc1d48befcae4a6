// Screenshots of the three earnings pages in every demo scenario, light and
// dark, in US dollars and in a converted currency; each shot also checks what
// the page must show in that scenario.
#include "app/model/DrivenTask.h"
#include "app/screens/ScreenShots.h"
#include "app/support/ModelHarness.h"

#include "earnings/DashboardView.h"
#include "earnings/PayoutsView.h"
#include "earnings/SubmissionsView.h"
#include "model/DateText.h"
#include "theme/Badge.h"
#include "theme/BrandLabel.h"
#include "theme/EmptyState.h"

#include <QFileInfo>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace vt {
namespace {

using test::ModelHarness;

// The fixed rate keeps the converted screenshots the same from run to run.
const DisplayCurrency euro{"EUR", 0.92, "de_DE"};

// Demo mode's clock-driven pauses end at once in a test.
std::unique_ptr<ModelHarness> demoModel(const std::string& state, bool converted) {
    ModelHarness::Options options;
    options.demo = true;
    options.demoState = state;
    auto harness = std::make_unique<ModelHarness>(options);
    // The currency is set before either load runs and before a page is built, so neither meets a
    // switch from dollars halfway through.
    if (converted) harness->model().setLocalCurrency(euro);
    // EXPECT is used because ASSERT can't appear in a function that returns a value. The error
    // scenario expects true here as well, so true says that the task ended, not that data arrived.
    EXPECT_TRUE(test::finishDriven(*harness, harness->model().loadDashboard()));
    EXPECT_TRUE(test::finishDriven(*harness, harness->model().loadPayouts()));
    return harness;
}

Instant fixedNow() {
    // The parsed time is dereferenced unchecked, so the literal has to stay a complete, valid
    // timestamp. Pinning it keeps relative times in the shots from drifting.
    return *DateText::parseInternet("2026-12-16T12:00:00Z");
}

// Gathers labels first and badges second, so the order isn't the one on screen. isVisibleTo asks
// whether a widget would show if the page did, which also works for a page that was never shown
// itself.
QStringList texts(const QWidget& page) {
    QStringList out;
    for (const auto* label : page.findChildren<BrandLabel*>()) {
        if (label->isVisibleTo(&page)) out << label->text();
    }
    for (const auto* badge : page.findChildren<Badge*>()) {
        if (badge->isVisibleTo(&page)) out << badge->text();
    }
    return out;
}

// Looks for a case-sensitive substring inside one label or badge, so a sentence split over two
// widgets isn't found.
bool shows(const QWidget& page, const QString& text) {
    for (const QString& shown : texts(page)) {
        if (shown.contains(text)) return true;
    }
    return false;
}

// A null text means the page is rendered without a text check, as in the loading row.
struct Scenario {
    const char* state;
    bool converted;
    const char* dashboardText;
    const char* submissionsText;
    const char* payoutsText;
};

// "normal" appears twice, so a row is identified by state and currency together. The last payouts
// text stops at "(about", before the converted figure, so it doesn't depend on the rate.
const Scenario scenarios[] = {
    {"loading", false, nullptr, nullptr, nullptr},
    {"error", false, "Your dashboard couldn't load", "Your submissions couldn't load", "Your payouts couldn't load"},
    {"empty", false, "Send your first session", "Nothing sent yet", "No payouts yet"},
    {"normal", false, "Offers waiting", "Offer ready", "Payout history"},
    {"normal", true, "Amounts are shown in EUR", "Offer ready", "You can redeem once your balance reaches this amount (about"},
};

class EarningsScreens : public ::testing::TestWithParam<Scenario> {};

TEST_P(EarningsScreens, RenderInBothAppearances) {
    const Scenario& s = GetParam();
    auto harness = demoModel(s.state, s.converted);
    AppModel& model = harness->model();
    const std::string suffix = std::string(s.state) + (s.converted ? "-eur" : "");
    struct Page {
        std::string name;
        QSize size;
        const char* expected;
        // A factory rather than a widget, because the text check deletes its own instance before
        // the page is rendered.
        std::function<QWidget*()> make;
    };
    const Page pages[] = {
        {"earnings-dashboard-" + suffix, {980, 1180}, s.dashboardText,
         [&] {
             auto* view = new DashboardView(model);
             view->setNow(fixedNow);
             view->presentNow();
             return view;
         }},
        {"earnings-submissions-" + suffix, {980, 900}, s.submissionsText,
         [&] {
             auto* view = new SubmissionsView(model);
             view->setNow(fixedNow);
             view->presentNow();
             return view;
         }},
        {"earnings-payouts-" + suffix, {980, 1500}, s.payoutsText,
         [&] {
             auto* view = new PayoutsView(model);
             view->presentNow();
             return view;
         }},
    };
    QStringList names;
    for (const auto& page : pages) {
        SCOPED_TRACE(page.name);
        if (page.expected) {
            // The probe is owned here and destroyed at the end of this block. On a mismatch the
            // message lists the texts the page did show.
            std::unique_ptr<QWidget> probe(page.make());
            EXPECT_TRUE(shows(*probe, QString::fromUtf8(page.expected)))
                << texts(*probe).join(QStringLiteral(" | ")).toStdString();
        }
        test::renderBoth(QString::fromStdString(page.name), page.size, page.make);
        // These endings have to match the file names renderBoth writes for the two appearances.
        for (const char* tail : {"-light.png", "-dark.png"}) {
            const QFileInfo file(test::screensDir() + "/" + QString::fromStdString(page.name) + tail);
            EXPECT_TRUE(file.exists() && file.size() > 0) << file.filePath().toStdString();
        }
        names << QString::fromStdString(page.name);
    }
    test::contactSheet(names, QString::fromStdString("earnings-sheet-" + suffix));
}

INSTANTIATE_TEST_SUITE_P(DemoScenarios, EarningsScreens, ::testing::ValuesIn(scenarios),
                         [](const ::testing::TestParamInfo<Scenario>& param) {
                             // GoogleTest wants unique names without hyphens, so the two "normal"
                             // rows become "normal" and "normalConverted" instead of reusing the
                             // "-eur" suffix.
                             return std::string(param.param.state) + (param.param.converted ? "Converted" : "");
                         });

// An open row with its details, a chosen chip and a search with no match.
TEST(EarningsScreenStates, SubmissionsRowsAndFilters) {
    auto harness = demoModel("normal", true);
    AppModel& model = harness->model();
    // front() needs at least one row, so the normal demo state must hold a submission.
    const std::string first = model.submissions().front().id;
    test::renderBoth(QStringLiteral("earnings-submissions-open-row"), {980, 700}, [&] {
        auto* view = new SubmissionsView(model);
        view->setNow(fixedNow);
        view->toggle(first);
        view->presentNow();
        return view;
    });
    test::renderBoth(QStringLiteral("earnings-submissions-no-match"), {980, 500}, [&] {
        auto* view = new SubmissionsView(model);
        // Group and search are both set, and the text expected below is the one about the search:
        // it takes precedence over the empty group.
        view->setGroup(SubmissionGroup::paid);
        view->setSearch(QStringLiteral("zebra"));
        view->presentNow();
        // The check sits inside the factory, so it runs whenever renderBoth builds the page.
        EXPECT_TRUE(shows(*view, QStringLiteral("No submission matches “zebra”.")));
        return view;
    });
    test::contactSheet({QStringLiteral("earnings-submissions-open-row"), QStringLiteral("earnings-submissions-no-match")},
                       QStringLiteral("earnings-sheet-submission-states"));
}

}  // namespace
}  // namespace vt
