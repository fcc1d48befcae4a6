/*
 * Checks how the model tells the user about outcomes: how long a toast stays up, and where an
 * error ends up. The toast tests run on the harness's own clock, so a wait ends only when the test
 * advances time and the model has then handled it. The error tests share one table of exceptions
 * and expected results, which is run once through handle, writing to a target property, and once
 * through report, raising a toast. An update-required or signed-out error bypasses both and
 * changes model state instead.
 */
#include "app/support/ModelHarness.h"
#include "app/support/SignalLog.h"
#include "model/Background.h"
#include "service/APIError.h"

#include <QUnhandledException>

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

namespace vt {
namespace {

using namespace std::chrono_literals;
using test::ModelHarness;

const QString errorSymbol = "exclamationmark.triangle.fill";
const QString genericSentence = "Something went wrong. Try again in a moment.";

// Waits until every toast timer has finished its wait except `stillWaiting`,
// then lets the finished ones act.
void letTimersAct(ModelHarness& harness, int stillWaiting) {
    ASSERT_TRUE(ModelHarness::waitUntil([&] { return harness.clock().waiting() == stillWaiting; }));
    // A timer that has left the clock may still hold its pool thread, so the thread count has to
    // fall as well before its effect can be expected. Both counts must equal stillWaiting, not
    // zero, because the remaining timer keeps its thread while it sleeps.
    ASSERT_TRUE(ModelHarness::waitUntil(
        [&] { return background::sleepers().activeThreadCount() == stillWaiting; }));
    ModelHarness::settle();
}

TEST(Toasts, ShownForFourSecondsOnTheModelsClock) {
    ModelHarness harness;
    harness->show("Saved.", "checkmark.circle.fill");
    ASSERT_TRUE(harness->toast());
    EXPECT_EQ(harness->toast()->message, "Saved.");
    EXPECT_EQ(harness->toast()->symbol, "checkmark.circle.fill");
    ASSERT_TRUE(harness.advanceWhenWaiting(4s));
    EXPECT_TRUE(ModelHarness::waitUntil([&] { return !harness->toast(); }));
    EXPECT_EQ(harness.clock().sleeps(), std::vector<Clock::Duration>{4s});
}

TEST(Toasts, AnIdenticalToastShownLaterIsNotClearedByTheFirstTimer) {
    ModelHarness harness;
    harness->show("Offer accepted.", "checkmark.circle.fill");
    ASSERT_TRUE(harness.advanceWhenWaiting(1s));
    // Taken before the second show replaces the toast. Text and symbol are identical, so the id is
    // the only thing that tells the two apart.
    const QUuid firstId = harness->toast()->id;
    harness->show("Offer accepted.", "checkmark.circle.fill");
    EXPECT_NE(harness->toast()->id, firstId);

    // Four seconds after the first: its timer finds a different toast.
    ASSERT_TRUE(harness.advanceWhenWaiting(3s, 2));
    // The clock now stands at 4s. The first toast, shown at 0s, is due; the second, shown at 1s,
    // is due at 5s, so one timer must still wait.
    letTimersAct(harness, 1);
    ASSERT_TRUE(harness->toast());
    EXPECT_EQ(harness->toast()->message, "Offer accepted.");

    // Four seconds after the second.
    harness.clock().advance(1s);
    EXPECT_TRUE(ModelHarness::waitUntil([&] { return !harness->toast(); }));
}

TEST(Toasts, ATimerEndedByTheModelGoingAwayTouchesNothing) {
    auto harness = std::make_unique<ModelHarness>();
    (*harness)->show("Copied.", "doc.on.doc.fill");
    ASSERT_TRUE(ModelHarness::waitUntil([&] { return harness->clock().waiting() == 1; }));
    harness.reset();  // ends the model while its toast timer waits
    // Gives a leftover callback the chance to run against the destroyed model. Nothing is asserted
    // afterwards: the test passes by getting through this without a crash.
    ModelHarness::settle();
    SUCCEED();
}

// One error with its expected outcome. The handle test reads target and the report test reads
// toast; both read updateText and signedOut. A target of "before" means handle left the property
// alone, and an empty toast means report showed none.
struct RouteCase {
    const char* name;
    std::exception_ptr error;
    std::optional<QString> target;      // the target's text afterwards (it starts as "before")
    std::optional<QString> updateText;  // updateRequired afterwards
    bool signedOut;
    std::optional<QString> toast;  // report("Couldn't redeem")
};

std::vector<RouteCase> routeCases() {
    const auto wrap = [](std::exception_ptr inner) {
        return std::make_exception_ptr(QUnhandledException(inner));
    };
    // A toast text is the title given to report, then ". ", then the error's sentence. The
    // runtime_error's own text, "disk on fire", must not surface, so the generic sentence stands
    // in for it. The wrapped rows expect the same routing as a bare APIError.
    return {
        {"updateRequired", std::make_exception_ptr(APIError::updateRequired("Update to keep sending.")), "before",
         "Update to keep sending.", false, std::nullopt},
        {"signedOut", std::make_exception_ptr(APIError::signedOut()), "before", std::nullopt, true, std::nullopt},
        {"rateLimited", std::make_exception_ptr(APIError::rateLimited("Slow down for a minute.")),
         "Slow down for a minute.", std::nullopt, false, "Couldn't redeem. Slow down for a minute."},
        {"offline", std::make_exception_ptr(APIError::offline()),
         "Can't reach Vellumtide. Check your connection and try again.", std::nullopt, false,
         "Couldn't redeem. Can't reach Vellumtide. Check your connection and try again."},
        {"notAServiceError", std::make_exception_ptr(std::runtime_error("disk on fire")), genericSentence,
         std::nullopt, false, "Couldn't redeem. " + genericSentence},
        {"wrappedServiceError", wrap(std::make_exception_ptr(APIError::invalid("That name is too long."))),
         "That name is too long.", std::nullopt, false, "Couldn't redeem. That name is too long."},
        {"wrappedSignedOut", wrap(std::make_exception_ptr(APIError::signedOut())), "before", std::nullopt, true,
         std::nullopt},
    };
}

TEST(ErrorRouting, HandleWritesTheTargetOrSignsOutOrRaisesTheAlert) {
    for (const RouteCase& c : routeCases()) {
        ModelHarness::Options options;
        options.signedIn = true;
        // A fresh model for each case, since a signed-out case would otherwise leave the next one
        // without its token.
        ModelHarness harness(options);
        harness->setPayoutsError(QString("before"));
        harness->handle(c.error, &AppModel::setPayoutsError);
        EXPECT_EQ(harness->payoutsError(), c.target) << c.name;
        EXPECT_EQ(harness->updateRequired(), c.updateText) << c.name;
        EXPECT_EQ(harness->signedIn(), !c.signedOut) << c.name;
        EXPECT_EQ(harness.storedToken().has_value(), !c.signedOut) << c.name;
        EXPECT_FALSE(harness->toast()) << c.name;
    }
}

TEST(ErrorRouting, ReportShowsAnErrorToastUnlessTheErrorIsRoutedElsewhere) {
    for (const RouteCase& c : routeCases()) {
        ModelHarness::Options options;
        options.signedIn = true;
        ModelHarness harness(options);
        harness->report(c.error, "Couldn't redeem");
        if (c.toast) {
            ASSERT_TRUE(harness->toast()) << c.name;
            EXPECT_EQ(harness->toast()->message, *c.toast) << c.name;
            EXPECT_EQ(harness->toast()->symbol, errorSymbol) << c.name;
        } else {
            EXPECT_FALSE(harness->toast()) << c.name;
        }
        EXPECT_EQ(harness->updateRequired(), c.updateText) << c.name;
        EXPECT_EQ(harness->signedIn(), !c.signedOut) << c.name;
        EXPECT_EQ(harness.storedToken().has_value(), !c.signedOut) << c.name;
        // Even a sign-out caused by an error leaves the sign-in page without an error message.
        EXPECT_FALSE(harness->signInError()) << c.name;
    }
}

}  // namespace
}  // namespace vt
