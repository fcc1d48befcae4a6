// Screenshots of the Sessions page in light and dark: rows in every state,
// each empty state, the inspector and the confirmation for flagged sessions.
#include "sessions/SessionsView.h"

#include "app/screens/ScreenShots.h"
#include "app/support/ModelHarness.h"
#include "app/support/ModelSeed.h"
#include "model/AppModel.h"
#include "sessions/SessionsTableModel.h"
#include "theme/Appearance.h"

#include <QApplication>
#include <QMessageBox>
#include <QPainter>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>

namespace vt {
namespace {

using test::ModelHarness;
using State = SessionRow::State;

// Seeds a model with rows, builds a page over it with a fixed size and clock, and saves pictures
// of it in light and dark. Most tests hand renderBoth a callback that builds the page; the
// keyboard and confirmation tests run their own loop over the two schemes, because they need a
// live window or a second window in the picture. The model has to be complete before page() is
// called, since page() presents at once. Rows are picked by their fixed places in everyState(): 3
// is ready, 4 has grown, 5 is flagged.
const QSize pageSize(1180, 720);
// An hour after the seeded rows were last active.
const Instant fixedNow = Instant{std::chrono::sys_days{std::chrono::year{2026} / 3 / 14}} + std::chrono::hours(10);

// Applies an enabled-sources change and lets the scan it starts finish, so
// rows seeded afterwards stay.
void enable(ModelHarness& h, std::set<SessionSource> sources) {
    if (h->enabledSources() != sources) h->setEnabledSources(std::move(sources));
    // A failed assertion leaves only this helper, not the calling test, which then goes on with
    // whatever state the model has.
    ASSERT_TRUE(ModelHarness::waitUntil([&] { return !h->scanning(); }));
    ModelHarness::settle();
}

// Rows under the harness's home, so that the inspector shows "~" paths.
std::vector<SessionRow> everyState(const std::filesystem::path& home) {
    // The edits below rely on the seed's order: row 3 must have an identity and row 4 must exist.
    // The Codex row is appended at the end so that these places, which the tests use as well, do
    // not shift.
    std::vector<SessionRow> rows = test::seed::rowsInEveryState(home / ".claude");
    rows[4].estimate.tips = {"Sessions with tests earn more."};  // grown
    rows[3].identity->messageCount = 1284;
    SessionRow codex = test::seed::row(home / ".codex/sessions/2026/03/14/rollout-9.jsonl", State::ready(),
                                       test::seed::eligibleEstimate(250, 250), SessionSource::codex);
    codex.identity->title = "Port the billing export to the new queue";
    rows.push_back(codex);
    return rows;
}

// The caller owns the returned page. The clock and the prepare callback are applied before
// presentNow(), so the first presentation already has the fixed time and, where given, the search
// text.
SessionsView* page(AppModel& model, const std::function<void(SessionsView&)>& prepare = {}) {
    auto* view = new SessionsView(model);
    view->setNow([] { return fixedNow; });
    if (prepare) prepare(*view);
    view->presentNow();
    return view;
}

TEST(SessionsScreens, RowsInEveryState) {
    ModelHarness h;
    enable(h, {SessionSource::codex, SessionSource::claudeCode, SessionSource::cursor});
    h->setRows(everyState(h.home()));
    h->setEstimateError(QStringLiteral("Couldn't get estimates from Vellumtide. They'll show once it's reachable."));
    test::renderBoth("sessions-rows", pageSize, [&] { return page(h.model()); });
    std::unique_ptr<SessionsView> view(page(h.model()));
    // Eleven seeded rows and the appended Codex row, with no filter or search to hide any.
    EXPECT_EQ(view->tableModel()->rowCount(), 12);
}

TEST(SessionsScreens, InspectorOpen) {
    ModelHarness h;
    enable(h, {SessionSource::codex, SessionSource::claudeCode, SessionSource::cursor});
    h->setRows(everyState(h.home()));
    h->setSessionSelection({h->rows()[4].id()});  // grown: estimate, lists, resend note, Send
    test::renderBoth("sessions-inspector", pageSize, [&] { return page(h.model()); });
    // The next page is built anew and takes this choice from the model; nothing of the previous
    // picture's page is reused.
    h->setSessionSelection({h->rows()[5].id()});  // flagged: content check card
    test::renderBoth("sessions-inspector-flagged", pageSize, [&] { return page(h.model()); });
}

// The demo with the user's own sessions, never priced (one still being read),
// then the inspector of a ready one.
TEST(SessionsScreens, DemoRowsNotPriced) {
    ModelHarness::Options options;
    options.demo = true;
    ModelHarness h(options);
    enable(h, {SessionSource::codex, SessionSource::claudeCode, SessionSource::cursor});
    std::vector<SessionRow> rows = everyState(h.home());
    // Replaces every estimate, including the grown row's tips and the Codex row's price, but
    // leaves the states alone, so the row still being read stays so.
    for (SessionRow& row : rows) row.estimate = ValueEstimate::pending();
    h->setRows(rows);
    test::renderBoth("sessions-demo", pageSize, [&] { return page(h.model()); });
    h->setSessionSelection({h->rows()[3].id()});  // ready
    test::renderBoth("sessions-demo-inspector", pageSize, [&] { return page(h.model()); });
}

TEST(SessionsScreens, EachEmptyState) {
    // Enabled sources, scanning and filter are set on the model, while the search belongs to the
    // view and is passed through page()'s callback. The last field says whether there are rows for
    // the search or filter to hide.
    struct Case {
        const char* name;
        std::set<SessionSource> enabled;
        bool scanning;
        QString search;
        std::optional<SessionSource> filter;
        bool rows;
    };
    const std::set<SessionSource> all = {SessionSource::codex, SessionSource::claudeCode, SessionSource::cursor};
    const std::vector<Case> cases = {
        {"sessions-empty-reading", all, true, "", std::nullopt, false},
        {"sessions-empty-not-looking", {}, false, "", std::nullopt, false},
        {"sessions-empty-no-matches", all, false, "zebra crossing", std::nullopt, true},
        {"sessions-empty-no-sessions", all, false, "", std::nullopt, false},
        {"sessions-empty-no-source", all, false, "", SessionSource::cursor, true},
    };
    for (const Case& c : cases) {
        ModelHarness h;
        enable(h, c.enabled);
        if (c.rows) h->setRows(everyState(h.home()));
        // Has to come after enable(), which waits for scanning to end and would wait in vain if
        // the flag were already up.
        h->setScanning(c.scanning);
        h->setSessionSourceFilter(c.filter);
        test::renderBoth(c.name, pageSize, [&] {
            return page(h.model(), [&](SessionsView& v) { v.setSearch(c.search); });
        });
        std::unique_ptr<SessionsView> view(page(h.model(), [&](SessionsView& v) { v.setSearch(c.search); }));
        // This page is never shown, so isVisible() would be false whatever it displays.
        // isVisibleTo() asks whether the overlay would appear once the page does.
        EXPECT_TRUE(view->emptyOverlay()->isVisibleTo(view.get())) << c.name;
    }
}

// The table as the keyboard leaves it: the ring on the keyboard's row, a
// selected "Needs review" row (its badge keeps its edge on the selection's
// fill), and the inspector open beside a focused table.
TEST(SessionsScreens, KeyboardOnTheTable) {
    ModelHarness h;
    enable(h, {SessionSource::codex, SessionSource::claudeCode, SessionSource::cursor});
    h->setRows(everyState(h.home()));
    struct Case {
        const char* name;
        std::set<std::filesystem::path> chosen;
    };
    // Takes ids from the model's rows, so it must follow setRows().
    const Case cases[] = {
        {"sessions-keyboard-selected", {h->rows()[3].id(), h->rows()[5].id()}},  // ready and flagged
        {"sessions-keyboard-inspector", {h->rows()[5].id()}},
    };
    auto& appearance = Appearance::instance();
    for (const Case& c : cases) {
        h->setSessionSelection(c.chosen);
        for (const auto scheme : {Appearance::Scheme::Light, Appearance::Scheme::Dark}) {
            appearance.setScheme(scheme);
            std::unique_ptr<SessionsView> view(page(h.model()));
            view->resize(pageSize);
            view->show();
            view->activateWindow();
            // Keyboard focus takes effect only in an active window, so the picture waits for
            // activation.
            ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
            // The table sorts its rows, so the flagged row's place in the model is turned into its
            // place on screen.
            const int flagged = view->tableModel()->displayRowOf(5);
            // NoUpdate moves the current row without touching the selection, which must stay as
            // the case chose it.
            view->table()->selectionModel()->setCurrentIndex(view->tableModel()->index(flagged, 0),
                                                             QItemSelectionModel::NoUpdate);
            // The Tab reason makes this count as focus gained from the keyboard, which is what the
            // ring is for.
            view->table()->setFocus(Qt::TabFocusReason);
            for (int i = 0; i < 3; ++i) QApplication::processEvents();
            const bool dark = scheme == Appearance::Scheme::Dark;
            view->grab().save(test::screensDir() + QLatin1Char('/') + QString::fromLatin1(c.name) +
                              (dark ? "-dark.png" : "-light.png"));
        }
    }
    // Appearance is one shared instance, so the scheme is put back for the tests that follow.
    appearance.setScheme(Appearance::Scheme::Light);
}

TEST(SessionsScreens, ConfirmationForFlaggedSessions) {
    ModelHarness h;
    enable(h, {SessionSource::codex, SessionSource::claudeCode, SessionSource::cursor});
    std::vector<SessionRow> rows = everyState(h.home());
    // A second flagged row with a different reason, so that the question is about more than one
    // session.
    rows.push_back(test::seed::row(h.home() / ".claude/projects/-home-ann-code-notes/notes.jsonl",
                                   State::flagged({"possible_minors"}), test::seed::eligibleEstimate(100, 200)));
    h->setRows(rows);
    h->setSessionSelection({h->rows()[5].id(), h->rows().back().id()});
    auto& appearance = Appearance::instance();
    for (const auto scheme : {Appearance::Scheme::Light, Appearance::Scheme::Dark}) {
        appearance.setScheme(scheme);
        std::unique_ptr<SessionsView> view(page(h.model()));
        view->resize(pageSize);
        view->show();
        // Both chosen rows are flagged and none is ready, the case in which sending asks first.
        view->sendChosen();
        QMessageBox* box = view->confirmation();
        ASSERT_NE(box, nullptr);
        box->show();
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
        // The message box is a window of its own and is missing from the page's grab, so the two
        // are grabbed apart and composed below.
        QImage shot = view->grab().toImage();
        const QImage dialog = box->grab().toImage();
        QPainter p(&shot);
        // An alpha of 70 out of 255 darkens the page by a little over a quarter.
        p.fillRect(shot.rect(), QColor(0, 0, 0, 70));
        // Centres the dialog across the page: with a page 1180 wide and a dialog 420 wide it
        // starts at 380.
        p.drawImage(QPoint((shot.width() - dialog.width()) / 2, 90), dialog);
        // The painter must let go of the image before it is saved.
        p.end();
        const bool dark = scheme == Appearance::Scheme::Dark;
        shot.save(test::screensDir() + (dark ? "/sessions-confirm-dark.png" : "/sessions-confirm-light.png"));
        // Closes the question without sending, before the page that opened it goes at the end of
        // the iteration.
        box->reject();
    }
    appearance.setScheme(Appearance::Scheme::Light);
}

}  // namespace
}  // namespace vt
