// "Try again" pressed from the keyboard is heard, through Qt's AT-SPI bridge
// as a screen reader receives it (see AtspiClient.h): "Trying…" as the retry
// starts and, when the reply fails again, the new message once it is shown,
// on every notice and failed block of the earnings pages. Both change beside
// the focus, where a screen reader says nothing of them by itself. A screen
// reader reads an announcement's text only when it gets to the event, which
// may be after a retry that failed at once has ended: "Trying…" is still
// what its announcement reads then. The button reads as busy meanwhile.
#include "AtspiClient.h"
#include "TryAgainRig.h"

#include "theme/Announcer.h"
#include "theme/EmptyState.h"
#include "theme/ErrorNotice.h"
#include "theme/BrandLabel.h"

#include <QAccessible>
#include <QDBusMessage>
#include <QTest>

#include <gtest/gtest.h>

namespace vt::test {
namespace {

using namespace atspi;

constexpr int stateBusy = 3;  // ATSPI_STATE_BUSY

// The "showing" and "busy" changes the bridge publishes, by object path, in order.
class Showings : public QObject {
    Q_OBJECT
public:
    explicit Showings(QDBusConnection& bus) {
        bus.connect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Object"), QStringLiteral("StateChanged"),
                    this, SLOT(take(QDBusMessage)));
    }
    qsizetype count() const { return shown_.size(); }
    // Where `path` was next shown after event `from`; -1 when it was not.
    qsizetype shownAt(const QString& path, qsizetype from) const {
        return shown_.indexOf(QStringLiteral("showing ") + path, from);
    }
    bool seen(const QString& path, qsizetype from) const { return shownAt(path, from) >= 0; }
    bool waitFor(const QString& path, qsizetype from) const {
        return QTest::qWaitFor([&] { return seen(path, from); }, 10000);
    }
    bool busyAfter(const QString& path, qsizetype from) const {
        return shown_.indexOf(QStringLiteral("busy ") + path, from) >= 0;
    }

private slots:
    void take(const QDBusMessage& message) {
        const QVariantList args = message.arguments();
        const QString kind = args.value(0).toString();
        if ((kind == QLatin1String("showing") || kind == QLatin1String("busy")) && args.value(1).toInt() == 1)
            shown_.append(kind + QLatin1Char(' ') + message.path());
    }

private:
    QStringList shown_;
};

class TryAgainHeard : public ::testing::TestWithParam<TryAgainCase> {
protected:
    // The case's page over the bus, its "Try again" focused from the keyboard.
    void open() {
        ASSERT_NO_FATAL_FAILURE(switchOn(client));
        ASSERT_TRUE(client.registerEvent(QStringLiteral("object:state-changed:showing")));
        ASSERT_TRUE(client.registerEvent(QStringLiteral("object:state-changed:busy")));
        showings = std::make_unique<Showings>(client.bus());
        ASSERT_NO_FATAL_FAILURE(page.open());
        app = client.application();
        ASSERT_FALSE(app.isEmpty()) << "the application registered with the AT-SPI registry";
        // The bridge learns of the events asked for a moment later.
        QWidget probe(page.window.get());
        probe.resize(4, 4);
        const QString at = pathOf(QAccessible::queryAccessibleInterface(&probe));
        bool heard = false;
        for (int attempt = 0; attempt < 100 && !heard; ++attempt) {
            const qsizetype from = showings->count();
            probe.show();
            heard = QTest::qWaitFor([&] { return showings->seen(at, from); }, 100);
            probe.hide();
        }
        ASSERT_TRUE(heard) << "the bridge sends the events asked for";
        page.window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(page.window.get()));
        QWidget* shown = page.tryAgain();
        ASSERT_NE(shown, nullptr);
        shown->setFocus(Qt::TabFocusReason);
        settle();
        auto* announcer = page.page()->findChild<Announcer*>(QStringLiteral("announcer"), Qt::FindDirectChildrenOnly);
        ASSERT_NE(announcer, nullptr) << "the page has a voice";
        voice = pathOf(QAccessible::queryAccessibleInterface(announcer));
        auto* trying = page.page()->findChild<Announcer*>(QStringLiteral("tryingAnnouncer"), Qt::FindDirectChildrenOnly);
        ASSERT_NE(trying, nullptr) << "the page has a voice for \"Trying…\"";
        tryingVoice = pathOf(QAccessible::queryAccessibleInterface(trying));
    }

    // Space on the focused "Try again", its path kept for the events after.
    void pressTryAgain() {
        pressed = pathOf(QAccessible::queryAccessibleInterface(page.tryAgain()));
        ASSERT_TRUE(keyClickArrived(page.window->windowHandle(), Qt::Key_Space));
    }
    bool failedAgainWithTheFocus() {
        return page.drive([&] { return page.settled() && page.tryAgain() && page.tryAgain()->hasFocus(); });
    }

    // The message the notice or the failed block shows now.
    QString shownMessage() {
        if (GetParam().notice) return page.page()->notice()->messageLabel()->text();
        auto* block = page.page()->content()->findChild<EmptyState*>();
        return block ? block->messageLabel()->text() : QString();
    }

    // What `announcer` says next, after event `from`, as the bus tells it.
    std::string saidAfter(const QString& announcer, qsizetype from) {
        if (!showings->waitFor(announcer, from)) return "(nothing)";
        return client.name(app, announcer).toStdString();
    }

    TryAgainRig page{GetParam()};
    Client client;
    QString app;
    QString voice;
    QString tryingVoice;
    QString pressed;  // the "Try again" pressed
    std::unique_ptr<Showings> showings;
};

