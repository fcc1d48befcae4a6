// The earnings pages driven like a user would, against the fake service on
// loopback: accepting offers, paging submissions, the payout details card,
// redeeming, and every failure with its sentence.
#include "app/support/FullMotion.h"
#include "app/support/ModelHarness.h"
#include "app/support/ModelSeed.h"
#include "app/support/RecordingDesktop.h"
#include "app/support/ReplyGate.h"
#include "model/Background.h"
#include "support/FakeEndpoints.h"

#include "earnings/DashboardSummary.h"
#include "earnings/DashboardView.h"
#include "earnings/DisclosureChevron.h"
#include "earnings/ListFrame.h"
#include "earnings/OfferRow.h"
#include "earnings/PayoutSettingsCard.h"
#include "earnings/PayoutsView.h"
#include "earnings/SubmissionDetail.h"
#include "earnings/SubmissionEntry.h"
#include "earnings/SubmissionLine.h"
#include "earnings/StatTile.h"
#include "earnings/SubmissionsView.h"
#include "theme/AmountLabel.h"
#include "theme/Announcer.h"
#include "theme/Appearance.h"
#include "theme/Brand.h"
#include "theme/BrandButton.h"
#include "theme/BrandLabel.h"
#include "theme/Chip.h"
#include "theme/EmptyState.h"
#include "theme/ErrorNotice.h"
#include "theme/Eyebrow.h"
#include "theme/HoverRow.h"
#include "theme/LinkButton.h"
#include "theme/RevealPane.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QEnterEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vt {
namespace {

using test::FakeReply;
using test::ModelHarness;
using test::RecordingDesktop;

// Each test gets a fresh fixture, and so its own model and fake service. Members are destroyed in
// reverse order: gates_ and desktop_ go first, harness_ last, so the service may still hold
// handlers while the other two are torn down. That is why the gates are opened in TearDown() and
// not left to the destructors.
class EarningsPages : public ::testing::Test {
protected:
    EarningsPages() : harness_(options()) {}
    // A failed ASSERT returns from the test at once, before the test's own gate->open(). Opening
    // every registered gate here releases a reply still held, so that harness_ can shut its
    // service down. Gates that a test already opened are opened a second time, so open() has to
    // accept that.
    void TearDown() override {
        for (const auto& gate : gates_) gate->open();
    }

    // Static, because the constructor calls it while harness_ is still being built, and because
    // RefreshSaysHowTheReloadItStartedWent builds further harnesses from the same options.
    static ModelHarness::Options options() {
        ModelHarness::Options o;
        o.service = true;
        o.signedIn = true;
        return o;
    }
    AppModel& model() { return harness_.model(); }
    test::FakeService& service() { return harness_.service(); }

    // Compares method and path exactly and counts over the whole life of the service, requests
    // made by loads before the view existed included. A test that cares about one step takes the
    // count before it and compares with that count plus one.
    std::size_t count(const std::string& method, const std::string& path) {
        std::size_t found = 0;
        for (const auto& request : service().requests()) {
            if (request.method == method && request.path == path) ++found;
        }
        return found;
    }
    // Gives the body of the earliest matching request; later ones to the same endpoint are not
    // looked at. An empty string stands both for "never asked" and for "asked with no body", so
    // use count() to tell these apart.
    std::string bodyOf(const std::string& method, const std::string& path) {
        for (const auto& request : service().requests()) {
            if (request.method == method && request.path == path) return request.body;
        }
        return {};
    }
    // Holds the replies of one endpoint until the gate opens, so that the test
    // can look at the page while the request is in flight.
    std::shared_ptr<test::ReplyGate> hold(const std::string& method, const std::string& path, std::string body) {
        auto gate = std::make_shared<test::ReplyGate>();
        // The handler captures the gate as a shared_ptr and the body by value, because it stays
        // registered after hold() has returned. pass() comes before the reply is built, so the
        // caller gets nothing until the gate opens.
        service().route(method, path, [gate, body](const test::RecordedRequest&, const std::vector<std::string>&) {
            gate->pass();
            return FakeReply::ok(body);
        });
        // Registered for TearDown(). A test that makes its gates by hand, because its replies
        // differ from call to call or are errors, has to add them to gates_ itself.
        gates_.push_back(gate);
        return gate;
    }
    // Gives an empty string when there is no toast, so a comparison with the expected sentence
    // fails with a readable message instead of reading an empty optional.
    QString toast() { return model().toast() ? model().toast()->message : QString(); }
    // Satisfied by whatever toast is up, also one from an earlier step. Use it only where no toast
    // can be showing yet; otherwise wait for the end of the action as well.
    bool waitForToast() {
        return ModelHarness::waitUntil([this] { return model().toast().has_value(); });
    }

    // The parts the page shows now (replaced parts wait hidden for deletion).
    template <class T>
    static std::vector<T*> all(const QWidget& root, const QString& name = {}) {
        // isVisibleTo(&root) asks whether the child would be seen if root were shown, so this
        // works for views that a test never shows. A null name matches children of type T under
        // any name. Tests index the result, as in buttons[0] or tiles[2], and so rely on the order
        // in which findChildren() lists them.
        std::vector<T*> out;
        for (T* child : root.findChildren<T*>(name)) {
            if (child->isVisibleTo(&root)) out.push_back(child);
        }
        return out;
    }
    template <class T>
    static T* named(const QWidget& root, const QString& name = {}) {
        // Returns the first match, or nullptr when nothing visible matches. Tests use the nullptr
        // to prove that a part is gone, so a part that is merely hidden counts as gone too.
        const auto found = all<T>(root, name);
        return found.empty() ? nullptr : found.front();
    }
    static QStringList texts(const QWidget& root) {
        QStringList out;
        for (const auto* label : all<BrandLabel>(root)) out << label->text();
        return out;
    }

    // Declared first so that it is destroyed last: desktop_ and gates_ are gone before the model
    // and the service are.
    ModelHarness harness_;
    RecordingDesktop desktop_;
    std::vector<std::shared_ptr<test::ReplyGate>> gates_;
};

// Builds the reply for one further page of submissions. The ids go into the JSON as they are, so
// they must not contain quotes or backslashes. page({"c"}, false), for instance, gives one row
// with id "c" and title "Work c", and "has_more": false. The page number is 2 in every reply.
std::string page(const std::vector<std::string>& ids, bool hasMore) {
    std::string rows;
    for (const auto& id : ids) {
        if (!rows.empty()) rows += ",";
        rows += R"({"id": ")" + id + R"(", "source": "codex", "title": "Work )" + id +
                R"(", "status": "priced", "created_at": "2026-11-01T00:00:00Z"})";
    }
    return R"({"submissions": [)" + rows + R"(], "page": 2, "has_more": )" + (hasMore ? "true" : "false") + "}";
}

// ---- dashboard ------------------------------------------------------------------

TEST_F(EarningsPages, AcceptingAnOfferBusiesOnlyItsRowAndToastsTheAmount) {
    ModelHarness::run(model().loadDashboard());
    DashboardView view(model());
    view.presentNow();
    auto buttons = all<BrandButton>(view, QStringLiteral("accept"));
    ASSERT_EQ(buttons.size(), 2u);
    // Set up before the click, so that the acceptance is certain to be still in flight when the
    // buttons are checked.
    auto gate = hold("POST", "/api/extension/offers/t_1/accept", R"({"accepted": true})");

    buttons[0]->click();
    ASSERT_TRUE(model().accepting().contains("t_1"));
    view.presentNow();
    // Looked up again after presentNow(), so that the checks read the buttons the page shows now
    // and not the pointers taken before the click.
    buttons = all<BrandButton>(view, QStringLiteral("accept"));
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0]->text().toStdString(), "Accepting…");
    EXPECT_FALSE(buttons[0]->isEnabled());
    EXPECT_EQ(buttons[1]->text().toStdString(), "Accept offer");
    EXPECT_TRUE(buttons[1]->isEnabled());

    gate->open();
    // Waits for both, since the test reads the toast next and must not depend on whether the model
    // clears accepting() before or after it speaks.
    ASSERT_TRUE(ModelHarness::waitUntil([this] { return model().accepting().empty() && model().toast(); }));
    EXPECT_EQ(count("POST", "/api/extension/offers/t_1/accept"), 1u);
    // The held reply says only that the offer was accepted and carries no amount, so the $5.00 has
    // to come from figures the model has itself.
    EXPECT_EQ(toast().toStdString(), "Offer accepted. $5.00 added to your balance.");
}

// The queued 409 is for t_2, the second offer, so the test clicks the second button; at(1) throws,
// and so fails the test, should the page list fewer. The toast is the page's own opening followed
// by the service's sentence unchanged.
TEST_F(EarningsPages, AFailedAcceptanceSaysWhy) {
    ModelHarness::run(model().loadDashboard());
    service().queueReply("POST", "/api/extension/offers/t_2/accept",
                         FakeReply::json(409, R"({"error": "This offer has expired."})"));
    DashboardView view(model());
    all<BrandButton>(view, QStringLiteral("accept")).at(1)->click();
    ASSERT_TRUE(ModelHarness::waitUntil([this] { return model().accepting().empty() && model().toast(); }));
    EXPECT_EQ(toast().toStdString(), "Couldn't accept the offer. This offer has expired.");
}

// A failure looks different depending on what the page already has. With no figures it takes over
// the page and the notice stays hidden; with figures loaded they stay and the notice appears above
// them. The two halves of the test go through these in that order.
TEST_F(EarningsPages, DashboardFailuresShowTheirSentence) {
    service().queueReply("GET", "/api/extension/summary",
                         FakeReply::json(503, R"({"error": "Vellumtide is down for maintenance."})"));
    // A queued reply is used for one request only. This load takes the 503, and the next
    // loadDashboard() below gets the service's usual answer and fills the page.
    ModelHarness::run(model().loadDashboard());
    DashboardView view(model());
    view.presentNow();
    ASSERT_NE(named<QWidget>(view, QStringLiteral("failed")), nullptr);
    // The service's sentence comes first and the page adds its own second one, telling the user
    // what still works without the service.
    EXPECT_TRUE(texts(view).contains(QStringLiteral(
        "Vellumtide is down for maintenance. Your sessions on this computer are still here to review.")));
    EXPECT_TRUE(view.notice()->isHidden());

    // A later failure over loaded figures: the notice above them.
    ModelHarness::run(model().loadDashboard());
    service().queueReply("GET", "/api/extension/summary", FakeReply::json(500, R"({"error": "Try later."})"));
    ModelHarness::run(model().loadDashboard());
    view.presentNow();
    EXPECT_FALSE(view.notice()->isHidden());
    EXPECT_EQ(view.notice()->messageLabel()->text().toStdString(), "Couldn't refresh: Try later.");
    EXPECT_NE(named<QWidget>(view, QStringLiteral("summary")), nullptr);
}

