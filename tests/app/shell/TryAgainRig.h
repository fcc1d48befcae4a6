#pragma once

// A page whose load fails against the fake service, with its "Try again"
// shown: the failed block's button on the Dashboard, Submissions and
// Payouts, or the "Couldn't refresh" notice's over loaded figures on each.
// The answers after that fail anew (a new sentence each time) or work,
// at once or held at a gate.
#include "ShellTestSupport.h"

#include "app/support/ReplyGate.h"
#include "earnings/EarningsPage.h"
#include "shell/MainView.h"
#include "shell/PageArea.h"
#include "shell/RootView.h"
#include "support/FakeEndpoints.h"
#include "support/FakeReply.h"
#include "support/FakeService.h"
#include "theme/BrandButton.h"
#include "theme/ErrorNotice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

namespace vt::test {

// How the load behind a page answers: as the service does, or with an
// error; a held answer waits for the gate first.
struct LoadReplies {
    enum class Next { succeed, fail, holdThenFail, holdThenSucceed };
    std::atomic<Next> next{Next::succeed};
    std::shared_ptr<ReplyGate> gate = std::make_shared<ReplyGate>();
    // Where a held answer after the first one waits.
    std::shared_ptr<ReplyGate> later = std::make_shared<ReplyGate>();
    std::atomic<int> held{0};
    std::atomic<int> failures{0};

    // The sentence of the `n`th failure.
    static std::string sentence(int n) { return "Down for now (" + std::to_string(n) + ")."; }
};

struct TryAgainCase {
    const char* name;
    SidebarItem page;
    const char* path;      // the load that fails
    const char* body;      // its answer when it works
    bool notice;           // over loaded figures, else the failed block
    const char* button;    // the failed block's button (object name)
};

inline const TryAgainCase kTryAgainCases[] = {
    {"DashboardBlock", SidebarItem::dashboard, "/api/extension/summary", FakeEndpoints::kSummary, false, "tryAgain"},
    {"DashboardNotice", SidebarItem::dashboard, "/api/extension/summary", FakeEndpoints::kSummary, true, nullptr},
    {"SubmissionsBlock", SidebarItem::submissions, "/api/extension/summary", FakeEndpoints::kSummary, false,
     "emptyAction"},
    {"SubmissionsNotice", SidebarItem::submissions, "/api/extension/summary", FakeEndpoints::kSummary, true, nullptr},
    {"PayoutsBlock", SidebarItem::payouts, "/api/desktop/payouts", FakeEndpoints::kPayouts, false, "tryAgain"},
    {"PayoutsNotice", SidebarItem::payouts, "/api/desktop/payouts", FakeEndpoints::kPayouts, true, nullptr},
};

inline void PrintTo(const TryAgainCase& c, std::ostream* out) {
    *out << c.name;
}

// The window on a case's page, driven on the model's clock.
class TryAgainRig {
public:
    explicit TryAgainRig(const TryAgainCase& c) : c_(c) {}

    AppModel& model() { return rig->harness.model(); }
    EarningsPage* page() { return qobject_cast<EarningsPage*>(window->rootView()->mainView()->pageArea()->page()); }

    // The window on the case's page, its load failed, with the page's
    // "Try again" shown; `makeWindow` shows it (active by default).
    void open(const std::function<MainWindow*(ShellRig&)>& makeWindow = [](ShellRig& r) {
        return r.makeActiveWindow();
    }) {
        rig = std::make_unique<ShellRig>(ModelHarness::Options{.service = true, .signedIn = true});
        auto replies = replies_;
        const std::string body = c_.body;
        rig->harness.service().route("GET", c_.path, [replies, body](const RecordedRequest&, const auto&) {
            using Next = LoadReplies::Next;
            const Next next = replies->next.load();
            if (next == Next::holdThenFail || next == Next::holdThenSucceed)
                (replies->held++ == 0 ? replies->gate : replies->later)->pass();
            if (next == Next::succeed || next == Next::holdThenSucceed) return FakeReply::ok(body);
            // A new sentence each time, so that a failed block is built anew.
            const int failure = ++replies->failures;
            return FakeReply::json(503, R"({"error": ")" + LoadReplies::sentence(failure) + R"("})");
        });
        if (!c_.notice) replies_->next = LoadReplies::Next::fail;
        model().setSection(c_.page);
        window.reset(makeWindow(*rig));
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(drive([&] { return page() != nullptr && !model().payoutsLoading(); }));
        if (c_.notice) {
            // Figures first, then a reload that fails over them.
            ASSERT_TRUE(load());
            replies_->next = LoadReplies::Next::fail;
            ASSERT_TRUE(load());
        } else {
            ASSERT_TRUE(load());
        }
        ASSERT_TRUE(drive([&] {
            QWidget* button = tryAgain();
            return button && button->isVisible();
        })) << "no \"Try again\" shown";
    }

    QWidget* tryAgain() {
        if (c_.notice) return page()->notice()->isVisible() ? page()->notice()->retryButton() : nullptr;
        for (auto* button : page()->findChildren<BrandButton*>(QString::fromLatin1(c_.button)))
            if (button->isVisible() && button->text() == ErrorNotice::tryAgain) return button;
        return nullptr;
    }

    // Runs the page's own load to its end.
    bool load() {
        if (c_.page == SidebarItem::payouts) {
            ModelHarness::run(model().loadPayouts());
        } else {
            ModelHarness::run(model().loadDashboard());
        }
        return drive([&] { return settled(); });
    }
    bool settled() {
        const bool loading = c_.page == SidebarItem::payouts ? model().payoutsLoading()
                                                             : model().dashboardLoading() || model().dashboardReloading();
        return !loading && (!page() || !page()->notice()->retrying());
    }
    bool drive(const std::function<bool()>& done) {
        return ModelHarness::waitUntil([&] {
            settle();
            if (done()) return true;
            if (rig->harness.clock().waiting() > 0) rig->harness.clock().advance(std::chrono::milliseconds(10));
            return false;
        });
    }

    std::unique_ptr<ShellRig> rig;
    std::unique_ptr<MainWindow> window;
    std::shared_ptr<LoadReplies> replies_ = std::make_shared<LoadReplies>();

private:
    TryAgainCase c_;
};

}  // namespace vt::test
