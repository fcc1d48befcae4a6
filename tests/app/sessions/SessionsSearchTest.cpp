// The sessions search as the page runs it (cached keys, a longer query
// narrowing the last one's rows, the order kept between keystrokes) lists
// exactly the rows the plain filter does, in the same order, through a
// sequence of queries that extend, shorten and replace each other, with
// accents, case and both Unicode forms, and with rows, filter and sort
// changing in between.
#include "sessions/SessionsView.h"

#include "app/support/ModelHarness.h"
#include "app/support/ModelSeed.h"
#include "model/AppModel.h"
#include "sessions/SessionsTableModel.h"

#include <QHeaderView>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

namespace vt {
namespace {

using test::ModelHarness;
using P = SessionsPresenter;
using State = SessionRow::State;

// Drives one page through a long chain of searches and model changes and compares two lists of ids
// after each step. shownIds() reads what the table holds, the product of the page's own
// incremental search; plainIds() computes the answer afresh from the model's visible rows with the
// view's current search and sort. Page and model are shared by all steps, so what a step tests
// depends on those before it: moving or removing one changes which earlier result the next query
// starts from.
const Instant fixedNow = Instant{std::chrono::sys_days{std::chrono::year{2026} / 3 / 14}} + std::chrono::hours(12);

// The minutes set both the age and the top of the estimate: 30 gives a row last active at 11:30
// and priced 100 to 130. Sorting by time and by estimate therefore both have something to order.
// The path lies under .claude whatever the source, and the project name becomes part of the
// folder's name.
SessionRow made(const std::string& project, const std::string& file, std::optional<std::string> title, int minutesAgo,
                SessionSource source = SessionSource::claudeCode) {
    SessionRow row = test::seed::row("/home/ann/.claude/projects/-home-ann-code-" + project + "/" + file + ".jsonl",
                                     State::ready(), test::seed::eligibleEstimate(100, 100 + minutesAgo), source);
    row.identity->title = std::move(title);
    row.session.modified = fixedNow - std::chrono::minutes(minutesAgo);
    return row;
}

// Equal ages come in pairs (a1 and a2, a7 and a8, b1 and b2), so the order among ties is compared
// too. The titles cover letters whose case folding is unusual: ß against SS, the two small sigmas,
// the dotted capital İ, the Kelvin sign that folds to k, and a Deseret letter that takes two
// UTF-16 units. Each call builds a new vector, so a step may edit its copy freely.
std::vector<SessionRow> rows() {
    return {
        made("billing", "a1", "Café au lait", 5),
        made("billing", "a2", "Cafe\u0301 crème", 5),  // decomposed, same time as a1
        made("kitchen", "a3", "CAFÉ MENU", 9, SessionSource::codex),
        made("Straße", "a4", "Street names", 2),
        made("stadt", "a5", "STRASSE", 30, SessionSource::cursor),
        made("x", "a6", "İstanbul trip", 1),
        made("y", "a7", std::nullopt, 7),  // titled by its file name
        made("z", "checkout-a8", std::nullopt, 7),
        made("cafe", "a9", "Unrelated", 11),
        made("greek", "b1", "ΣΊΣΥΦΟΣ", 3),
        made("greek", "b2", "σίσυφος", 3),
        made("deseret", "b3", "\U00010400 letters", 4),
        made("blank", "b4", "with  two spaces", 8, SessionSource::codex),
        made("kelvin", "b5", "\u212A degrees", 6),
    };
}

QStringList shownIds(SessionsView& view) {
    QStringList out;
    for (const SessionRow& row : view.tableModel()->rows()) out << QString::fromStdString(row.id().string());
    return out;
}

// shownOrder() gives positions in the vector it is passed, so the visible rows are kept in one
// local snapshot and the ids are read from that same snapshot.
QStringList plainIds(AppModel& model, const SessionsView& view) {
    const std::vector<SessionRow> visible = model.visibleRows();
    QStringList out;
    for (int i : P::shownOrder(visible, model.sessionSourceFilter(), view.search(), view.sortOrder()))
        out << QString::fromStdString(visible[static_cast<size_t>(i)].id().string());
    return out;
}

TEST(SessionsSearch, TypingListsWhatThePlainFilterListsInItsOrder) {
    ModelHarness h;
    h->setRows(rows());
    SessionsView view(h.model());
    view.setNow([] { return fixedNow; });
    view.resize(1100, 700);
    view.presentNow();

    // Each step types a query or changes what lies under the search.
    const auto query = [&](const QString& text) { return [&view, text] { view.setSearch(text); }; };
    // The title is captured by value because the change runs later, when its step comes up. The
    // path stays the same, so the model sees a known row with new text, and the search must notice
    // although the query has not changed.
    const auto retitle = [&](int index, std::string title) {
        return [&h, index, title] {
            SessionRow row = h->rows()[static_cast<size_t>(index)];
            row.identity->title = title;
            h->setRow(index, row);
        };
    };
    // Changes the time only and leaves the estimate. With touch(8, 0), a9 goes from 11 minutes ago
    // to now and passes a6, the newest until then at one minute.
    const auto touch = [&](int index, int minutesAgo) {
        return [&h, index, minutesAgo] {
            SessionRow row = h->rows()[static_cast<size_t>(index)];
            row.session.modified = fixedNow - std::chrono::minutes(minutesAgo);
            h->setRow(index, row);
        };
    };
    // The queries are ordered to lengthen (c, ca, caf), shorten (back to caf) and replace one
    // another (str), so narrowing the last result is right for some steps and wrong for others.
    // The sort steps emit the header's sectionClicked signal directly, which needs no pointer
    // position.
    const std::vector<std::pair<const char*, std::function<void()>>> steps = {
        {"c", query(QStringLiteral("c"))},
        {"ca", query(QStringLiteral("ca"))},
        {"caf", query(QStringLiteral("caf"))},
        {"café", query(QStringLiteral("café"))},
        {"cafe + combining accent", query(QStringLiteral("cafe\u0301"))},
        {"CAFÉ", query(QStringLiteral("CAFÉ"))},
        {"caf again (shorter)", query(QStringLiteral("caf"))},
        {"cafe (no accent)", query(QStringLiteral("cafe"))},
        {"replaced: str", query(QStringLiteral("str"))},
        {"stra", query(QStringLiteral("stra"))},
        {"straß", query(QStringLiteral("straß"))},
        {"strass", query(QStringLiteral("strass"))},
        {"ß", query(QStringLiteral("ß"))},
        {"σ", query(QStringLiteral("σ"))},
        {"ς", query(QStringLiteral("ς"))},
        {"Σ", query(QStringLiteral("Σ"))},
        {"deseret small", query(QStringLiteral("\U00010428"))},
        {"kelvin k", query(QStringLiteral("k"))},
        {"i", query(QStringLiteral("i"))},
        {"İs", query(QStringLiteral("İs"))},
        {"one blank", query(QStringLiteral(" "))},
        {"two blanks", query(QStringLiteral("  "))},
        {"file name", query(QStringLiteral("checkout"))},
        {"a title arrives that matches", retitle(0, "Checkout rewrite")},
        {"checkout-", query(QStringLiteral("checkout-"))},
        {"checkout", query(QStringLiteral("checkout"))},
        {"a matching title goes", retitle(0, "Café au lait")},
        {"check", query(QStringLiteral("check"))},
        {"empty", query(QString())},
        {"a", query(QStringLiteral("a"))},
        {"a filter", [&] { h->setSessionSourceFilter(SessionSource::claudeCode); }},
        {"a1 after the filter", query(QStringLiteral("a1"))},
        {"a after the filter", query(QStringLiteral("a"))},
        {"no filter", [&] { h->setSessionSourceFilter(std::nullopt); }},
        {"sort by estimate", [&] { view.table()->horizontalHeader()->sectionClicked(SessionsTableModel::estimateColumn); }},
        {"al", query(QStringLiteral("al"))},
        {"a row becomes the newest", touch(8, 0)},
        {"ala", query(QStringLiteral("ala"))},
        {"e", query(QStringLiteral("e"))},
        {"sort by last active", [&] { view.table()->horizontalHeader()->sectionClicked(SessionsTableModel::activeColumn); }},
        {"es", query(QStringLiteral("es"))},
        {"rows replaced", [&] {
             std::vector<SessionRow> next = rows();
             // One row goes and one comes, so there are still 14. A cache that looked only at the
             // number of rows would miss the change.
             next.erase(next.begin() + 3);
             // Matches the query "es" that is in force when the rows are replaced, so it has to
             // appear without another keystroke.
             next.push_back(made("new", "c1", "Espresso", 0));
             h->setRows(next);
         }},
        {"es again", query(QStringLiteral("es"))},
        {"esp", query(QStringLiteral("esp"))},
        {"project: bill", query(QStringLiteral("bill"))},
        {"project: BILLING", query(QStringLiteral("BILLING"))},
        {"nothing: zzz", query(QStringLiteral("zzz"))},
        {"zz (shorter, still nothing)", query(QStringLiteral("zz"))},
        {"empty again", query(QString())},
    };
    for (const auto& [what, step] : steps) {
        SCOPED_TRACE(what);
        step();
        view.presentNow();
        // A row that comes into the search settles in after a moment.
        (void)QTest::qWaitFor([&] { return shownIds(view) == plainIds(h.model(), view); }, 1000);
        // The wait's result is dropped on purpose: on a timeout this comparison fails and prints
        // both lists. Comparing lists rather than sets checks the order as well.
        EXPECT_EQ(shownIds(view), plainIds(h.model(), view));
    }
}

}  // namespace
}  // namespace vt