// The reload must belong to the model and not to the page: the view is destroyed while its request
// is held, and the new figures still have to arrive.
TEST_F(EarningsPages, RefreshOutlivesItsPage) {
    ModelHarness::run(model().loadDashboard());
    auto view = std::make_unique<DashboardView>(model());
    // Held after the first load, so only the reload gets this answer. Its balance of 1 cent serves
    // as a marker: when the model shows 1, the reply that came after the page was destroyed has
    // been taken up.
    auto gate = hold("GET", "/api/extension/summary", R"({"balance_cents": 1, "paid_cents": 0, "threshold_cents": 2500,
        "in_review_cents": 0, "in_review_count": 0, "offers": []})");
    view->refreshButton()->click();
    EXPECT_TRUE(view->refreshing());
    EXPECT_TRUE(view->refreshButton()->waiting());
    view.reset();  // the user moved to another page while the reload runs
    gate->open();
    ASSERT_TRUE(ModelHarness::waitUntil([this] { return model().summary() && model().summary()->balance_cents == 1; }));
    // Lets leftover events run while the test is still alive. Something that still pointed at the
    // destroyed page would be touched here, inside this test, and not in a later one.
    ModelHarness::settle();
}

// The page left just after it spoke (the shell deletes it): a screen reader
// behind with its events still finds each announcer it was told of, hidden,
// with the text it said, never an empty notification.
TEST_F(EarningsPages, WhatAPageSaidOutlivesThePage) {
    // The pages are built through their common base, so the loop treats all three alike. The name
    // is used only in the trace of a failure.
    const struct {
        const char* name;
        std::function<std::unique_ptr<EarningsPage>(AppModel&)> make;
    } pages[] = {
        {"Dashboard", [](AppModel& m) { return std::make_unique<DashboardView>(m); }},
        {"Submissions", [](AppModel& m) { return std::make_unique<SubmissionsView>(m); }},
        {"Payouts", [](AppModel& m) { return std::make_unique<PayoutsView>(m); }},
    };
    ModelHarness::run(model().loadDashboard());
    ModelHarness::run(model().loadPayouts());
    for (const auto& page : pages) {
        SCOPED_TRACE(page.name);
        QWidget window;
        window.resize(1000, 700);
        // Ownership passes from the unique_ptr to the window through setParent(). If an ASSERT
        // returns early, the window deletes the page with itself; on the normal path the test
        // deletes it below, which also takes it out of the window's children.
        EarningsPage* view = page.make(model()).release();
        view->setParent(&window);
        view->resize(window.size());
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        view->presentNow();
        const auto voices = view->findChildren<Announcer*>();
        ASSERT_FALSE(voices.isEmpty());
        // A QPointer turns null when its object is destroyed, so the check after the delete can
        // tell a surviving announcer from a dead one without touching freed memory.
        std::vector<QPointer<Announcer>> kept;
        for (Announcer* voice : voices) {
            // Each announcer gets its own number, "Said by 0." for the first, so a text that ended
            // up on the wrong announcer would be noticed.
            voice->say(QStringLiteral("Said by %1.").arg(kept.size()));
            ASSERT_TRUE(voice->isVisible()) << "shown, to be spoken";
            kept.emplace_back(voice);
        }
        // Deletes the page directly, as a parent's child would go. An announcer that were still
        // the page's child at the end of this would be destroyed with it, and its QPointer would
        // be null below.
        delete view;
        for (std::size_t i = 0; i < kept.size(); ++i) {
            ASSERT_FALSE(kept[i].isNull()) << "announcer " << i << " outlives its page";
            EXPECT_FALSE(kept[i]->isVisible());
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(kept[i].data());
            ASSERT_NE(iface, nullptr);
            EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("Said by %1.").arg(i));
        }
    }
}

// No dashboard load runs first, so this also requires the footer link to be there while the page
// has no figures. The recording desktop keeps the address instead of opening a browser.
TEST_F(EarningsPages, FooterOpensTheWebDashboard) {
    DashboardView view(model());
    named<LinkButton>(view, QStringLiteral("webLink"))->click();
    ASSERT_EQ(desktop_.opened.size(), 1u);
    EXPECT_EQ(desktop_.opened[0].toStdString(), service().origin() + "/dashboard");
}

// The buttons and tiles may change the model's section and nothing else: the session selection
// taken at the start must be the same at the end, and nothing may be opened outside the app.
TEST_F(EarningsPages, DashboardButtonsOnlyChooseThePage) {
    ModelHarness::run(model().loadDashboard());
    DashboardView view(model());
    const auto sessionSelection = model().sessionSelection();
    named<LinkButton>(view, QStringLiteral("seeAll"))->click();
    EXPECT_EQ(model().section(), SidebarItem::submissions);
    named<BrandButton>(view, QStringLiteral("payoutsButton"))->click();
    EXPECT_EQ(model().section(), SidebarItem::payouts);
    const auto tiles = all<StatTile>(view);
    ASSERT_EQ(tiles.size(), 3u);
    tiles[2]->click();
    EXPECT_EQ(model().section(), SidebarItem::sessions);
    // The section is sessions at this point, so arriving at submissions proves that the first tile
    // moved it. Clicked right after "seeAll", the same check would pass without the tile doing
    // anything.
    tiles[0]->click();
    EXPECT_EQ(model().section(), SidebarItem::submissions);
    EXPECT_EQ(model().sessionSelection(), sessionSelection);
    EXPECT_TRUE(desktop_.opened.empty());
}

TEST_F(EarningsPages, ReadyTileFollowsTheSessions) {
    ModelHarness::run(model().loadDashboard());
    DashboardView view(model());
    EXPECT_EQ(all<StatTile>(view).at(2)->value().toStdString(), "0");
    model().setRows(test::seed::rowsInEveryState());
    // Guards the checks below: with a count of 0 the tile would still show its old "0" and the
    // comparison would pass without the tile having followed anything.
    ASSERT_GT(model().ready().count, 0);
    ModelHarness::settle();
    view.presentNow();
    const auto* tile = all<StatTile>(view).at(2);
    EXPECT_EQ(tile->value(), QString::number(model().ready().count));
    EXPECT_TRUE(tile->emphasised());
    EXPECT_TRUE(tile->note().startsWith(QStringLiteral("about ")));
}

// Two separate states are checked: highlighted() is true for an emphasised tile or a hovered one,
// while lift() follows the hover alone. No FullMotion is in force here, so the lift is read
// straight after each event without waiting for an animation.
TEST_F(EarningsPages, StatTileLooks) {
    StatTile plain(QStringLiteral("Paid so far"), QStringLiteral("$1.00"), QStringLiteral("All time"),
                   QStringLiteral("checkmark.seal"), false, nullptr);
    StatTile emphasised(QStringLiteral("Ready to send"), QStringLiteral("3"), QStringLiteral("about $3.00"),
                        QStringLiteral("tray.and.arrow.up"), true, nullptr);
    EXPECT_FALSE(plain.highlighted());
    EXPECT_TRUE(emphasised.highlighted());
    EXPECT_EQ(emphasised.lift(), 0) << "emphasis alone neither lifts nor casts a shadow";

    // The hover is simulated by sending the event directly, which needs neither a shown window nor
    // a real pointer. sendEvent() returns after the tile has handled it, so its state can be
    // checked at once.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&plain, &enter);
    EXPECT_TRUE(plain.hovering());
    EXPECT_TRUE(plain.highlighted());
    EXPECT_EQ(plain.lift(), 1);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&plain, &leave);
    EXPECT_EQ(plain.lift(), 0);
}

// The tile is a button; its caption and note keep the muted colour all the
// same, in both appearances.
TEST_F(EarningsPages, StatTileCaptionAndNoteAreMuted) {
    for (const auto scheme : {Appearance::Scheme::Light, Appearance::Scheme::Dark}) {
        // The scheme is shared by the whole process. It is set before the tile is built, so that
        // the tile and the Brand colours it is compared with come from the same appearance, and it
        // is put back to Light after the loop.
        Appearance::instance().setScheme(scheme);
        StatTile tile(QStringLiteral("Paid so far"), QStringLiteral("$52.00"), QStringLiteral("All time"),
                      QStringLiteral("checkmark.seal"), false, nullptr);
        // The tile is never shown, so no layout pass by a window gives it a size; it needs one
        // before it can be rendered.
        tile.resize(260, tile.sizeHint().height());
        QImage image(tile.size(), QImage::Format_ARGB32);
        // A new QImage has undefined contents, so it is filled before the tile draws over it;
        // otherwise pixels the tile leaves alone would be random.
        image.fill(Brand::paper.color());
        tile.render(&image);
        // Finds the pixel whose gray value lies farthest from the card's. Antialiased edges lie
        // between the card and the text colour, so the farthest pixel is the solid middle of a
        // letter. With a card gray of 250, an edge at 180 and a letter's middle at 110, the
        // distances are 70 and 140, and 110 wins. If nothing is drawn, the card's own colour comes
        // back.
        const auto strongestInk = [&](const QWidget* label) {
            // Label coordinates are turned into those of the tile, which are also the pixels of
            // the image, since the image has no scaling of its own. bottom() and right() of a
            // QRect are the last row and column inside it, hence the <= in the loops.
            const QRect box(label->mapTo(&tile, QPoint(0, 0)), label->size());
            QColor strongest = Brand::card.color();
            const int cardGray = qGray(Brand::card.color().rgb());
            for (int y = box.top(); y <= box.bottom(); ++y)
                for (int x = box.left(); x <= box.right(); ++x)
                    if (std::abs(qGray(image.pixel(x, y)) - cardGray) > std::abs(qGray(strongest.rgb()) - cardGray))
                        strongest = image.pixel(x, y);
            return strongest;
        };
        const auto* caption = tile.findChild<Eyebrow*>();
        const auto* note = tile.findChild<QLabel*>(QStringLiteral("note"));
        const auto* value = tile.findChild<QLabel*>(QStringLiteral("value"));
        ASSERT_TRUE(caption && note && value);
        for (const QWidget* label : {static_cast<const QWidget*>(caption), static_cast<const QWidget*>(note)}) {
            // The palette alone is not enough, as a label inside a button could have the right
            // palette and still be drawn in another colour. So the drawn pixels are checked next,
            // within 12 gray levels.
            EXPECT_EQ(label->palette().color(label->foregroundRole()), Brand::mutedText.color());
            const QColor ink = strongestInk(label);
            EXPECT_LE(std::abs(qGray(ink.rgb()) - qGray(Brand::mutedText.color().rgb())), 12)
                << "drawn in the muted colour, not the main text colour: " << ink.name().toStdString();
        }
        EXPECT_EQ(value->palette().color(value->foregroundRole()), Brand::ink.color());
    }
    Appearance::instance().setScheme(Appearance::Scheme::Light);
}

