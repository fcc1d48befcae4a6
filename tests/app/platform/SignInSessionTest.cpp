/*
 * Starts sign-in attempts against a fake desktop and checks how they end: by their own callback,
 * by cancelling, by the give-up timer, by a browser that cannot be opened, or by the session being
 * destroyed. A small coroutine awaits authenticate and stores the result in an optional, so an
 * empty optional means the attempt still waits. The desktop is one instance for the whole process,
 * set before an attempt starts and cleared afterwards. An end normally arrives through the event
 * loop, so the tests turn it before they read a result.
 */
#include "platform/DesktopIntegration.h"
#include "platform/SignInSession.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <QCoroTask>

#include <gtest/gtest.h>

namespace vt {
namespace {

// Records the addresses the session asks the browser to open.
class RecordingDesktop final : public DesktopIntegration {
public:
    bool openWebLink(const QString& url) override {
        opened.push_back(url);
        return accept;
    }
    // Keeps the failure callback instead of calling it, so that a test can report the failure
    // later, at a moment of its choosing. It is stored even when the link is refused at once,
    // which keeps failures in step with opened.
    bool openWebLinkOrReport(const QString& url, std::function<void()> failed) override {
        failures.push_back(std::move(failed));
        return openWebLink(url);
    }
    void showInFolder(const std::vector<std::filesystem::path>&) override {}
    void chooseFiles(QWidget*, const QString&, const QStringList&,
                     std::function<void(std::vector<std::filesystem::path>)>) override {}
    void copyText(const QString&) override {}
    std::vector<QString> opened;
    std::vector<std::function<void()>> failures;  // one per address, as the desktop would report
    bool accept = true;
};

bool spinUntil(const std::function<bool()>& done) {
    QDeadlineTimer limit(10'000);
    while (!done()) {
        if (limit.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

class SignInSessionTest : public ::testing::Test {
protected:
    void SetUp() override { DesktopIntegration::setInstance(&desktop); }
    void TearDown() override { DesktopIntegration::setInstance(nullptr); }

    // Starts an attempt; the result lands in `result` when it ends.
    void begin(SignInSession& session, std::string state = "s-1") {
        // The lambda captures nothing because the coroutine outlives it: a capture would be gone
        // once begin returns, whereas parameters live in the coroutine's frame. The state is taken
        // by value for the same reason; the session and the result are references and must outlive
        // the attempt.
        auto attempt = [](SignInSession& s, std::string st,
                          std::optional<SignInSession::Result>& out) -> QCoro::Task<> {
            out = co_await s.authenticate("https://api.vellumtide.test/extension/connect?state=" +
                                              QString::fromStdString(st),
                                          st);
        };
        result.reset();
        // The task starts running at once, so when begin returns the page has been requested and
        // the session is waiting, unless the attempt has already ended.
        task = std::make_unique<QCoro::Task<>>(attempt(session, std::move(state), result));
    }

    RecordingDesktop desktop;
    // Outlives the session, which is local to each test body, so an end delivered by the session's
    // destructor still has a place to be written.
    std::optional<SignInSession::Result> result;
    std::unique_ptr<QCoro::Task<>> task;
};

// The browser is started off the GUI thread, so that the desktop finding
// nothing to open the sign-in page with is known only later: the attempt
// that still waits ends as one that could not open; an earlier attempt's
// failure leaves the one that replaced it waiting.
TEST(SignInSessionOpening, ABrowserThatCouldNotBeOpenedEndsItsOwnAttempt) {
    struct Case {
        const char* name;
        std::size_t failing;  // the attempt whose opening fails: 0 the first, 1 the one that replaced it
        std::optional<SignInSession::Outcome> outcome;  // of the second attempt; nothing: still waiting
    };
    const Case cases[] = {
        {"the attempt replaced since", 0, std::nullopt},
        {"the attempt that replaced another", 1, SignInSession::Outcome::couldNotOpen},
    };
    auto attempt = [](SignInSession& s, std::string state,
                      std::optional<SignInSession::Result>& out) -> QCoro::Task<> {
        out = co_await s.authenticate("https://api.vellumtide.test/extension/connect", state);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingDesktop desktop;
        DesktopIntegration::setInstance(&desktop);
        SignInSession session(std::chrono::minutes(5));
        std::optional<SignInSession::Result> first;
        std::optional<SignInSession::Result> second;
        auto firstTask = attempt(session, "old", first);
        auto secondTask = attempt(session, "new", second);
        ASSERT_TRUE(spinUntil([&] { return first.has_value(); }));
        // Both attempts asked for their page, so failures[0] belongs to the first and failures[1]
        // to its replacement; the count is asserted before the table's index is used.
        ASSERT_EQ(desktop.failures.size(), 2u);
        // Queues the report on the application object, so it arrives from the event loop after
        // both attempts have started, as a browser start on another thread would report.
        QMetaObject::invokeMethod(QCoreApplication::instance(), desktop.failures[c.failing], Qt::QueuedConnection);
        if (c.outcome) {
            ASSERT_TRUE(spinUntil([&] { return second.has_value(); }));
            EXPECT_EQ(second->outcome, *c.outcome);
            EXPECT_FALSE(session.waiting());
        } else {
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            EXPECT_FALSE(second.has_value());
            EXPECT_TRUE(session.waiting());
            // The results are declared after the session and so are destroyed before it. An
            // attempt still waiting would be ended by the session's destructor and could write to
            // a variable that is gone.
            session.cancel();
            ASSERT_TRUE(spinUntil([&] { return second.has_value(); }));
        }
        DesktopIntegration::setInstance(nullptr);
    }
}

TEST_F(SignInSessionTest, OnlyTheWaitingAttemptsOwnCallbackCompletesIt) {
    struct Case {
        const char* name;
        QString address;
        std::optional<SignInSession::Outcome> outcome;  // nothing: still waiting
    };
    const Case cases[] = {
        {"matching state", "vellumtide://auth/callback?code=c1&state=s-1", SignInSession::Outcome::callback},
        {"denied, matching state", "vellumtide://auth/callback?error=access_denied&state=s-1",
         SignInSession::Outcome::callback},
        // Anything that is not this attempt's own callback leaves it waiting.
        {"state of another attempt", "vellumtide://auth/callback?code=c1&state=s-0", std::nullopt},
        {"no state", "vellumtide://auth/callback?code=c1", std::nullopt},
        {"state as a prefix", "vellumtide://auth/callback?code=c1&state=s-1x", std::nullopt},
        {"another scheme", "https://evil.test/callback?code=c1&state=s-1", std::nullopt},
        {"not an address", "   ", std::nullopt},
    };
    for (const auto& c : cases) {
        SignInSession session;
        begin(session);
        ASSERT_TRUE(session.waiting()) << c.name;
        session.deliver(c.address);
        QCoreApplication::processEvents();
        if (!c.outcome) {
            EXPECT_FALSE(result.has_value()) << c.name;
            EXPECT_TRUE(session.waiting()) << c.name;
            session.cancel();
            ASSERT_TRUE(spinUntil([&] { return result.has_value(); })) << c.name;
            EXPECT_EQ(result->outcome, SignInSession::Outcome::cancelled) << c.name;
            continue;
        }
        ASSERT_TRUE(spinUntil([&] { return result.has_value(); })) << c.name;
        EXPECT_EQ(result->outcome, *c.outcome) << c.name;
        // A denial counts as a callback too: the outcome says only that an address with the
        // attempt's own state came back. The address is passed on unchanged, so
        // error=access_denied is left for the reader of the result.
        if (*c.outcome == SignInSession::Outcome::callback) {
            EXPECT_EQ(result->callback, c.address) << c.name;
        } else {
            EXPECT_TRUE(result->callback.isEmpty()) << c.name;
        }
        EXPECT_FALSE(session.waiting()) << c.name;
    }
}

// The two addresses carry a wrong and an empty state. If either ended the attempt, the real
// callback after them would find nobody waiting; finished is counted to show that the attempt ends
// once, and for the real one.
TEST_F(SignInSessionTest, AForgedCallbackNeitherEndsTheAttemptNorHidesTheRealOne) {
    SignInSession session;
    begin(session);
    int endings = 0;
    QObject::connect(&session, &SignInSession::finished, [&] { ++endings; });
    session.deliver("vellumtide://auth/callback?error=access_denied&state=forged");
    session.deliver("vellumtide://auth/callback?code=evil&state=");
    QCoreApplication::processEvents();
    EXPECT_TRUE(session.waiting());
    EXPECT_EQ(endings, 0);

    const QString real = "vellumtide://auth/callback?code=c1&state=s-1";
    session.deliver(real);
    ASSERT_TRUE(spinUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result->outcome, SignInSession::Outcome::callback);
    EXPECT_EQ(result->callback, real);
    EXPECT_EQ(endings, 1);
}

TEST_F(SignInSessionTest, OpensTheAuthorizePageOnce) {
    SignInSession session;
    begin(session);
    ASSERT_EQ(desktop.opened.size(), 1u);
    EXPECT_EQ(desktop.opened[0], "https://api.vellumtide.test/extension/connect?state=s-1");
    session.cancel();
}

TEST_F(SignInSessionTest, EndingsWithoutACallback) {
    {
        SignInSession session;
        begin(session);
        session.cancel();
        ASSERT_TRUE(spinUntil([&] { return result.has_value(); }));
        EXPECT_EQ(result->outcome, SignInSession::Outcome::cancelled);
    }
    {
        // The give-up timer, shortened.
        SignInSession session(std::chrono::milliseconds(1));
        begin(session);
        ASSERT_TRUE(spinUntil([&] { return result.has_value(); }));
        EXPECT_EQ(result->outcome, SignInSession::Outcome::timedOut);
        // A callback after the give-up finds nobody waiting.
        session.deliver("vellumtide://auth/callback?code=c1&state=s-1");
        EXPECT_FALSE(session.waiting());
    }
    {
        desktop.accept = false;
        SignInSession session;
        begin(session);
        ASSERT_TRUE(spinUntil([&] { return result.has_value(); }));
        EXPECT_EQ(result->outcome, SignInSession::Outcome::couldNotOpen);
        EXPECT_FALSE(session.waiting());
        desktop.accept = true;
    }
}

TEST_F(SignInSessionTest, EveryAttemptEndsEvenWhenTheSessionGoesFirst) {
    {
        // Destroyed while the attempt waits: it ends as cancelled.
        SignInSession session;
        begin(session);
        ASSERT_TRUE(session.waiting());
    }
    // The loop is not turned here: the session's destructor has to finish the attempt itself,
    // since no later event could reach it.
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->outcome, SignInSession::Outcome::cancelled);
    {
        // Ended, then destroyed before the event loop turned: the end arrives.
        SignInSession session;
        begin(session);
        session.deliver("vellumtide://auth/callback?code=c1&state=s-1");
        // deliver does not resume the waiting coroutine directly; the end is pending until the
        // event loop turns. The destructor then has to hand over this pending callback and not
        // replace it with cancelled.
        EXPECT_FALSE(result.has_value());
    }
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->outcome, SignInSession::Outcome::callback);
}

TEST_F(SignInSessionTest, AnEndBeforeTheAttemptSuspendsIsKept) {
    // A listener that cancels as soon as the attempt starts waiting.
    SignInSession session;
    // The signal is emitted inside authenticate, before the coroutine has suspended, so cancel
    // runs when there is nobody to resume yet. The end has to be stored and found when the attempt
    // comes to wait; if it were lost, the wait below would not be met.
    QObject::connect(&session, &SignInSession::waitingChanged, &session, [&session](bool waiting) {
        if (waiting) session.cancel();
    });
    begin(session);
    ASSERT_TRUE(spinUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result->outcome, SignInSession::Outcome::cancelled);
    EXPECT_FALSE(session.waiting());
}

TEST(SignInSessionOrder, ANewAttemptCancelsTheOldOneAndTakesOnlyItsOwnState) {
    RecordingDesktop desktop;
    DesktopIntegration::setInstance(&desktop);
    auto attempt = [](SignInSession& s, std::string state,
                      std::optional<SignInSession::Result>& out) -> QCoro::Task<> {
        out = co_await s.authenticate("https://api.vellumtide.test/extension/connect", state);
    };
    SignInSession session;
    std::optional<SignInSession::Result> first;
    std::optional<SignInSession::Result> second;
    auto firstTask = attempt(session, "old", first);
    auto secondTask = attempt(session, "new", second);
    ASSERT_TRUE(spinUntil([&] { return first.has_value(); }));
    // A session holds one attempt at a time: starting the second ended the first as cancelled, and
    // from then on the callback has to carry state=new.
    EXPECT_EQ(first->outcome, SignInSession::Outcome::cancelled);
    session.deliver("vellumtide://auth/callback?code=c&state=new");
    ASSERT_TRUE(spinUntil([&] { return second.has_value(); }));
    EXPECT_EQ(second->outcome, SignInSession::Outcome::callback);
    DesktopIntegration::setInstance(nullptr);
}

}  // namespace
}  // namespace vt
