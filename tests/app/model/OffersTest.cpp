/*
 * Checks accepting an offer and loading further pages of submissions by running the app model's
 * coroutines against a fake service. Replies are queued where the canned ones won't do; the task
 * is then run to its end, and the model's state, its toast and the recorded requests are compared
 * with what is expected. Where a task is first kept in a variable, the test looks at or changes
 * the model between the start of the request and its reply, so the order of those lines matters.
 * The paging tests start from a seeded first page that costs no request.
 */
#include "app/support/ModelHarness.h"
#include "app/support/ModelSeed.h"

#include "model/ModelTexts.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace vt {
namespace {

using test::FakeReply;
using test::ModelHarness;

ModelHarness::Options signedInService() {
    ModelHarness::Options options;
    options.service = true;
    options.signedIn = true;
    return options;
}

// Matches the path without its query and with escapes decoded: an offer id of "t/1" is counted
// under ".../offers/t/1/accept", although the request target carries "t%2F1".
size_t count(ModelHarness& harness, const std::string& method, const std::string& path) {
    size_t found = 0;
    for (const auto& request : harness.service().requests()) {
        if (request.method == method && request.path == path) ++found;
    }
    return found;
}

// Builds a reply holding exactly one submission. The id is pasted in unescaped, so it must not
// contain quotes or backslashes. For example, page(2, true, "later-2") reports page 2 with more to
// come.
std::string page(int number, bool hasMore, const std::string& id) {
    return R"({"submissions": [{"id": ")" + id + R"(", "source": "codex", "title": "Later work", "status": "priced",
              "created_at": "2026-11-01T00:00:00Z"}], "page": )" +
           std::to_string(number) + R"(, "has_more": )" + (hasMore ? "true" : "false") + "}";
}

// ---- accepting ----------------------------------------------------------------

TEST(OfferAcceptTest, AcceptedOfferShowsItsAmountAfterTheDashboardReload) {
    struct Case {
        const char* name;
        std::optional<int64_t> payout;
        int64_t offered;
        int64_t shown;
    };
    // A payout amount wins over the offered one (500 is shown, not 450); without a payout the
    // offered 180 is shown.
    for (const auto& c : {Case{"with a payout amount", 500, 450, 500}, Case{"offered amount only", std::nullopt, 180, 180}}) {
        SCOPED_TRACE(c.name);
        ModelHarness harness(signedInService());
        AppModel& model = harness.model();
        Summary::Offer offer = test::seed::offer("t/1", c.offered);
        offer.payout_cents = c.payout;
        // Notes at every summary change whether the offer is still marked as being accepted. One
        // entry of true means a single reload that arrived before the mark was cleared.
        std::vector<bool> acceptingWhenReloaded;
        QObject::connect(&model, &AppModel::summaryChanged,
                         [&] { acceptingWhenReloaded.push_back(model.accepting().contains("t/1")); });

        // The task is kept unfinished here so the mark can be seen before the reply has been
        // handled.
        auto accepting = model.accept(offer);
        EXPECT_TRUE(model.accepting().contains("t/1"));
        ModelHarness::run(std::move(accepting));

        EXPECT_EQ(count(harness, "POST", "/api/extension/offers/t/1/accept"), 1u);
        EXPECT_EQ(harness.service().requests().front().target, "/api/extension/offers/t%2F1/accept")
            << "the id stays one path segment";
        EXPECT_EQ(count(harness, "GET", "/api/extension/summary"), 1u);
        EXPECT_EQ(acceptingWhenReloaded, std::vector<bool>{true});
        EXPECT_TRUE(model.accepting().empty());
        ASSERT_TRUE(model.toast());
        EXPECT_EQ(model.toast()->message, QStringLiteral("Offer accepted. ") +
                                              QString::fromStdString(model.display().format(c.shown)) +
                                              QStringLiteral(" added to your balance."));
        EXPECT_EQ(model.toast()->symbol, QString::fromLatin1(ModelTexts::successSymbol));
    }
}