// FullMotion turns animations on for as long as the object lives. The test then has to catch the
// hover at a middle value as well as at its ends, because the ends alone would also be reached by
// a jump.
TEST_F(EarningsPages, StatTileHoverEasesInAndOut) {
    test::FullMotion motion;
    StatTile tile(QStringLiteral("In review"), QStringLiteral("$9.60"), QStringLiteral("4 sessions"),
                  QStringLiteral("hourglass"), false, nullptr);
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&tile, &enter);
    EXPECT_TRUE(tile.highlighted());
    EXPECT_LT(tile.hoverProgress(), 1.0) << "not at once";
    // qWaitFor() keeps running events and asking until the condition holds or the limit passes.
    // The wide band from 0.1 to 0.9 gives a slow machine a good chance of seeing the tile on its
    // way.
    EXPECT_TRUE(QTest::qWaitFor([&] { return tile.hoverProgress() > 0.1 && tile.hoverProgress() < 0.9; }, test::kMotionLimitMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return tile.hoverProgress() == 1.0; }, test::kMotionLimitMs));
    EXPECT_EQ(tile.lift(), 1);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&tile, &leave);
    EXPECT_TRUE(QTest::qWaitFor([&] { return tile.hoverProgress() == 0.0; }, test::kMotionLimitMs));
}

// The seed takes cents, so 1000 shows as $10.00. The test covers three cases: a first figure has
// nothing to count from and shows at once, a later one counts under full motion, and without it
// the label goes straight to the end.
TEST_F(EarningsPages, TheBalanceCountsToANewFigure) {
    model().setSummary(test::seed::summary(1000));
    DashboardView view(model());
    view.presentNow();
    const auto balance = [&] { return named<AmountLabel>(view, QStringLiteral("balance")); };
    ASSERT_NE(balance(), nullptr);
    EXPECT_EQ(balance()->text(), "$10.00") << "the first figure shows as it is";
    {
        test::FullMotion motion;
        model().setSummary(test::seed::summary(5000));
        view.presentNow();
        // Presenting the new summary starts the count but must not move the text yet; the label
        // still shows the old figure from which it counts.
        EXPECT_EQ(balance()->text(), "$10.00");
        QStringList seen;
        EXPECT_TRUE(QTest::qWaitFor([&] {
            // Notes a text whenever it differs from the last one noted. More than three entries
            // means that figures were seen between $10.00 and $50.00; a jump would give two at the
            // most.
            if (seen.isEmpty() || seen.back() != balance()->text()) seen << balance()->text();
            return !balance()->isCounting();
        }, test::kMotionLimitMs));
        EXPECT_EQ(balance()->text(), "$50.00");
        EXPECT_GT(seen.size(), 3);
    }
    // The block above has ended and FullMotion with it, so this change is made under reduced
    // motion again.
    model().setSummary(test::seed::summary(2500));
    view.presentNow();
    EXPECT_EQ(balance()->text(), "$25.00") << "reduced motion jumps to the figure";
}

// The figures are updated in place on every model change: one that leaves the
// balance alone lets a running count go on to its end.
TEST_F(EarningsPages, TheBalanceKeepsCountingThroughOtherChanges) {
    model().setSummary(test::seed::summary(1000));
    DashboardView view(model());
    view.presentNow();
    // The pointer is kept on purpose, unlike the fresh lookups of the test before: the same label
    // has to survive the later changes, since a new one could not go on with a running count.
    const auto* balance = named<AmountLabel>(view, QStringLiteral("balance"));
    ASSERT_NE(balance, nullptr);
    test::FullMotion motion;
    model().setSummary(test::seed::summary(5000));
    view.presentNow();
    // Makes sure a count is running before the unrelated change is made; otherwise "still
    // counting" below would prove nothing.
    ASSERT_TRUE(balance->isCounting());
    model().setScanning(true);
    view.presentNow();
    EXPECT_TRUE(balance->isCounting()) << "not cut short";
    EXPECT_EQ(named<AmountLabel>(view, QStringLiteral("balance")), balance);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !balance->isCounting(); }, test::kMotionLimitMs));
    EXPECT_EQ(balance->text(), "$50.00");
}

// A part of the list now shown (a replaced list waits hidden for deletion),
// shown or not itself: a closed pane is hidden.
template <class T>
T* inShownList(const QWidget& root, const QString& name) {
    // Asks about the parent's visibility and not the child's, because a closed pane is hidden
    // itself and would be passed over by all(). Gives the first match, or nullptr when no shown
    // list has such a part.
    for (T* child : root.findChildren<T*>(name))
        if (child->parentWidget()->isVisibleTo(&root)) return child;
    return nullptr;
}

// Opens s_2 and closes it again under full motion. The chevron goes from 0 to 90 degrees and the
// pane's openness from 0 to 1, and both must be seen between the ends. The details have to stay in
// the page while they close and go only after that.
TEST_F(EarningsPages, ASubmissionRowSpringsOpenAndItsChevronTurns) {
    ModelHarness::run(model().loadDashboard());
    SubmissionsView view(model());
    view.resize(900, 700);
    view.show();
    view.presentNow();
    test::FullMotion motion;
    view.toggle("s_2");
    view.presentNow();
    QApplication::processEvents();  // the new list shows
    // Both lambdas look their widget up on each call, so a poll never uses a chevron or a pane
    // left over from an earlier state of the list.
    const auto chevron = [&] {
        return inShownList<HoverRow>(view, QStringLiteral("row:s_2"))->findChild<DisclosureChevron*>();
    };
    const auto pane = [&] { return inShownList<RevealPane>(view, QStringLiteral("details")); };
    ASSERT_NE(pane(), nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return chevron()->angle() > 10 && chevron()->angle() < 80; }, test::kMotionLimitMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return pane()->openness() > 0.1 && pane()->openness() < 0.9; }, test::kMotionLimitMs));
    // Both values have to be at their end in the same poll. They are compared exactly, so the
    // animations must finish on 90 and 1.0 and not merely near them.
    EXPECT_TRUE(QTest::qWaitFor([&] { return chevron()->angle() == 90 && pane()->openness() == 1.0; }, test::kMotionLimitMs));
    EXPECT_TRUE(chevron()->isOpen());
    EXPECT_GT(pane()->height(), 0);

    view.toggle("s_2");
    view.presentNow();
    QApplication::processEvents();
    // Held in a QPointer because the pane is deleted while the test is still polling; the
    // conditions below ask whether it is null before they use it.
    const QPointer<RevealPane> closing = pane();
    ASSERT_NE(closing, nullptr) << "the details close in view";
    EXPECT_FALSE(chevron()->isOpen());
    EXPECT_TRUE(QTest::qWaitFor([&] { return chevron()->angle() == 0 && (!closing || !closing->isVisible()); }, test::kMotionLimitMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !closing; }, test::kMotionLimitMs)) << "once shut, the details go";
}

// The row is built straight from an Offer, without a load. An offer on hold gets no accept button
// at all, which is stronger than a disabled one, and a badge whose tooltip gives the reason.
TEST_F(EarningsPages, OfferOnHoldCannotBeAccepted) {
    Summary::Offer offer;
    offer.trajectory_id = "t_9";
    offer.source = "new_site";
    offer.on_hold = true;
    OfferRow row(model(), offer);
    EXPECT_EQ(row.acceptButton(), nullptr);
    auto* badge = row.findChild<QWidget*>(QStringLiteral("onHold"));
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->toolTip().toStdString(), "This session is under content review.");
}

// ---- submissions ------------------------------------------------------------------

TEST_F(EarningsPages, LoadMoreRunsToTheLastPage) {
    ModelHarness::run(model().loadDashboard());
    SubmissionsView view(model());
    ASSERT_EQ(model().submissions().size(), 2u);

    // One gate for each further page, so that the test can look at the button during each load in
    // turn. hold() does not fit, as the reply has to change between the first and the second call.
    const std::vector<std::shared_ptr<test::ReplyGate>> pages = {std::make_shared<test::ReplyGate>(),
                                                                  std::make_shared<test::ReplyGate>()};
    gates_.insert(gates_.end(), pages.begin(), pages.end());
    // Counted atomically and owned by the handler too, as the handler runs on the service's side
    // while the test runs here, and it stays registered after this function's locals are gone.
    auto calls = std::make_shared<std::atomic<int>>(0);
    service().route("GET", "/api/desktop/submissions",
                    [pages, calls](const test::RecordedRequest&, const std::vector<std::string>&) {
                        const int n = (*calls)++;
                        // Call 0 waits at the first gate and call 1 at the second. std::min keeps
                        // a surplus call inside the vector: it would use the second gate and get
                        // the last page again, and the size check would then catch it.
                        pages[static_cast<std::size_t>(std::min(n, 1))]->pass();
                        return FakeReply::ok(n == 0 ? page({"a", "b"}, true) : page({"c"}, false));
                    });
    // The list starts with two submissions. The first further page brings a and b, which makes
    // four; the second brings c, which makes five and says that nothing follows.
    for (std::size_t expected : {4u, 5u}) {
        view.presentNow();
        auto* more = named<BrandButton>(view, QStringLiteral("loadMore"));
        ASSERT_NE(more, nullptr);
        more->click();
        // The click sets the loading state before it returns, so it can be checked without
        // waiting; the closed gate keeps it set until the test lets the reply go.
        ASSERT_TRUE(model().loadingMoreSubmissions());
        view.presentNow();
        more = named<BrandButton>(view, QStringLiteral("loadMore"));
        ASSERT_NE(more, nullptr);
        EXPECT_EQ(more->text().toStdString(), "Loading…");
        EXPECT_FALSE(more->isEnabled());
        pages[expected == 4u ? 0 : 1]->open();
        ASSERT_TRUE(ModelHarness::waitUntil([this] { return !model().loadingMoreSubmissions(); }));
        EXPECT_EQ(model().submissions().size(), expected);
    }
    view.presentNow();
    ModelHarness::settle();
    EXPECT_EQ(named<BrandButton>(view, QStringLiteral("loadMore")), nullptr) << "the last page was loaded";
    // The first chip counts the loaded submissions: the two from the start and the three from the
    // further pages.
    EXPECT_EQ(view.chips().front()->count(), 5);
}

