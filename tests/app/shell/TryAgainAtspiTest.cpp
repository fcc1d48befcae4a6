// "Try again" pressed from the keyboard is heard, through Qt's AT-SPI bridge
// as a screen reader receives it (see AtspiClient.h): the page's announcer
// shows "Trying…" as the retry starts and, when the reply fails again, the
// new message once it is shown, on every notice and failed block of the
// earnings pages. Both change beside the focus, where a screen reader says
// nothing of them by itself.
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

// The "showing" changes the bridge publishes, by object path, in order.
class Showings : public QObject {
    Q_OBJECT
public:
    explicit Showings(QDBusConnection& bus) {
        bus.connect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Object"), QStringLiteral("StateChanged"),
                    this, SLOT(take(QDBusMessage)));
    }
    qsizetype count() const { return shown_.size(); }
    bool seen(const QString& path, qsizetype from) const { return shown_.indexOf(path, from) >= 0; }
    bool waitFor(const QString& path, qsizetype from) const {
        return QTest::qWaitFor([&] { return seen(path, from); }, 10000);
    }

private slots:
    void take(const QDBusMessage& message) {
        const QVariantList args = message.arguments();
        if (args.value(0).toString() == QLatin1String("showing") && args.value(1).toInt() == 1)
            shown_.append(message.path());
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
        QWidget* button = page.tryAgain();
        ASSERT_NE(button, nullptr);
        button->setFocus(Qt::TabFocusReason);
        settle();
        auto* announcer = page.page()->findChild<Announcer*>(QString(), Qt::FindDirectChildrenOnly);
        ASSERT_NE(announcer, nullptr) << "the page has a voice";
        voice = pathOf(QAccessible::queryAccessibleInterface(announcer));
    }

    // The message the notice or the failed block shows now.
    QString shownMessage() {
        if (GetParam().notice) return page.page()->notice()->messageLabel()->text();
        auto* block = page.page()->content()->findChild<EmptyState*>();
        return block ? block->messageLabel()->text() : QString();
    }

    // What the page's voice says next, after event `from`, as the bus tells it.
    std::string saidAfter(qsizetype from) {
        if (!showings->waitFor(voice, from)) return "(nothing)";
        return client.name(app, voice).toStdString();
    }

    TryAgainRig page{GetParam()};
    Client client;
    QString app;
    QString voice;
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
        ASSERT_TRUE(keyClickArrived(page.window->windowHandle(), Qt::Key_Space));
        ASSERT_TRUE(page.drive([&] { return page.replies_->gate->arrived() == 1; }));
        EXPECT_EQ(saidAfter(from), ErrorNotice::trying.toStdString());

        from = showings->count();
        page.replies_->gate->open();
        ASSERT_TRUE(page.drive([&] { return page.settled() && page.tryAgain() && page.tryAgain()->hasFocus(); }))
            << "the focus is back on \"Try again\"";
        const QString failure = QString::fromStdString(LoadReplies::sentence(page.replies_->failures));
        ASSERT_TRUE(shownMessage().contains(failure)) << shownMessage().toStdString();
        EXPECT_EQ(saidAfter(from), shownMessage().toStdString()) << "the new message";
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
}

INSTANTIATE_TEST_SUITE_P(EveryPage, TryAgainHeard, ::testing::ValuesIn(kTryAgainCases),
                         [](const ::testing::TestParamInfo<TryAgainCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace vt::test

#include "TryAgainAtspiTest.moc"