TEST(OfferAcceptTest, AFailedAcceptanceReportsAndReloadsNothing) {
    struct Case {
        const char* name;
        FakeReply reply;
        QString toast;
    };
    // A refusal puts the service's own sentence after the fixed opening. A 200 reply that lacks
    // the accepted key counts as a failure too and gets the general sentence.
    const std::vector<Case> cases = {
        {"refused", FakeReply::json(400, R"({"error": "This offer has expired."})"),
         QStringLiteral("Couldn't accept the offer. This offer has expired.")},
        {"reply without accepted", FakeReply::ok(R"({"ok": true})"),
         QStringLiteral("Couldn't accept the offer. Something went wrong. Try again in a moment.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ModelHarness harness(signedInService());
        AppModel& model = harness.model();
        harness.service().queueReply("POST", "/api/extension/offers/t_9/accept", c.reply);

        ModelHarness::run(model.accept(test::seed::offer("t_9", 300)));

        // The one request is the POST itself, so no dashboard reload followed.
        EXPECT_EQ(harness.service().requestCount(), 1u);
        EXPECT_TRUE(model.accepting().empty());
        ASSERT_TRUE(model.toast());
        EXPECT_EQ(model.toast()->message, c.toast);
        EXPECT_EQ(model.toast()->symbol, QString::fromLatin1(ModelTexts::errorSymbol));
    }
}

// ---- further pages ------------------------------------------------------------

struct PagingHarness {
    // Must stay declared before the reference below, which is initialised from it.
    ModelHarness harness{signedInService()};
    AppModel& model = harness.model();

    // Sets the state directly instead of loading it, so request counts in the tests start from
    // zero.
    void firstPageLoaded(bool hasMore = true) {
        model.setSubmissions(test::seed::submissions(3));
        model.setSubmissionsPage(1);
        model.setSubmissionsHasMore(hasMore);
    }
    // The number is the page the reply claims to be, which need not be the page the model asked
    // for.
    void next(int number, bool hasMore, const std::string& id) {
        harness.service().queueReply("GET", "/api/desktop/submissions", FakeReply::ok(page(number, hasMore, id)));
    }
    std::vector<std::string> ids() const {
        std::vector<std::string> seen;
        for (const auto& submission : model.submissions()) seen.push_back(submission.id);
        return seen;
    }
};

TEST(SubmissionPagingTest, PagesAppendUntilTheLastOne) {
    PagingHarness h;
    h.firstPageLoaded();
    h.next(2, true, "later-2");
    h.next(5, false, "later-5");

    ModelHarness::run(h.model.loadMoreSubmissions());
    EXPECT_EQ(h.harness.service().lastRequest().query, "page=2");
    EXPECT_EQ(h.model.submissionsPage(), 2);

    // The service's own page number counts, also when it skips ahead.
    ModelHarness::run(h.model.loadMoreSubmissions());
    EXPECT_EQ(h.harness.service().lastRequest().query, "page=3");
    EXPECT_EQ(h.model.submissionsPage(), 5);
    EXPECT_FALSE(h.model.submissionsHasMore());
    EXPECT_EQ(h.ids(), (std::vector<std::string>{"submission-1", "submission-2", "submission-3", "later-2", "later-5"}));

    ModelHarness::run(h.model.loadMoreSubmissions());
    EXPECT_EQ(h.harness.service().requestCount(), 2u) << "nothing follows the last page";
    EXPECT_FALSE(h.model.loadingMoreSubmissions());
}

TEST(SubmissionPagingTest, NothingIsAskedBeforeTheFirstPageOrWhileAPageLoads) {
    PagingHarness h;
    ModelHarness::run(h.model.loadMoreSubmissions());
    EXPECT_EQ(h.harness.service().requestCount(), 0u);

    h.firstPageLoaded();
    // Left waiting for its reply, so the next call finds a load in progress and has to end without
    // a request of its own.
    auto first = h.model.loadMoreSubmissions();
    EXPECT_TRUE(h.model.loadingMoreSubmissions());
    ModelHarness::run(h.model.loadMoreSubmissions());
    ModelHarness::run(std::move(first));
    EXPECT_EQ(h.harness.service().requestCount(), 1u);
    EXPECT_EQ(h.model.submissions().size(), 5u);  // three seeded, two from the canned page
}

TEST(SubmissionPagingTest, AFailedPageLeavesTheListAndSaysSo) {
    PagingHarness h;
    h.firstPageLoaded();
    h.harness.service().queueReply("GET", "/api/desktop/submissions",
                                   FakeReply::json(502, R"({"error": "The service is restarting."})"));

    ModelHarness::run(h.model.loadMoreSubmissions());

    EXPECT_EQ(h.model.submissions().size(), 3u);
    EXPECT_EQ(h.model.submissionsPage(), 1);
    EXPECT_TRUE(h.model.submissionsHasMore());
    EXPECT_FALSE(h.model.loadingMoreSubmissions());
    ASSERT_TRUE(h.model.toast());
    EXPECT_EQ(h.model.toast()->message, QStringLiteral("Couldn't load more submissions. The service is restarting."));
}

TEST(SubmissionPagingTest, APageThatArrivesAfterSignOutIsDropped) {
    PagingHarness h;
    h.firstPageLoaded();
    // The request is under way when the account signs out and the list is emptied. Its reply must
    // then neither add rows nor move the page number on from 1.
    auto loading = h.model.loadMoreSubmissions();
    h.model.setSignedIn(false);
    h.model.setSubmissions({});
    ModelHarness::run(std::move(loading));

    EXPECT_TRUE(h.model.submissions().empty());
    EXPECT_EQ(h.model.submissionsPage(), 1);
    EXPECT_FALSE(h.model.loadingMoreSubmissions());
}

TEST(SubmissionPagingTest, TheLargestPageNumberEndsTheList) {
    PagingHarness h;
    h.firstPageLoaded();
    // Asking for the page after this one would overflow the 64-bit number, so the model has to end
    // the list without a request.
    h.model.setSubmissionsPage(std::numeric_limits<int64_t>::max());

    ModelHarness::run(h.model.loadMoreSubmissions());

    EXPECT_EQ(h.harness.service().requestCount(), 0u);
    EXPECT_FALSE(h.model.submissionsHasMore());
}

}  // namespace
}  // namespace vt