// "Load more" is absent while a group or a search narrows the list and comes back when both are
// cleared. A failed load must leave the two loaded rows and the button in place, so the user can
// try again.
TEST_F(EarningsPages, LoadMoreHidesWhileFilteredAndFailsWithItsSentence) {
    ModelHarness::run(model().loadDashboard());
    SubmissionsView view(model());
    view.setGroup(SubmissionGroup::offers);
    view.presentNow();
    EXPECT_EQ(named<BrandButton>(view, QStringLiteral("loadMore")), nullptr);
    view.setGroup(SubmissionGroup::all);
    view.setSearch(QStringLiteral("parser"));
    view.presentNow();
    EXPECT_EQ(named<BrandButton>(view, QStringLiteral("loadMore")), nullptr);
    view.setSearch(QString());
    view.presentNow();

    service().queueReply("GET", "/api/desktop/submissions",
                         FakeReply::json(503, R"({"error": "The service is restarting."})"));
    named<BrandButton>(view, QStringLiteral("loadMore"))->click();
    ASSERT_TRUE(waitForToast());
    EXPECT_EQ(toast().toStdString(), "Couldn't load more submissions. The service is restarting.");
    view.presentNow();
    EXPECT_EQ(model().submissions().size(), 2u);
    EXPECT_NE(named<BrandButton>(view, QStringLiteral("loadMore")), nullptr);
}

// A megabyte pasted into the search: "No matches" quotes only the start of
// it, so the page keeps the window's height and "Clear search" stays in
// sight; clicking it brings the rows back.
TEST_F(EarningsPages, APastedMegabyteSearchKeepsClearSearchInSight) {
    ModelHarness::run(model().loadDashboard());
    SubmissionsView view(model());
    view.resize(875, 720);  // the page beside the sidebar in the default window
    view.show();
    // Each piece has 15 characters, so the loop ends on the first multiple of 15 at or above
    // 1,048,576 characters.
    QString paste;
    while (paste.size() < (1 << 20)) paste += QStringLiteral("zebra crossing ");
    // Goes through the clipboard and the field's own paste(), so the text passes the same path as
    // a user's paste and not that of a setText() from code.
    QApplication::clipboard()->setText(paste);
    view.searchField()->setFocus();
    view.searchField()->paste();
    view.presentNow();
    ModelHarness::settle();

    auto* empty = named<EmptyState>(view, QStringLiteral("empty"));
    ASSERT_NE(empty, nullptr);
    const QString message = empty->messageLabel()->text();
    EXPECT_TRUE(message.startsWith(QStringLiteral("No submission matches “zebra crossing"))) << message.toStdString();
    EXPECT_TRUE(message.endsWith(QStringLiteral("…”."))) << message.toStdString();
    EXPECT_LT(message.size(), 100);
    // The window cannot be smaller than the page's minimum height, so a message that wrapped over
    // many lines would push it past the 720 pixels set above.
    EXPECT_LE(view.minimumSizeHint().height(), view.height()) << "the page grows past the window";

    auto* clear = named<BrandButton>(view, QStringLiteral("emptyAction"));
    ASSERT_NE(clear, nullptr);
    EXPECT_EQ(clear->text().toStdString(), "Clear search");
    auto* scroll = view.findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    // The button's rectangle is given in viewport coordinates, where contains() tells whether it
    // lies fully in the part the user sees. A button scrolled out would still count as visible for
    // isVisibleTo(), which is why that is not enough here.
    const QRect inViewport(clear->mapTo(scroll->viewport(), QPoint(0, 0)), clear->size());
    EXPECT_TRUE(scroll->viewport()->rect().contains(inViewport)) << "Clear search is scrolled out of sight";
    EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0) << "nothing to scroll for";
    const QRect onPage(clear->mapTo(&view, QPoint(0, 0)), clear->size());
    EXPECT_TRUE(view.rect().contains(onPage));

    clear->click();
    view.presentNow();
    EXPECT_TRUE(view.searchField()->text().isEmpty());
    EXPECT_EQ(named<EmptyState>(view, QStringLiteral("empty")), nullptr);
}

// At most one submission is open at a time. Toggling s_1 while s_2 is open moves the details
// there, and toggling the open one again leaves expanded() empty.
TEST_F(EarningsPages, AnOpenRowCopiesItsIdAndLinksToTheWebSite) {
    ModelHarness::run(model().loadDashboard());
    SubmissionsView view(model());
    view.toggle("s_2");
    view.presentNow();
    auto* detail = named<SubmissionDetail>(view);
    ASSERT_NE(detail, nullptr);
    detail->copyButton()->click();
    EXPECT_EQ(desktop_.copied, std::vector<QString>{QStringLiteral("s_2")});
    EXPECT_EQ(toast().toStdString(), "Copied the submission ID.");
    detail->webLink()->click();
    ASSERT_EQ(desktop_.opened.size(), 1u);
    EXPECT_EQ(desktop_.opened[0].toStdString(), service().origin() + "/submissions");

    // Another row closes the open one; the open one closes itself.
    view.toggle("s_1");
    view.presentNow();
    EXPECT_EQ(all<SubmissionDetail>(view).size(), 1u);
    view.toggle("s_1");
    view.presentNow();
    ModelHarness::settle();
    EXPECT_EQ(view.expanded(), std::nullopt);
}

// Opening a row adds height to the content, and a rebuilt or re-laid list could throw the scroll
// bar back. The test opens a row in the middle of a long list and requires the same scroll value
// afterwards.
TEST_F(EarningsPages, OpeningARowKeepsTheListWhereItWas) {
    ModelHarness::run(model().loadDashboard());
    std::vector<Submission> many;
    for (int i = 0; i < 40; ++i) {
        Submission row = model().submissions().front();
        // The copies need ids of their own, since rows are looked up by id and toggle("row-20")
        // must mean one row.
        row.id = "row-" + std::to_string(i);
        many.push_back(row);
    }
    model().setSubmissions(many);
    SubmissionsView view(model());
    view.resize(800, 600);
    view.show();
    ModelHarness::settle();
    QScrollBar* bar = view.findChild<QScrollArea*>()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    // Halfway down, a reset to the top and a jump to the end would both change the value. At
    // either end one of them would go unnoticed.
    bar->setValue(bar->maximum() / 2);
    const int before = bar->value();
    view.toggle("row-20");
    view.presentNow();
    ModelHarness::settle();
    EXPECT_EQ(bar->value(), before);
}

// loadDashboard() also loads the submissions, so the failure is queued for that endpoint alone.
// The queue is empty again after it, and "Try again" then gets the service's usual answer.
TEST_F(EarningsPages, SubmissionsLoadFailureOffersTryAgain) {
    service().queueReply("GET", "/api/desktop/submissions", FakeReply::json(500, R"({"error": "Busy."})"));
    ModelHarness::run(model().loadDashboard());
    SubmissionsView view(model());
    view.presentNow();
    auto* empty = named<EmptyState>(view, QStringLiteral("empty"));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->titleLabel()->text().toStdString(), "Your submissions couldn't load");
    EXPECT_EQ(empty->messageLabel()->text().toStdString(), "Busy.");
    named<BrandButton>(view, QStringLiteral("emptyAction"))->click();
    ASSERT_TRUE(ModelHarness::waitUntil([this] { return !model().submissions().empty(); }));
}

// ---- rows updated in place ---------------------------------------------------------

// Model changes that used to rebuild every row of the earnings pages.
struct ModelChange {
    const char* name;
    // Works on the model through its setters, without a request to the service, so the change is
    // complete when the call returns and only the page's reaction is left to observe.
    std::function<void(AppModel&)> apply;
};

// What an announcer says, in order: each text it shows anew with.
class Heard : public QObject {
public:
    // The list is held by reference and belongs to the caller. Declare it before the Heard object,
    // so that it is still there when the filter writes to it.
    Heard(QWidget* announcer, QStringList& said) : said_(said) { announcer->installEventFilter(this); }

protected:
    // An announcer is shown each time it speaks and carries its text as its accessible name by
    // then, so the Show event is the moment to read it. Returning false lets the event go on to
    // the announcer; swallowing it would change what is being tested.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) said_ << static_cast<QWidget*>(watched)->accessibleName();
        return false;
    }

private:
    QStringList& said_;
};

// Qt gives keyboard focus only within the active window, so hasFocus() and focusWidget() need the
// page to be shown and active first. The settling also finishes a load that showing the page
// started, before a test queues replies of its own.
void showActive(QWidget& page) {
    page.resize(900, 1000);
    page.show();
    QApplication::setActiveWindow(&page);
    ModelHarness::settle();
}

void pointAt(QWidget* widget) {
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(widget, &enter);
}

// The keys of a list's rows, top to bottom.
std::vector<std::string> shownKeys(const ListFrame& list, const std::vector<std::string>& candidates) {
    // Collects the place of each row in the list's layout together with its key, then sorts by
    // place. With t_3 at place 0 and t_2 at place 1 the result is t_3, t_2, whatever the order of
    // the candidates. Keys without a row are left out.
    std::vector<std::pair<int, std::string>> at;
    for (const auto& key : candidates) {
        if (QWidget* row = list.row(key)) at.emplace_back(list.contentLayout()->indexOf(row), key);
    }
    std::sort(at.begin(), at.end());
    std::vector<std::string> keys;
    for (const auto& [index, key] : at) keys.push_back(key);
    return keys;
}

