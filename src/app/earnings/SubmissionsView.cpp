/*
 * Runs the Submissions page: the constructor builds the header, notice, chips and scroll area
 * once, and present then fills them from the model and the page's own state, which is the group,
 * the search and the open row's id. Clicks on chips and rows and typing in the search field change
 * that state and schedule a present instead of touching the content. SubmissionsPresenter chooses
 * between placeholders, list and empty state, and the content widget is swapped when that choice
 * changes. Rows of a list that stays are updated in place.
 */
#include "earnings/SubmissionsView.h"

#include "earnings/ListFrame.h"
#include "earnings/SubmissionEntry.h"
#include "earnings/SubmissionsPresenter.h"
#include "earnings/SubmissionsStrings.h"
#include "model/AppModel.h"
#include "model/Background.h"
#include "theme/Accessibility.h"
#include "theme/Brand.h"
#include "theme/BrandButton.h"
#include "theme/Card.h"
#include "theme/Chip.h"
#include "theme/ChipGroup.h"
#include "theme/EmptyState.h"
#include "theme/Fonts.h"
#include "theme/PageHeader.h"
#include "theme/PlaceholderRows.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace vt {

namespace T = SubmissionsStrings;
namespace P = SubmissionsPresenter;

SubmissionsView::SubmissionsView(AppModel& model, QWidget* parent) : EarningsPage(model, T::title, parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 28, 28, 28);
    layout->setSpacing(16);

    header_ = new PageHeader(T::title, T::subtitle, false, this);
    searchField_ = new QLineEdit(this);
    searchField_->setObjectName(QStringLiteral("search"));
    searchField_->setPlaceholderText(T::searchPrompt);
    searchField_->setAccessibleName(T::searchPrompt);
    searchField_->setClearButtonEnabled(true);
    Accessibility::nameClearButton(searchField_, T::clearSearch);
    searchField_->setFont(Fonts::font(13));
    searchField_->setMinimumWidth(200);
    connect(searchField_, &QLineEdit::textChanged, this, &SubmissionsView::setSearch);
    header_->addAction(searchField_);
    // The callbacks capture this pointer to the model and not the page, so it is the model that
    // has to outlive them.
    AppModel* target = &model_;
    addRefreshButton(header_, {T::refresh, T::refreshed, T::couldNotRefresh},
                     {[target] { return target->loadDashboard(); }, [target] { return target->dashboardReloading(); },
                      &AppModel::dashboardReloadingChanged, [target] { return target->dashboardError(); }});
    layout->addWidget(header_);

    addNotice(layout, T::tryAgain, [target]() { return target->loadDashboard(); });

    chipRow_ = new QWidget(this);
    auto* chipLayout = new QHBoxLayout(chipRow_);
    chipLayout->setContentsMargins(0, 0, 0, 0);
    chipLayout->setSpacing(8);
    auto* chipGroup = new ChipGroup(chipRow_);
    // Chips are made in the order of allSubmissionGroups, and present pairs them with that array
    // by index, so both loops must keep this order. Counts start at 0 until the first present.
    for (SubmissionGroup group : allSubmissionGroups) {
        auto* chip = new Chip(groupTitle(group), 0, group == group_, chipRow_);
        chip->setAction([this, group] { setGroup(group); });
        chipLayout->addWidget(chip);
        chips_.push_back(chip);
        chipGroup->add(chip);
    }
    chipLayout->addStretch(1);
    layout->addWidget(chipRow_);

    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setFocusPolicy(Qt::NoFocus);  // Tab goes to the rows inside
    // Goes together with the horizontal bar being off: content that did not follow the viewport's
    // width could be cut off with no bar to reach the rest.
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    auto* inner = new QWidget;
    inner->setAutoFillBackground(false);
    auto* slot = stack(inner, 0);
    slot->addStretch(1);
    setContentSlot(slot);
    scroll_->setWidget(inner);
    layout->addWidget(scroll_, 1);

    // Covers each model value that present and its helpers read. If they come to use another one,
    // add its signal here, or the page keeps showing the old value.
    presentOn({&AppModel::submissionsChanged, &AppModel::submissionsHasMoreChanged,
               &AppModel::loadingMoreSubmissionsChanged, &AppModel::dashboardErrorChanged,
               &AppModel::dashboardLoadingChanged, &AppModel::displayChanged});
    // Comes last because present uses the chips, the notice and the content slot set up above.
    presentNow();
}

SubmissionsView::~SubmissionsView() = default;

void SubmissionsView::setGroup(SubmissionGroup group) {
    if (group_ == group) return;
    group_ = group;
    schedulePresent();
}

void SubmissionsView::setSearch(const QString& text) {
    if (search_ == text) return;
    search_ = text;
    // Needed when the search is cleared from the empty state's button; after typing, the field
    // already matches. The textChanged signal raised here re-enters this method with search_
    // already equal and returns at the first test.
    if (searchField_->text() != text) searchField_->setText(text);
    schedulePresent();
}

void SubmissionsView::toggle(const std::string& id) {
    // One id at most is kept, so opening a row closes the other: with "a" open, toggling "b"
    // stores "b", and toggling "b" again clears it.
    if (expanded_ == id) {
        expanded_.reset();
    } else {
        expanded_ = id;
    }
    schedulePresent();
}

// Only waits for the model; the button's busy look comes from loadingMoreSubmissions in
// presentList.
QCoro::Task<> SubmissionsView::loadMore() {
    co_await model_.loadMoreSubmissions();
}