TEST_P(TryAgainHeard, saysTryingThenTheNewMessageWhenTheRetryFailsAgain) {
    if (!inside()) return runInside();
    ASSERT_NO_FATAL_FAILURE(open());
    for (int time = 1; time <= 2; ++time) {
        SCOPED_TRACE(time);
        page.replies_->held = 0;
        page.replies_->gate = std::make_shared<ReplyGate>();
        page.replies_->next = LoadReplies::Next::holdThenFail;
        qsizetype from = showings->count();
        ASSERT_NO_FATAL_FAILURE(pressTryAgain());
        ASSERT_TRUE(page.drive([&] { return page.replies_->gate->arrived() == 1; }));
        EXPECT_EQ(saidAfter(tryingVoice, from), ErrorNotice::trying.toStdString());
        EXPECT_TRUE(showings->busyAfter(pressed, from)) << "the button read as busy";
        // Still shown (a notice, Payouts' block), it reads as busy while the retry runs.
        if (page.tryAgain() && pathOf(QAccessible::queryAccessibleInterface(page.tryAgain())) == pressed) {
            EXPECT_TRUE(client.hasState(app, pressed, stateBusy));
            EXPECT_TRUE(client.description(app, pressed).contains(QStringLiteral("busy")))
                << client.description(app, pressed).toStdString();
        }

        from = showings->count();
        page.replies_->gate->open();
        ASSERT_TRUE(failedAgainWithTheFocus()) << "the focus is back on \"Try again\"";
        const QString failure = QString::fromStdString(LoadReplies::sentence(page.replies_->failures));
        ASSERT_TRUE(shownMessage().contains(failure)) << shownMessage().toStdString();
        EXPECT_EQ(saidAfter(voice, from), shownMessage().toStdString()) << "the new message";
        const QString again = pathOf(QAccessible::queryAccessibleInterface(page.tryAgain()));
        EXPECT_FALSE(client.hasState(app, again, stateBusy)) << "busy no more";
    }
}

// A retry whose reply fails as soon as it is asked for ends before a screen
// reader behind with its events has read "Trying…": read then, the
// announcements still say "Trying…" and then the new message, in that
// order, each once. The reply comes when the test lets it: held until it
// is asked for and let go at once, or answered without a hold.
TEST_P(TryAgainHeard, aRetryFailingAtOnceStillReadsTryingThenTheNewMessage) {
    if (!inside()) return runInside();
    ASSERT_NO_FATAL_FAILURE(open());
    for (const bool held : {true, false}) {
        SCOPED_TRACE(held ? "let go as it is asked for" : "answered at once");
        page.replies_->held = 0;
        page.replies_->gate = std::make_shared<ReplyGate>();
        page.replies_->next = held ? LoadReplies::Next::holdThenFail : LoadReplies::Next::fail;
        const qsizetype from = showings->count();
        ASSERT_NO_FATAL_FAILURE(pressTryAgain());
        if (held) {
            ASSERT_TRUE(page.drive([&] { return page.replies_->gate->arrived() == 1; }));
            page.replies_->gate->open();
        }
        ASSERT_TRUE(failedAgainWithTheFocus()) << "the focus is back on \"Try again\"";
        ASSERT_TRUE(showings->waitFor(voice, from)) << "the new message is announced";
        // A marker shown now: its "showing" comes after anything said for this retry.
        QWidget marker(page.window.get());
        marker.resize(4, 4);
        marker.show();
        ASSERT_TRUE(showings->waitFor(pathOf(QAccessible::queryAccessibleInterface(&marker)), from));
        // A screen reader that gets to the announcements only now.
        const qsizetype trying = showings->shownAt(tryingVoice, from);
        const qsizetype failed = showings->shownAt(voice, from);
        ASSERT_GE(trying, 0) << "\"Trying…\" is announced";
        EXPECT_LT(trying, failed) << "\"Trying…\" comes first";
        EXPECT_FALSE(showings->seen(tryingVoice, trying + 1)) << "\"Trying…\" once";
        EXPECT_FALSE(showings->seen(voice, failed + 1)) << "the message once";
        EXPECT_EQ(client.name(app, tryingVoice).toStdString(), ErrorNotice::trying.toStdString());
        const QString failure = QString::fromStdString(LoadReplies::sentence(page.replies_->failures));
        ASSERT_TRUE(shownMessage().contains(failure)) << shownMessage().toStdString();
        EXPECT_EQ(client.name(app, voice).toStdString(), shownMessage().toStdString());
        EXPECT_TRUE(showings->busyAfter(pressed, from)) << "the button read as busy";
    }
}

// Pressed by a click, the focus is elsewhere: nothing is said.
TEST_P(TryAgainHeard, saysNothingForAClick) {
    if (!inside()) return runInside();
    ASSERT_NO_FATAL_FAILURE(open());
    page.window->setFocus(Qt::OtherFocusReason);
    settle();
    page.replies_->next = LoadReplies::Next::fail;
    const qsizetype from = showings->count();
    qobject_cast<QAbstractButton*>(page.tryAgain())->click();
    ASSERT_TRUE(page.drive([&] { return page.settled() && page.tryAgain(); }));
    // A marker shown after the retry: its "showing" comes after anything the voice said.
    QWidget marker(page.window.get());
    marker.resize(4, 4);
    marker.show();
    ASSERT_TRUE(showings->waitFor(pathOf(QAccessible::queryAccessibleInterface(&marker)), from));
    EXPECT_FALSE(showings->seen(voice, from)) << "said: " << client.name(app, voice).toStdString();
    EXPECT_FALSE(showings->seen(tryingVoice, from)) << "said: " << client.name(app, tryingVoice).toStdString();
}

INSTANTIATE_TEST_SUITE_P(EveryPage, TryAgainHeard, ::testing::ValuesIn(kTryAgainCases),
                         [](const ::testing::TestParamInfo<TryAgainCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace vt::test

#include "TryAgainAtspiTest.moc"