// The tests rely on amounts changing their text and carrying a € sign, not on an exact converted
// figure.
const DisplayCurrency kEuro{"EUR", 0.9, "de_DE"};

// Every change both pages must take without rebuilding their rows.
std::vector<ModelChange> rowChanges() {
    return {
        {"currency", [](AppModel& m) { m.setLocalCurrency(kEuro); }},
        {"scan", [](AppModel& m) {
             // Goes through a whole scan, on and off again, with new session rows in between. None
             // of it concerns an offer or a submission, so their rows have no reason to change.
             m.setScanning(true);
             m.setRows(test::seed::rowsInEveryState());
             m.setScanning(false);
         }},
        {"further page", [](AppModel& m) {
             // Appends a copy of the first submission under the new id s_9 and says that no page
             // follows. A row is added and "Load more" goes in the same change. There must be a
             // loaded submission to copy.
             auto rows = m.submissions();
             Submission more = rows.front();
             more.id = "s_9";
             rows.push_back(more);
             m.setSubmissionsHasMore(false);
             m.setSubmissions(rows);
         }},
        {"status change", [](AppModel& m) {
             // Changes the second submission, s_2, which is the row standing open in the
             // submissions test. Its badge has to change while its details and the focused button
             // inside them stay.
             auto rows = m.submissions();
             rows[1].status = "paid";
             m.setSubmissions(rows);
         }},
        {"acceptance", [](AppModel& m) {
             // Follows an acceptance from start to end: t_1 is busy, then no longer, and then the
             // summary comes without the first offer and with 500 cents more. t_2 stays, so the
             // tests that hold on to it can run this change too. The summary must be loaded, as it
             // is read without a check.
             m.setAccepting({"t_1"});
             m.setAccepting({});
             Summary after = *m.summary();
             after.offers.erase(after.offers.begin());
             after.balance_cents += 500;
             m.setSummary(after);
         }},
    };
}

// Identity is what is tested: the pointers taken before the change must be the widgets found after
// it. A rebuilt row would look the same but lose the keyboard focus and the hover. t_2 and s_1 are
// used because none of the changes removes them.
TEST_F(EarningsPages, DashboardKeepsFocusAndHoverAcrossModelChanges) {
    for (const auto& change : rowChanges()) {
        SCOPED_TRACE(change.name);
        // Undoes the previous round: the load brings back the offers and submissions that the last
        // change altered, and the line after it clears the euro setting.
        ModelHarness::run(model().loadDashboard());
        model().setLocalCurrency(std::nullopt);
        DashboardView view(model());
        showActive(view);
        DashboardSummary* summary = view.summary();
        ASSERT_NE(summary, nullptr);
        auto* offer = static_cast<OfferRow*>(summary->offerList()->row("t_2"));
        ASSERT_NE(offer, nullptr);
        BrandButton* accept = offer->acceptButton();
        accept->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(accept->hasFocus());
        StatTile* tile = summary->tiles()[1];
        pointAt(tile);
        ASSERT_EQ(tile->lift(), 1);
        QWidget* recent = summary->recentList()->row("s_1");
        ASSERT_NE(recent, nullptr);

        change.apply(model());
        view.presentNow();
        ModelHarness::settle();

        EXPECT_EQ(view.summary(), summary);
        EXPECT_EQ(summary->offerList()->row("t_2"), offer);
        EXPECT_EQ(offer->acceptButton(), accept);
        EXPECT_EQ(QApplication::focusWidget(), accept);
        EXPECT_EQ(summary->tiles()[1], tile);
        EXPECT_TRUE(tile->hovering());
        EXPECT_EQ(tile->lift(), 1);
        EXPECT_EQ(summary->recentList()->row("s_1"), recent);
    }
}

// One new summary does three things at once: t_1 goes, t_3 appears in its place, and t_2 gets a
// new amount. The kept row must be the same widget with new contents, and the order must follow
// the model.
TEST_F(EarningsPages, DashboardRowsFollowTheModelInOrder) {
    ModelHarness::run(model().loadDashboard());
    DashboardView view(model());
    showActive(view);
    ListFrame* offers = view.summary()->offerList();
    QWidget* second = offers->row("t_2");
    const std::vector<std::string> keys = {"t_1", "t_2", "t_3"};
    ASSERT_EQ(shownKeys(*offers, keys), (std::vector<std::string>{"t_1", "t_2"}));

    Summary next = *model().summary();
    Summary::Offer added = next.offers.front();
    added.trajectory_id = "t_3";
    added.title = "New work";
    next.offers = {added, next.offers[1]};
    // 900 cents has to show up as $9.00 in the existing row of t_2, which proves that a kept row
    // is also brought up to date.
    next.offers[1].payout_cents = 900;
    model().setSummary(next);
    view.presentNow();
    ModelHarness::settle();
    EXPECT_EQ(shownKeys(*offers, keys), (std::vector<std::string>{"t_3", "t_2"}));
    EXPECT_EQ(offers->row("t_2"), second);
    EXPECT_EQ(offers->row("t_1"), nullptr);
    EXPECT_EQ(second->findChild<BrandLabel*>(QStringLiteral("amount"))->text().toStdString(), "$9.00");
    EXPECT_EQ(all<OfferRow>(view).size(), 2u) << "the accepted offer's row is gone";
    EXPECT_EQ(all<BrandButton>(view, QStringLiteral("accept")).size(), 2u);

    // With no offers left, the list must be empty, the text for that state must appear, and the
    // count beside the heading must go. The list itself stays, as it is still asked through the
    // old pointer.
    next.offers.clear();
    model().setSummary(next);
    view.presentNow();
    ModelHarness::settle();
    EXPECT_EQ(offers->rowCount(), 0);
    EXPECT_NE(named<QWidget>(view, QStringLiteral("noOffers")), nullptr);
    EXPECT_EQ(named<QWidget>(view, QStringLiteral("offerCount")), nullptr);
}

// An offer that goes while the keyboard is on its Accept (accepted in the
// tray, or gone from the service) hands the focus to the nearest offer's
// Accept: the one after it, else the one before.
TEST_F(EarningsPages, AnOfferThatGoesLeavesTheFocusOnTheNearestOffer) {
    struct Case {
        const char* gone;
        const char* focusedAfter;
    };
    // The service lists t_1 and then t_2. When t_1 goes, the focus moves to the offer after it,
    // t_2. When t_2 goes, none follows, so it moves back to t_1. The load in each round brings
    // both offers back.
    for (const Case& c : {Case{"t_1", "t_2"}, Case{"t_2", "t_1"}}) {
        SCOPED_TRACE(c.gone);
        ModelHarness::run(model().loadDashboard());
        DashboardView view(model());
        showActive(view);
        ListFrame* offers = view.summary()->offerList();
        BrandButton* accept = static_cast<OfferRow*>(offers->row(c.gone))->acceptButton();
        accept->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(accept->hasFocus());

        Summary after = *model().summary();
        std::erase_if(after.offers, [&](const Summary::Offer& offer) { return offer.trajectory_id == c.gone; });
        model().setSummary(after);
        view.presentNow();
        ModelHarness::settle();
        ASSERT_EQ(offers->row(c.gone), nullptr);
        EXPECT_EQ(QApplication::focusWidget(),
                  static_cast<OfferRow*>(offers->row(c.focusedAfter))->acceptButton());
    }
}

// A recent submission reads as one element: its line's texts joined.
TEST_F(EarningsPages, ARecentSubmissionIsOneElementNamedByItsTexts) {
    ModelHarness::run(model().loadDashboard());
    DashboardView view(model());
    showActive(view);
    QWidget* row = view.summary()->recentList()->row("s_1");
    ASSERT_NE(row, nullptr);
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(row);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), QAccessible::ListItem);
    // With no accessible children a screen reader cannot step into the row's labels, so the row's
    // own name has to carry all their texts, which the loop below checks one by one.
    EXPECT_EQ(a->childCount(), 0) << "no title, amount or badge apart";
    const QString name = a->text(QAccessible::Name);
    for (const auto* label : all<BrandLabel>(*row)) {
        if (!label->text().isEmpty()) {
            // Compared after simplified(), because the joined name may hold a text with its line
            // breaks and repeated spaces reduced.
            EXPECT_TRUE(name.contains(label->text().simplified())) << label->text().toStdString();
        }
    }
    EXPECT_TRUE(name.contains(QStringLiteral("Refactor parser"))) << name.toStdString();
}

// A submission row says it can open, and whether it is open now.
TEST_F(EarningsPages, ASubmissionRowIsExpandableAndSaysWhenItIsOpen) {
    ModelHarness::run(model().loadDashboard());
    SubmissionsView view(model());
    showActive(view);
    auto* entry = view.findChild<SubmissionEntry*>();
    ASSERT_NE(entry, nullptr);
    // Asked for once and used through all three rounds, which works because opening and closing
    // keeps the row's widget.
    QAccessibleInterface* row = QAccessible::queryAccessibleInterface(entry->hoverRow());
    for (const bool open : {false, true, false}) {
        SCOPED_TRACE(open);
        // Presses only when the wanted state differs from the present one: the first round checks
        // the closed row as it is, the second presses to open it and the third to close it. The
        // press goes through the accessibility action, as a screen reader would do it.
        if (open != view.expanded().has_value()) row->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        view.presentNow();
        ModelHarness::settle();
        EXPECT_TRUE(row->state().expandable);
        EXPECT_EQ(row->state().expanded, open);
        EXPECT_EQ(row->state().collapsed, !open);
    }
}