void SubmissionsView::present() {
    const auto& all = model_.submissions();
    const bool nothingLoaded = all.empty();

    showNotice(P::notice(model_.dashboardError(), nothingLoaded));

    for (std::size_t i = 0; i < chips_.size(); ++i) {
        const SubmissionGroup group = allSubmissionGroups[i];
        chips_[i]->setCount(P::count(all, group));
        chips_[i]->setSelected(group == group_);
    }
    chipRow_->setEnabled(!nothingLoaded);

    presentContent();
}

// Filters the model's rows and shows the kind of content that fits. Each branch compares its own
// widget with content(), since having made one earlier does not mean that it is still the one on
// show.
void SubmissionsView::presentContent() {
    const auto& all = model_.submissions();
    const auto rows = P::filtered(all, group_, search_);
    switch (P::content(all.empty(), model_.dashboardLoading(), rows.empty())) {
        case P::Content::skeleton:
            if (!skeleton_ || content() != skeleton_) {
                skeleton_ = new PlaceholderRows(5);
                replaceContent(skeleton_);
            }
            return;
        case P::Content::list:
            // Kept across updates: focus and hover on its rows survive them.
            if (list_ && content() == list_) {
                presentList(rows);
                return;
            }
            // Filled before it goes in, so that it is laid out once, full.
            list_ = new ListFrame;
            list_->setObjectName(QStringLiteral("list"));
            // Both belonged to the previous list. Clearing them makes presentList build a new
            // button inside the new one.
            loadMoreRow_ = nullptr;
            loadMore_ = nullptr;
            presentList(rows);
            replaceContent(list_);
            return;
        case P::Content::empty: {
            const auto state = P::emptyState(all.empty(), model_.dashboardError(), search_, group_);
            // Rebuilt only when the state differs, so an update that changes nothing leaves the
            // button alone. Going from the search "ab" to "abc" changes the message and so builds
            // a new one.
            if (!empty_ || content() != empty_ || emptyShown_ != state) {
                emptyShown_ = state;
                empty_ = buildEmpty(state);
                replaceContent(empty_);
            }
            return;
        }
    }
}

// Brings list_ in line with the given rows. Entries are matched by submission id: a known one is
// updated through its present, a new one is built. The "Load more" row is appended after them, and
// setRows then gets the whole sequence.
void SubmissionsView::presentList(const std::vector<Submission>& rows) {
    // One instant for the whole pass, so that the rows' relative times agree with one another.
    const Instant shownAt = now();
    auto entries = list_->keyedRows<SubmissionEntry>(
        rows, [](const Submission& row) { return row.id; },
        [&](const Submission& row) {
            auto* entry = new SubmissionEntry(model_, row, shownAt, expanded_ == row.id, list_);
            // The click handler outlives the row reference, so it keeps its own copy of the id.
            const std::string id = row.id;
            connect(entry, &SubmissionEntry::toggled, this, [this, id] { toggle(id); });
            return entry;
        },
        [&](SubmissionEntry* entry, const Submission& row) { entry->present(row, shownAt, expanded_ == row.id); });
    if (P::showsLoadMore(model_.submissionsHasMore(), group_, search_)) {
        if (!loadMoreRow_) loadMoreRow_ = buildLoadMore();
        const bool loading = model_.loadingMoreSubmissions();
        loadMore_->setText(loading ? T::loading : T::loadMore);
        loadMore_->setBusy(loading);
        // Keeps a second click from asking for more while a load is running; the present that
        // follows its end enables the button again.
        loadMore_->setEnabled(!loading);
        // Its key is no submission's (rows are told apart by type too).
        entries.emplace_back(std::string(), loadMoreRow_);
    } else {
        loadMoreRow_ = nullptr;  // the list deletes it
    }
    list_->setRows(entries);
}

// Needs list_ to exist, as the row's parent. It sets loadMore_ besides returning the row, and
// presentList uses that button right after the call.
QWidget* SubmissionsView::buildLoadMore() {
    auto* holder = new QWidget(list_);
    auto* centre = new QHBoxLayout(holder);
    centre->setContentsMargins(12, 12, 12, 12);
    loadMore_ = new BrandButton(T::loadMore, BrandButton::Kind::Secondary, holder);
    loadMore_->setObjectName(QStringLiteral("loadMore"));
    connect(loadMore_, &QAbstractButton::clicked, this, [this] { launch(loadMore()); });
    centre->addStretch(1);
    centre->addWidget(loadMore_);
    centre->addStretch(1);
    return holder;
}

// Wires the button to the state's one action for good; a different state gets a new widget, not a
// rewired button.
QWidget* SubmissionsView::buildEmpty(const P::EmptyState& state) {
    auto* button =
        new BrandButton(state.button, state.primary ? BrandButton::Kind::Primary : BrandButton::Kind::Secondary);
    button->setObjectName(QStringLiteral("emptyAction"));
    AppModel* target = &model_;
    switch (state.action) {
        case P::EmptyState::Action::reload:
            connectBlockRetry(button, [target] { return target->loadDashboard(); });
            break;
        case P::EmptyState::Action::reviewSessions:
            connect(button, &QAbstractButton::clicked, this,
                    [target] { target->setSection(SidebarItem::sessions); });
            break;
        case P::EmptyState::Action::clearSearch:
            // Goes through setSearch so that the field is emptied along with the filter.
            connect(button, &QAbstractButton::clicked, this, [this] { setSearch(QString()); });
            break;
        case P::EmptyState::Action::showAll:
            // This action is chosen only when the search is empty, so resetting the group is
            // enough to bring the rows back.
            connect(button, &QAbstractButton::clicked, this, [this] { setGroup(SubmissionGroup::all); });
            break;
    }
    auto* empty = new EmptyState(state.symbol, state.title, state.message, button);
    empty->setObjectName(QStringLiteral("empty"));
    return new Card(empty, 16, false);
}

}  // namespace vt