// Runs posted events without waiting for the workers (one is held at a gate).
void pump() {
    // Handling one event may post another, hence more than one round. processEvents() does not
    // carry out deleteLater(), so those events are sent separately; without that, replaced widgets
    // would linger and could hide a lost focus.
    for (int round = 0; round < 3; ++round) {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A threshold chip pressed from the keyboard keeps the focus while a slow
// service saves the change, and after it: on the same chip, or on the chip
// that stands for it when the reloaded choices rebuild the row.
TEST_F(EarningsPages, AThresholdChipKeepsTheFocusThroughASlowSave) {
    struct Case {
        const char* name;
        const char* choices;
    };
    // 5000 is in both lists but at different places: third in the first list, as before, and
    // second in the other. In the second case the focus must therefore follow the amount and not
    // the position.
    for (const Case& c : {Case{"same choices", "[1000, 2500, 5000]"}, Case{"new choices", "[1000, 5000, 10000]"}}) {
        SCOPED_TRACE(c.name);
        ModelHarness::run(model().loadPayouts());
        PayoutsView view(model());
        showActive(view);
        // The third chip of the usual choices, $50. It is not the current threshold, so pressing
        // it does send a change.
        Chip* chip = view.settingsCard()->chips()[2];
        chip->setFocus(Qt::TabFocusReason);
        auto gate = hold("POST", "/api/desktop/payouts/threshold", R"({"saved": true})");
        // Queued after showActive(), because showing the page loads the payouts too and would
        // otherwise use this reply up. It is meant for the reload that follows the save.
        service().queueReply("GET", "/api/desktop/payouts",
                             FakeReply::ok(std::string(R"({"threshold_cents": 5000, "thresholds_cents": )") + c.choices +
                                           R"(, "recipient_name": "Ada Lovelace", "redeemable_cents": 1250,
                                           "owed_cents": 0, "referral_credit_cents": 0, "retry_cents": 0,
                                           "can_redeem": true, "test_account": false, "history": []})"));
        ASSERT_TRUE(chip->hasFocus());
        QTest::keyClick(chip, Qt::Key_Space);
        // Waits until the request stands at the gate, so that the checks below are certain to look
        // at the page in the middle of the save.
        ASSERT_TRUE(ModelHarness::waitUntil([&] { return gate->arrived() == 1; }));
        view.presentNow();
        pump();
        ASSERT_TRUE(model().savingPayoutSettings());
        EXPECT_EQ(QApplication::focusWidget(), chip) << "while saving";
        // The other chips are disabled during the save but the pressed one is not: Qt takes the
        // focus away from a widget when it is disabled. It shows that it is waiting instead.
        for (Chip* other : view.settingsCard()->chips()) EXPECT_EQ(other->isEnabled(), other == chip);
        EXPECT_TRUE(chip->waiting());
        gate->open();
        ASSERT_TRUE(ModelHarness::waitUntil([this] { return !model().savingPayoutSettings(); }));
        view.presentNow();
        ModelHarness::settle();
        // Asks for the focused widget anew and does not reuse the old pointer, which may be gone
        // when the new choices have rebuilt the row.
        auto* focused = qobject_cast<Chip*>(QApplication::focusWidget());
        ASSERT_NE(focused, nullptr);
        EXPECT_EQ(focused->text().toStdString(), "$50");
        EXPECT_TRUE(focused->selected());
        EXPECT_TRUE(focused->isEnabled());
        EXPECT_FALSE(focused->waiting());
        EXPECT_TRUE(view.settingsCard()->isAncestorOf(focused));
    }
}

// The submissions side of the same check. The focus lies deep inside the open row, on the copy
// button of its details, while the other row is hovered, so rebuilding either row, or only the
// details, would be noticed.
TEST_F(EarningsPages, SubmissionsKeepFocusAndHoverAcrossModelChanges) {
    for (const auto& change : rowChanges()) {
        SCOPED_TRACE(change.name);
        ModelHarness::run(model().loadDashboard());
        model().setLocalCurrency(std::nullopt);
        SubmissionsView view(model());
        view.toggle("s_2");
        showActive(view);
        auto* list = view.findChild<ListFrame*>(QStringLiteral("list"));
        ASSERT_NE(list, nullptr);
        auto* open = dynamic_cast<SubmissionEntry*>(list->row("s_2"));
        auto* other = dynamic_cast<SubmissionEntry*>(list->row("s_1"));
        ASSERT_TRUE(open && other && open->detail());
        BrandButton* copy = open->detail()->copyButton();
        copy->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(copy->hasFocus());
        pointAt(other->hoverRow());
        ASSERT_TRUE(other->hoverRow()->hovering());

        change.apply(model());
        view.presentNow();
        ModelHarness::settle();

        EXPECT_EQ(view.findChild<ListFrame*>(QStringLiteral("list")), list);
        EXPECT_EQ(list->row("s_2"), open);
        EXPECT_EQ(list->row("s_1"), other);
        EXPECT_EQ(open->detail()->copyButton(), copy);
        EXPECT_EQ(QApplication::focusWidget(), copy);
        EXPECT_TRUE(other->hoverRow()->hovering());
        // Keys without a row are dropped, so s_9 matters only in the change that adds it. In each
        // case s_1 has to stay on top.
        EXPECT_EQ(shownKeys(*list, {"s_1", "s_2", "s_9"}).front(), "s_1") << "model order kept";
    }
}

TEST_F(EarningsPages, SubmissionRowsShowTheirNewContents) {
    ModelHarness::run(model().loadDashboard());
    SubmissionsView view(model());
    showActive(view);
    auto* list = view.findChild<ListFrame*>(QStringLiteral("list"));
    auto* entry = dynamic_cast<SubmissionEntry*>(list->row("s_1"));
    ASSERT_NE(entry, nullptr);
    ASSERT_FALSE(entry->line()->amountLabel()->isHidden());
    const QString dollars = entry->line()->amountLabel()->text();

    model().setLocalCurrency(kEuro);
    view.presentNow();
    // Compared with the earlier text and then searched for the sign, so the test does not depend
    // on how the locale sets spaces and commas.
    EXPECT_NE(entry->line()->amountLabel()->text(), dollars);
    EXPECT_TRUE(entry->line()->amountLabel()->text().contains(QStringLiteral("€")));

    // Opening and closing a row adds and removes only its details.
    view.toggle("s_1");
    view.presentNow();
    ASSERT_NE(entry->detail(), nullptr);
    EXPECT_TRUE(entry->hoverRow()->selected());
    view.toggle("s_1");
    view.presentNow();
    ModelHarness::settle();
    EXPECT_EQ(entry->detail(), nullptr);
    EXPECT_EQ(all<SubmissionDetail>(view).size(), 0u);
    EXPECT_EQ(list->row("s_1"), entry);

    // A narrowing search removes rows; clearing it brings new ones in model order.
    view.setSearch(QStringLiteral("Trip"));
    view.presentNow();
    ModelHarness::settle();
    EXPECT_EQ(list->row("s_1"), nullptr);
    QWidget* trip = list->row("s_2");
    view.setSearch(QString());
    view.presentNow();
    ModelHarness::settle();
    EXPECT_EQ(list->row("s_2"), trip);
    EXPECT_EQ(shownKeys(*list, {"s_1", "s_2"}), (std::vector<std::string>{"s_1", "s_2"}));
    EXPECT_EQ(all<SubmissionEntry>(view).size(), 2u);
    // A submission listed twice gets two rows; neither replaces the other.
    QWidget* first = list->row("s_1");
    // Rows are kept by id, so a repeated id is the hard case: the second s_1 needs a row of its
    // own, and looking up "s_1" must go on giving the first one.
    auto twice = model().submissions();
    twice.push_back(twice.front());
    model().setSubmissions(twice);
    view.presentNow();
    ModelHarness::settle();
    EXPECT_EQ(all<SubmissionEntry>(view).size(), 3u);
    EXPECT_EQ(list->row("s_1"), first);
    EXPECT_EQ(list->rowCount(), 4) << "three submissions and Load more";
}

// ---- payouts ---------------------------------------------------------------------

const char* const kNamed = R"({"threshold_cents": 2500, "thresholds_cents": [1000, 2500, 5000],
  "recipient_name": "Grace Hopper", "redeemable_cents": 1250, "owed_cents": 0, "referral_credit_cents": 0,
  "retry_cents": 0, "can_redeem": true, "test_account": false, "history": []})";

TEST_F(EarningsPages, ShowingThePageLoadsThePayouts) {
    // No load is run beforehand: showing the page has to start it, and exactly one request may go
    // out.
    PayoutsView view(model());
    view.show();
    ASSERT_TRUE(ModelHarness::waitUntil([this] { return model().payouts().has_value(); }));
    EXPECT_EQ(count("GET", "/api/desktop/payouts"), 1u);
}

// A reload, from its start to its end, keeps every widget of the loaded
// overview and updates them in place, whatever it brings: a rebuilt block
// floods a screen reader, which then drops what is said next (the word that
// the Refresh ended, the toast of a saved change).
TEST_F(EarningsPages, APayoutsReloadKeepsTheContentAndUpdatesItInPlace) {
    PayoutsView view(model());
    view.show();
    ASSERT_TRUE(ModelHarness::waitUntil([this] { return model().payouts().has_value() && !model().payoutsLoading(); }));
    view.presentNow();
    // The replies are made from kNamed by replacing one piece of text. If the wording there
    // changes, find() gives npos and replace() throws, so these pieces must stay the same as in
    // the constant.
    std::string raised = kNamed;
    const std::string balance = R"("redeemable_cents": 1250)";
    raised.replace(raised.find(balance), balance.size(), R"("redeemable_cents": 4000)");
    std::string higher = kNamed;
    const std::string threshold = R"("threshold_cents": 2500)";
    higher.replace(higher.find(threshold), threshold.size(), R"("threshold_cents": 5000)");
    // One payout in the history, asked for at `at`.
    const auto paidAt = [&higher](const char* at) {
        // Built on the reply with the higher threshold, so the cases with a payout in the history
        // still expect $50 to be selected.
        std::string paid = higher;
        const std::string none = R"("history": [])";
        paid.replace(paid.find(none), none.size(),
                     std::string(R"("history": [{"id": "p_1", "amount_cents": 2700, "currency": "USD", "status": "sent",
                       "label": "Sent", "color": "green", "detail": "Delivered.", "in_progress": false,
                       "created_at": ")") + at + R"("}])");
        return paid;
    };

    struct Case {
        const char* name;
        std::string reply;  // empty: the service's usual answer
        const char* redeemable;
        const char* checked;
        bool newHistory;  // the history, which holds no control, is listed anew
    };
    // The order of the cases matters, as each one is compared with what the case before it left on
    // the page. That is why the reply with the new name lists the history anew the first time and
    // not the second.
    for (const Case& c : {Case{"the same figures", "", "$12.50", "$25", false},
                          Case{"a new name and no payouts yet", kNamed, "$12.50", "$25", true},
                          Case{"the same again", kNamed, "$12.50", "$25", false},
                          Case{"a new balance", raised, "$40.00", "$25", false},
                          Case{"a new threshold", higher, "$12.50", "$50", false},
                          Case{"a payout listed", paidAt("2026-11-18T09:00:00Z"), "$12.50", "$50", true},
                          // Read to the same date: shown alike.
                          Case{"the same payout a second later", paidAt("2026-11-18T09:00:01Z"), "$12.50", "$50",
                               false}}) {
        SCOPED_TRACE(c.name);
        const QWidget* block = view.content();
        ASSERT_NE(block, nullptr);
        // The one shown: one replaced waits hidden for deletion.
        const QPointer<QWidget> history = named<QWidget>(*block, QStringLiteral("history"));
        ASSERT_FALSE(history.isNull());
        // Takes the visible widgets of the block except the history and what is inside it, since
        // the history alone may be replaced. QPointers show afterwards which of them were deleted.
        std::vector<QPointer<QWidget>> widgets;
        for (QWidget* widget : all<QWidget>(*block))
            if (widget != history && !history->isAncestorOf(widget)) widgets.emplace_back(widget);
        const std::size_t before = count("GET", "/api/desktop/payouts");
        if (!c.reply.empty()) service().queueReply("GET", "/api/desktop/payouts", FakeReply::ok(c.reply));
        view.refreshButton()->click();
        // What the click guarantees: its reload is asked for (it may even
        // have ended already on a loaded machine).
        ASSERT_TRUE(ModelHarness::waitUntil([&] { return count("GET", "/api/desktop/payouts") == before + 1; }));
        // The view is presented inside the condition, because its Refresh is over only when the
        // view has taken up the outcome of the load.
        ASSERT_TRUE(ModelHarness::waitUntil([&] {
            view.presentNow();
            return !view.refreshing() && !model().payoutsLoading();
        }));
        ModelHarness::settle();
        view.presentNow();
        EXPECT_EQ(view.content(), block);
        const auto gone = std::count_if(widgets.begin(), widgets.end(), [](const auto& w) { return w.isNull(); });
        EXPECT_EQ(gone, 0) << "widgets of " << widgets.size() << " rebuilt";
        // A replaced history is hidden first and deleted later, so either state counts as listed
        // anew. The value must match the case both ways: a history rebuilt without need fails as
        // well.
        EXPECT_EQ(history.isNull() || history->isHidden(), c.newHistory) << "the history was listed anew";
        const auto* amount = named<AmountLabel>(view, QStringLiteral("redeemable"));
        ASSERT_NE(amount, nullptr);
        EXPECT_EQ(amount->text().toStdString(), c.redeemable);
        const auto& chips = view.settingsCard()->chips();
        const auto on = std::find_if(chips.begin(), chips.end(), [](const Chip* chip) { return chip->selected(); });
        ASSERT_NE(on, chips.end());
        EXPECT_EQ((*on)->text().toStdString(), c.checked);
    }
}

// Refresh's end is heard for the reload the button started and for no
// other, worded from that load's outcome whatever the page shows: a failed
// first load shows no notice over figures, yet a Refresh that fails again
// failed.
TEST_F(EarningsPages, RefreshSaysHowTheReloadItStartedWent) {
    struct Page {
        const char* name;
        const char* path;  // the load that fails
        std::function<std::unique_ptr<EarningsPage>(AppModel&)> make;
        std::function<QCoro::Task<>(AppModel&)> load;
    };
    const auto dashboardLoad = [](AppModel& m) { return m.loadDashboard(); };
    const Page pages[] = {
        {"Dashboard", "/api/extension/summary", [](AppModel& m) { return std::make_unique<DashboardView>(m); },
         dashboardLoad},
        {"Submissions", "/api/extension/summary", [](AppModel& m) { return std::make_unique<SubmissionsView>(m); },
         dashboardLoad},
        {"Payouts", "/api/desktop/payouts", [](AppModel& m) { return std::make_unique<PayoutsView>(m); },
         [](AppModel& m) { return m.loadPayouts(); }},
    };
    // Three pages, each with the first load good or failed, the reload good or failed, and the
    // reload started by the button or from elsewhere: 24 runs in all.
    for (const Page& page : pages) {
        for (const bool firstLoads : {true, false}) {
            for (const bool reloads : {true, false}) {
                for (const bool byButton : {true, false}) {
                    SCOPED_TRACE(std::string(page.name) + (firstLoads ? ", first load ok" : ", first load failed") +
                                 (reloads ? ", reload ok" : ", reload failed") +
                                 (byButton ? ", by Refresh" : ", by another"));
                    // A new harness for each run and not the fixture's, so that no error, figure
                    // or queued reply of one combination reaches the next.
                    ModelHarness harness(options());
                    AppModel& m = harness.model();
                    const auto failNext = [&] {
                        harness.service().queueReply("GET", page.path,
                                                     FakeReply::json(500, R"({"error": "Busy."})"));
                    };
                    if (!firstLoads) failNext();
                    ModelHarness::run(page.load(m));
                    // Confirms that the first load ended as the combination demands. Only the
                    // error of the page under test can be set, so asking for either serves all
                    // three pages.
                    ASSERT_EQ(m.dashboardError().has_value() || m.payoutsError().has_value(), !firstLoads);
                    // Payouts loads again as it shows: nobody's Refresh either.
                    if (!firstLoads && std::string(page.name) == "Payouts") failNext();
                    auto view = page.make(m);
                    showActive(*view);
                    ASSERT_TRUE(ModelHarness::waitUntil([&] { return !m.payoutsLoading(); }));
                    view->presentNow();
                    BrandButton* refresh = view->refreshButton();
                    refresh->setFocus(Qt::TabFocusReason);
                    auto* announcer = view->findChild<Announcer*>();
                    ASSERT_NE(announcer, nullptr);
                    QStringList said;
                    // Installed only after the page has loaded and the button has the focus, so
                    // nothing said before the reload ends up in the list.
                    Heard heard(announcer, said);

                    if (!reloads) failNext();
                    bool waited = false;
                    if (byButton) {
                        QTest::keyClick(refresh, Qt::Key_Space);
                        ASSERT_TRUE(ModelHarness::waitUntil([&] { return !view->refreshing(); }));
                    } else {
                        // Looked at on every turn of the event loop while the load runs.
                        QTimer watch;
                        // An interval of 0 fires each time the event loop has nothing else to do.
                        // A short wait of the button during the load is thus seen, which a single
                        // check after the load would miss.
                        watch.setInterval(0);
                        QObject::connect(&watch, &QTimer::timeout, [&] { waited = waited || view->refreshing(); });
                        watch.start();
                        ModelHarness::run(page.load(m));
                    }
                    view->presentNow();
                    ModelHarness::settle();
                    EXPECT_FALSE(waited) << "the button waited for a load it did not start";
                    EXPECT_FALSE(refresh->waiting());
                    ASSERT_TRUE(refresh->hasFocus());
                    QStringList expected;
                    if (byButton) expected << (reloads ? QStringLiteral("Refreshed") : QStringLiteral("Couldn't refresh: Busy."));
                    // Joined into one string, so that a missing, doubled or wrong announcement can
                    // be read off the failure. For a load that the button did not start, nothing
                    // at all may be said.
                    EXPECT_EQ(said.join(QStringLiteral(" | ")).toStdString(),
                              expected.join(QStringLiteral(" | ")).toStdString());
                }
            }
        }
    }
}

// A load started while the Refresh's own is in flight (the periodic one, an
// upload's) supersedes it: the model drops the older reply. The Refresh ends
// with the load that brings what the page shows, and is worded from it; it
// does not say "Refreshed" while that one runs and then fails.
TEST_F(EarningsPages, RefreshOvertakenByAnotherLoadSaysHowTheLastOneWent) {
    ModelHarness::run(model().loadDashboard());
    ASSERT_TRUE(model().summary().has_value());
    // The Refresh's summary is held; the other load's, asked while it is
    // held, is answered after it and fails.
    const auto held = hold("GET", "/api/extension/summary", test::FakeEndpoints::kSummary);
    DashboardView view(model());
    showActive(view);
    view.presentNow();
    BrandButton* refresh = view.refreshButton();
    refresh->setFocus(Qt::TabFocusReason);
    QStringList said;
    Heard heard(view.findChild<Announcer*>(), said);

    QTest::keyClick(refresh, Qt::Key_Space);
    // The Refresh's own request has to be at the gate before the failure is queued; otherwise it
    // could take the failing reply itself, and there would be no overtaking.
    ASSERT_TRUE(ModelHarness::waitUntil([&] { return held->arrived() == 1; }));
    service().queueReply("GET", "/api/extension/summary", FakeReply::json(500, R"({"error": "Busy."})"));
    // Starts the load without waiting for it, so that both are under way at once.
    launch(model().loadDashboard());
    // Lets the older, good reply through. If the page worded its message from it, "Refreshed"
    // would be heard here, alone or before the failure.
    held->open();
    ASSERT_TRUE(ModelHarness::waitUntil([&] {
        view.presentNow();
        return !view.refreshing() && model().dashboardError().has_value();
    }));
    ModelHarness::settle();
    view.presentNow();
    EXPECT_EQ(said.join(QStringLiteral(" | ")).toStdString(), "Couldn't refresh: Busy.");
}

// The editor opens with the saved name, sends the typed one without the blanks around it, and
// closes after the save. The name shown afterwards comes from the reload, for which the reply with
// the new name is queued before the click.
TEST_F(EarningsPages, SavingTheNameFromTheCard) {
    ModelHarness::run(model().loadPayouts());
    PayoutsView view(model());
    PayoutSettingsCard* card = view.settingsCard();
    ASSERT_NE(card, nullptr);
    EXPECT_FALSE(card->editorShown());
    EXPECT_EQ(card->savedName()->text().toStdString(), "Ada Lovelace");

    card->changeButton()->click();
    EXPECT_TRUE(card->editorShown());
    EXPECT_EQ(card->nameField()->text().toStdString(), "Ada Lovelace");
    card->nameField()->setText(QStringLiteral("  Grace Hopper\t"));
    service().queueReply("GET", "/api/desktop/payouts", FakeReply::ok(kNamed));
    card->saveButton()->click();
    ASSERT_TRUE(waitForToast());
    ASSERT_TRUE(ModelHarness::waitUntil([this] { return !model().savingPayoutSettings(); }));
    ModelHarness::settle();
    view.presentNow();

    EXPECT_EQ(view.settingsCard(), card) << "the card lives on across reloads";
    EXPECT_FALSE(card->editorShown());
    EXPECT_EQ(card->savedName()->text().toStdString(), "Grace Hopper");
    EXPECT_NE(bodyOf("POST", "/api/desktop/payouts/recipient").find(R"("name":"Grace Hopper")"), std::string::npos)
        << "sent trimmed";
    EXPECT_EQ(toast().toStdString(), "Payout name saved.");
}

// A name needs at least two characters after which the service decides: "G" is stopped in the
// card, "Gr" is sent and refused. After the refusal the editor stays open with the text as typed,
// so the user can correct it.
TEST_F(EarningsPages, AFailedNameSaveKeepsTheTypedText) {
    ModelHarness::run(model().loadPayouts());
    PayoutsView view(model());
    PayoutSettingsCard* card = view.settingsCard();
    card->change();
    card->nameField()->setText(QStringLiteral("G"));
    EXPECT_FALSE(card->saveButton()->isEnabled());
    // Emitted by hand, because Enter reaches the save without the button; a disabled button alone
    // would not stop it.
    emit card->nameField()->returnPressed();
    EXPECT_FALSE(model().savingPayoutSettings()) << "a one-letter name is never sent";

    card->nameField()->setText(QStringLiteral("Gr"));
    service().queueReply("POST", "/api/desktop/payouts/recipient",
                         FakeReply::json(400, R"({"error": "Use your full name."})"));
    card->saveButton()->click();
    ASSERT_TRUE(waitForToast());
    ASSERT_TRUE(ModelHarness::waitUntil([this] { return !model().savingPayoutSettings(); }));
    view.presentNow();
    EXPECT_EQ(toast().toStdString(), "Couldn't save your payout name. Use your full name.");
    EXPECT_TRUE(card->editorShown());
    EXPECT_EQ(card->nameField()->text().toStdString(), "Gr");
}

// A reload brings the saved name again, and the card must not write it over the text being typed.
// The card has to be the same object, still editing.
TEST_F(EarningsPages, EditingSurvivesAReload) {
    ModelHarness::run(model().loadPayouts());
    PayoutsView view(model());
    PayoutSettingsCard* card = view.settingsCard();
    card->change();
    card->nameField()->setText(QStringLiteral("Half typed"));
    ModelHarness::run(model().loadPayouts());
    view.presentNow();
    ModelHarness::settle();
    ASSERT_EQ(view.settingsCard(), card);
    EXPECT_TRUE(card->editing());
    EXPECT_EQ(card->nameField()->text().toStdString(), "Half typed");
}

// The save, like a reload, has to run on after its page is gone, and its toast is kept by the
// model, where another page can show it.
TEST_F(EarningsPages, ASaveOutlivesItsPage) {
    ModelHarness::run(model().loadPayouts());
    auto view = std::make_unique<PayoutsView>(model());
    auto gate = hold("POST", "/api/desktop/payouts/recipient", R"({"saved": true})");
    view->settingsCard()->change();
    view->settingsCard()->nameField()->setText(QStringLiteral("Grace"));
    view->settingsCard()->save();
    ASSERT_TRUE(model().savingPayoutSettings());
    view.reset();
    gate->open();
    ASSERT_TRUE(ModelHarness::waitUntil([this] { return !model().savingPayoutSettings(); }));
    EXPECT_EQ(toast().toStdString(), "Payout name saved.");
}

// The usual choices are 1000, 2500 and 5000 cents with 2500 current, so chips()[1] is selected and
// chips()[2] reads "$50".
TEST_F(EarningsPages, ChoosingAThreshold) {
    ModelHarness::run(model().loadPayouts());
    PayoutsView view(model());
    PayoutSettingsCard* card = view.settingsCard();
    ASSERT_EQ(card->chips().size(), 3u);
    EXPECT_TRUE(card->chips()[1]->selected());
    EXPECT_EQ(card->chips()[2]->text().toStdString(), "$50");

    card->chips()[1]->click();
    EXPECT_FALSE(model().savingPayoutSettings()) << "the current threshold sends nothing";

    auto gate = hold("POST", "/api/desktop/payouts/threshold", R"({"saved": true})");
    card->chips()[2]->click();
    ASSERT_TRUE(model().savingPayoutSettings());
    view.presentNow();
    // The page is never shown here, so no chip has the keyboard focus and all of them are
    // disabled. In the slow save from the keyboard above, the focused chip stays enabled.
    for (Chip* chip : view.settingsCard()->chips()) EXPECT_FALSE(chip->isEnabled());
    EXPECT_TRUE(view.settingsCard()->chips()[1]->selected()) << "the selection moves only with the reload";
    gate->open();
    ASSERT_TRUE(ModelHarness::waitUntil([this] { return !model().savingPayoutSettings() && model().toast(); }));
    EXPECT_EQ(count("POST", "/api/desktop/payouts/threshold"), 1u);
    EXPECT_NE(bodyOf("POST", "/api/desktop/payouts/threshold").find(R"("threshold_cents":5000)"), std::string::npos);
    EXPECT_EQ(toast().toStdString(), "Payout threshold set to $50.");
}

// Nothing on the page moves before the service has agreed, so there is nothing to take back after
// a refusal: the second chip is still the selected one.
TEST_F(EarningsPages, AFailedThresholdChangeSaysWhy) {
    ModelHarness::run(model().loadPayouts());
    PayoutsView view(model());
    service().queueReply("POST", "/api/desktop/payouts/threshold",
                         FakeReply::json(400, R"({"error": "Pick one of the listed amounts."})"));
    view.settingsCard()->chips()[0]->click();
    ASSERT_TRUE(ModelHarness::waitUntil([this] { return !model().savingPayoutSettings() && model().toast(); }));
    view.presentNow();
    EXPECT_EQ(toast().toStdString(), "Couldn't change your payout threshold. Pick one of the listed amounts.");
    EXPECT_TRUE(view.settingsCard()->chips()[1]->selected());
}

// The confirmation stays open while the model changes beneath it, so its amount has to be kept up
// to date. Otherwise the user would agree to a figure that no longer holds. No request may go out
// before the answer.
TEST_F(EarningsPages, RedeemAsksFirstWithATitleThatFollowsTheOverview) {
    ModelHarness::run(model().loadPayouts());
    PayoutsView view(model());
    ASSERT_TRUE(view.redeemButton()->isEnabled());
    view.redeemButton()->click();
    ASSERT_TRUE(view.confirming());
    EXPECT_EQ(view.confirmation()->text().toStdString(), "Redeem $12.50 as a gift card?");
    EXPECT_EQ(count("POST", "/api/desktop/payouts/redeem"), 0u);

    auto changed = *model().payouts();
    // With nothing to retry the title names the redeemable 1250 cents. An amount to retry takes
    // its place, so 500 gives $5.00 and not the sum of the two.
    changed.retry_cents = 500;
    model().setPayouts(changed);
    view.presentNow();
    EXPECT_EQ(view.confirmation()->text().toStdString(), "Redeem $5.00 as a gift card?");

    view.confirmRedeem();
    EXPECT_FALSE(view.confirming());
    ASSERT_TRUE(ModelHarness::waitUntil([this] { return !model().redeeming() && model().toast(); }));
    EXPECT_EQ(count("POST", "/api/desktop/payouts/redeem"), 1u);
    // The toast says $12.50 and not the title's $5.00, because setPayouts() changed only the model
    // and not the fake service.
    EXPECT_EQ(toast().toStdString(),
              "$12.50 is on its way to contributor@example.com. Watch for an email from Tremendous.");
}

TEST_F(EarningsPages, CancelledRedeemSendsNothingAndAFailedOneSaysWhy) {
    ModelHarness::run(model().loadPayouts());
    PayoutsView view(model());
    view.askToRedeem();
    view.cancelRedeem();
    EXPECT_FALSE(view.confirming());
    // Gives a request sent by mistake the time to arrive. Counted straight after the cancel, it
    // could still be on its way and be missed.
    ModelHarness::settle();
    EXPECT_EQ(count("POST", "/api/desktop/payouts/redeem"), 0u);

    // hold() answers with success only, so the gate and the 429 are set up by hand here, and the
    // gate is added to gates_ for TearDown().
    auto gate = std::make_shared<test::ReplyGate>();
    gates_.push_back(gate);
    service().route("POST", "/api/desktop/payouts/redeem",
                    [gate](const test::RecordedRequest&, const std::vector<std::string>&) {
                        gate->pass();
                        return FakeReply::json(429, R"({"error": "One redemption a day."})");
                    });
    view.askToRedeem();
    view.confirmRedeem();
    ASSERT_TRUE(model().redeeming());
    view.presentNow();
    EXPECT_EQ(view.redeemButton()->text().toStdString(), "Redeeming…");
    EXPECT_FALSE(view.redeemButton()->isEnabled());
    gate->open();
    ASSERT_TRUE(ModelHarness::waitUntil([this] { return !model().redeeming() && model().toast(); }));
    EXPECT_EQ(toast().toStdString(), "Couldn't redeem. One redemption a day.");
}

// The same two forms as on the dashboard: without an overview the failure fills the page, while
// over a loaded one it becomes a notice and the redeem card stays. The load between them succeeds
// because the queued 503 has been used up.
TEST_F(EarningsPages, PayoutLoadFailures) {
    service().queueReply("GET", "/api/desktop/payouts",
                         FakeReply::json(503, R"({"error": "Payouts are down for maintenance."})"));
    ModelHarness::run(model().loadPayouts());
    PayoutsView view(model());
    view.presentNow();
    ASSERT_NE(named<QWidget>(view, QStringLiteral("failed")), nullptr);
    EXPECT_TRUE(texts(view).contains(QStringLiteral("Payouts are down for maintenance.")));

    ModelHarness::run(model().loadPayouts());
    service().queueReply("GET", "/api/desktop/payouts", FakeReply::json(500, R"({"error": "Busy."})"));
    ModelHarness::run(model().loadPayouts());
    view.presentNow();
    EXPECT_EQ(view.notice()->messageLabel()->text().toStdString(), "Couldn't refresh: Busy.");
    EXPECT_FALSE(view.notice()->isHidden());
    EXPECT_NE(named<QWidget>(view, QStringLiteral("redeemCard")), nullptr);
}

}  // namespace
}  // namespace vt
