#include "sessions/SessionsView.h"

#include "model/AppModel.h"
#include "model/Background.h"
#include "model/DateText.h"
#include "model/RowViews.h"
#include "sessions/CheckingSpinnerClock.h"
#include "sessions/SessionInspector.h"
#include "sessions/SessionsActions.h"
#include "sessions/SessionsEmptyOverlay.h"
#include "sessions/SessionsFilterBar.h"
#include "sessions/SessionsInspectorPane.h"
#include "sessions/SessionsSelectionSync.h"
#include "sessions/SessionsStrings.h"
#include "sessions/SessionsTable.h"
#include "sessions/SessionsTableDelegate.h"
#include "sessions/SessionsTableModel.h"
#include "theme/Accessibility.h"
#include "theme/Announcer.h"
#include "theme/Brand.h"
#include "theme/BrandButton.h"
#include "theme/BrandLabel.h"
#include "theme/BrandPainter.h"
#include "theme/Chip.h"
#include "theme/ChipGroup.h"
#include "theme/FocusKeeper.h"
#include "theme/Fonts.h"
#include "theme/PageHeader.h"
#include "theme/Spinner.h"
#include "theme/SymbolIcon.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QKeyEvent>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>

namespace vt {

namespace S = SessionsStrings;
using P = SessionsPresenter;
using Column = SessionColumns::Column;

namespace {

constexpr int searchWidth = 220;
// Row changes that move rows (a title arriving under a search, a new sort
// key) re-sort at most this often, so a scan of thousands of files stays smooth.
constexpr int rowsSettleMs = 50;
constexpr int minuteMs = 60'000;

const int columnWidths[SessionsTableModel::columnTotal] = {220, 108, 136, 92, 108};

// The demo never sends the user's own sessions to be priced (the model asks
// for no estimate there), so its rows are shown as never priced.
SessionCells::Pricing pricingOf(const AppModel& model) {
    return model.demo() ? SessionCells::Pricing::notAsked : SessionCells::Pricing::asked;
}

Instant systemNow() {
    return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
}

// "Last active" is as wide as its longest everyday phrase in this locale and
// font, and never narrower than the design's width.
int lastActiveWidth(int designWidth) {
    using namespace std::chrono;
    const QFontMetrics metrics(Fonts::font(12.5));
    const Instant now = systemNow();
    int widest = designWidth;
    for (const seconds ago : {seconds(59), seconds(minutes(59)), seconds(hours(23)), seconds(days(6)),
                              seconds(days(27)), seconds(days(300)), seconds(days(800))})
        widest = std::max(widest, metrics.horizontalAdvance(DateText::relative(now - ago, now)));
    return widest;
}

// The rounded card the table lies on, with its 1-px inner outline.
class TableCard : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing, true);
        BrandPainter::card(p, QRectF(rect()));
    }
};

SessionColumns::Column columnAt(int section) {
    return SessionColumns::all[static_cast<size_t>(section)];
}

std::optional<P::SortColumn> sortColumnOf(int section) {
    if (section == SessionsTableModel::activeColumn) return P::SortColumn::modified;
    if (section == SessionsTableModel::estimateColumn) return P::SortColumn::estimateHigh;
    return std::nullopt;
}

int sectionOf(P::SortColumn column) {
    return column == P::SortColumn::modified ? SessionsTableModel::activeColumn : SessionsTableModel::estimateColumn;
}

bool onlyProgressDiffers(const SessionRow& a, const SessionRow& b) {
    using Kind = SessionRow::State::Kind;
    if (a.state.kind != Kind::uploading || b.state.kind != Kind::uploading) return false;
    return a.session == b.session && a.identity == b.identity && a.estimate == b.estimate;
}

}  // namespace

SessionsView::SessionsView(AppModel& model, QWidget* parent)
    : QWidget(parent), model_(model), now_(systemNow) {
    setWindowTitle(S::title);
    presentTimer_ = new QTimer(this);
    presentTimer_->setSingleShot(true);
    presentTimer_->setInterval(0);
    connect(presentTimer_, &QTimer::timeout, this, &SessionsView::presentNow);
    rowsTimer_ = new QTimer(this);
    rowsTimer_->setSingleShot(true);
    connect(rowsTimer_, &QTimer::timeout, this, [this] {
        rowsDirty_ = true;
        presentNow();
    });
    minuteTimer_ = new QTimer(this);
    minuteTimer_->setInterval(minuteMs);
    connect(minuteTimer_, &QTimer::timeout, this, [this] { tableModel_->setNow(now_()); });
    minuteTimer_->start();

    buildLayout();
    announcer_ = new Announcer(this);
    connectModel();
    tableModel_->setDisplay(model_.display());
    tableModel_->setNow(now_());
    presentNow();
}

SessionsView::~SessionsView() {
    announcer_->outliveParent(QStringLiteral("sessions"));
}

void SessionsView::setNow(std::function<Instant()> now) {
    now_ = std::move(now);
    tableModel_->setNow(now_());
}

// ---- layout ----------------------------------------------------------------

void SessionsView::buildLayout() {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto* main = new QWidget(this);
    auto* column = new QVBoxLayout(main);
    column->setContentsMargins(28, 24, 28, 14);
    column->setSpacing(14);
    headerSlot_ = new QVBoxLayout;
    headerSlot_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(headerSlot_);

    selectEligible_ = new BrandButton(S::selectEligible, BrandButton::Kind::Secondary, this);
    selectEligible_->setSymbol(QStringLiteral("checkmark.circle"));
    selectEligible_->setToolTip(S::selectEligibleHelp);
    selectEligible_->setObjectName(QStringLiteral("selectEligible"));
    connect(selectEligible_, &QAbstractButton::clicked, this, [this] {
        P::Ids eligible;
        for (int r = 0; r < tableModel_->rowCount(); ++r) {
            if (P::isEligible(tableModel_->row(r))) eligible.insert(tableModel_->row(r).id());
        }
        model_.setSessionSelection(std::move(eligible));
    });
    refresh_ = new BrandButton(S::refresh, BrandButton::Kind::Secondary, this);
    refresh_->setSymbol(QStringLiteral("arrow.clockwise"));
    refresh_->setToolTip(S::refreshHelp);
    refresh_->setObjectName(QStringLiteral("refresh"));
    connect(refresh_, &QAbstractButton::clicked, this, [this] { model_.refresh(); });
    send_ = new BrandButton(S::send, BrandButton::Kind::Primary, this);
    send_->setSymbol(QStringLiteral("arrow.up.circle.fill"));
    send_->setToolTip(S::sendHelp);
    send_->setObjectName(QStringLiteral("send"));
    connect(send_, &QAbstractButton::clicked, this, &SessionsView::sendChosen);
    buildHeader(false);

    column->addWidget(buildChipsRow());
    column->addWidget(buildTableFrame(), 1);
    column->addWidget(buildFooter());
    row->addWidget(main, 1);

    inspectorPane_ = new SessionsInspectorPane(this);
    inspector_ = inspectorPane_->inspector();
    inspector_->setPricing(pricingOf(model_));
    row->addWidget(inspectorPane_);
    connect(inspector_, &SessionInspector::sendRequested, this, [this](const std::filesystem::path& url) {
        launch(model_.upload({url}, false));
    });
    connect(inspector_, &SessionInspector::showInFolderRequested, this,
            [this](const std::filesystem::path& url) { actions_->revealInFolder({url}); });
    connect(inspectorPane_->closeButton(), &QAbstractButton::clicked, this,
            [this] { model_.setSessionSelection({}); });
}

void SessionsView::buildHeader(bool stacked) {
    // The buttons outlive the header: it is rebuilt when the inspector stacks
    // it. A button with the focus keeps it (moving it to a new parent would
    // drop it).
    FocusKeeper keep(header_, this);
    for (QWidget* button : {static_cast<QWidget*>(selectEligible_), static_cast<QWidget*>(refresh_),
                            static_cast<QWidget*>(send_)})
        button->setParent(this);
    const QString subtitle = header_ ? header_->subtitleLabel()->text() : QString();
    delete header_;
    header_ = new PageHeader(S::title, subtitle, stacked);
    header_->setObjectName(QStringLiteral("sessionsHeader"));
    header_->addAction(selectEligible_);
    header_->addAction(refresh_);
    header_->addAction(send_);
    for (QWidget* button : {static_cast<QWidget*>(selectEligible_), static_cast<QWidget*>(refresh_),
                            static_cast<QWidget*>(send_)})
        button->show();
    headerSlot_->addWidget(header_);
    header_->show();  // now, not when the layout gets to it: the focus goes back into it
    keep.restore(header_);
}

QWidget* SessionsView::buildChipsRow() {
    auto* bar = new SessionsFilterBar(this);
    chipsLayout_ = bar->chipsLayout();
    chipGroup_ = new ChipGroup(this);
    scanSpinner_ = new Spinner(14, bar);
    scanSpinner_->hide();
    searchField_ = new QLineEdit(bar);
    searchField_->setPlaceholderText(S::searchPrompt);
    searchField_->setClearButtonEnabled(true);
    Accessibility::nameClearButton(searchField_, S::clearSearch);
    searchField_->setFixedWidth(searchWidth);
    searchField_->setFont(Fonts::font(13));
    searchField_->setAccessibleName(S::searchPrompt);
    searchField_->setObjectName(QStringLiteral("sessionsSearch"));
    connect(searchField_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text == search_) return;
        search_ = text;
        rowsDirty_ = true;
        scheduleChrome();
    });
    bar->setTrailing(scanSpinner_, searchField_);
    return bar;
}

QWidget* SessionsView::buildTableFrame() {
    auto* card = new TableCard(this);
    auto* grid = new QGridLayout(card);
    grid->setContentsMargins(1, 1, 1, 1);
    table_ = new SessionsTable(card);
    tableModel_ = new SessionsTableModel(this);
    tableModel_->setPricing(pricingOf(model_));
    delegate_ = new SessionsTableDelegate(*tableModel_, this);
    configureTable();
    actions_ = new SessionsActions(model_, *table_, *tableModel_, [this] { return chosen(); }, *this);
    selection_ = new SessionsSelectionSync(model_, *table_, *tableModel_, this);
    connect(table_, &SessionsTable::pointerReleased, this, &SessionsView::scheduleChrome);
    grid->addWidget(table_, 0, 0);
    overlay_ = new SessionsEmptyOverlay(model_, [this] { setSearch(QString()); }, card);
    grid->addWidget(overlay_, 0, 0, Qt::AlignCenter);
    overlay_->hide();
    return card;
}

void SessionsView::configureTable() {
    table_->setModel(tableModel_);
    table_->setItemDelegate(delegate_);
    delegate_->setSpinnerClock(new CheckingSpinnerClock(*table_, *tableModel_, *delegate_, table_));
    table_->setObjectName(QStringLiteral("sessionsTable"));
    table_->setAccessibleName(S::title);
    table_->setFrameShape(QFrame::NoFrame);
    table_->setShowGrid(false);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // One Tab stop: Tab and Shift+Tab leave the table, arrows move in it.
    table_->setTabKeyNavigation(false);
    table_->installEventFilter(this);
    // Rows are chosen whole: the keyboard's cell stays in the Session column,
    // which never hides, so the focus is never on a cell the inspector hid
    // (a zero-width "Checking…").
    connect(table_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        if (current.isValid() && current.column() != SessionsTableModel::sessionColumn)
            table_->selectionModel()->setCurrentIndex(current.siblingAtColumn(SessionsTableModel::sessionColumn),
                                                      QItemSelectionModel::NoUpdate);
    });
    table_->setWordWrap(false);
    table_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    table_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    table_->viewport()->setAutoFillBackground(false);  // the card shows through
    table_->setAutoFillBackground(false);
    QPalette palette = table_->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    table_->setPalette(palette);
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->verticalHeader()->setDefaultSectionSize(SessionsTableDelegate::rowHeight);

    QHeaderView* header = table_->horizontalHeader();
    header->setFont(Fonts::font(12, Fonts::medium));
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setHighlightSections(false);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(60);
    for (int c = 0; c < SessionsTableModel::columnTotal; ++c) {
        header->setSectionResizeMode(c, c == SessionsTableModel::sessionColumn ? QHeaderView::Stretch : QHeaderView::Fixed);
        // The widths are those of the cell contents; the cell insets come on top.
        const bool stretches = c == SessionsTableModel::sessionColumn;
        const int content = c == SessionsTableModel::activeColumn ? lastActiveWidth(columnWidths[c]) : columnWidths[c];
        header->resizeSection(c, content + (stretches ? 0 : 2 * SessionsTableDelegate::cellInset));
    }
    table_->setMinimumWidth(150);
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header, &QHeaderView::sectionClicked, this, &SessionsView::onHeaderClicked);
    connect(header, &QWidget::customContextMenuRequested, this, &SessionsView::showHeaderMenu);
    header->setSortIndicator(sectionOf(sortOrder_.front().column),
                             sortOrder_.front().ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

QWidget* SessionsView::buildFooter() {
    auto* footer = new QWidget(this);
    auto* layout = new QVBoxLayout(footer);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);

    footerWarning_ = new QWidget(footer);
    footerWarning_->setObjectName(QStringLiteral("estimateError"));
    auto* warning = new QHBoxLayout(footerWarning_);
    warning->setContentsMargins(0, 0, 0, 0);
    warning->setSpacing(6);
    warning->addWidget(new SymbolIcon(QStringLiteral("exclamationmark.triangle.fill"), 11.5, Brand::warn),
                       0, Qt::AlignVCenter);
    footerWarningText_ = new BrandLabel(QString(), 11.5, QFont::Normal, Brand::warn, footerWarning_);
    footerWarningText_->setWordWrap(true);
    warning->addWidget(footerWarningText_, 1);
    footerWarning_->hide();
    layout->addWidget(footerWarning_);

    auto* info = new QHBoxLayout;
    info->setContentsMargins(0, 0, 0, 0);
    info->setSpacing(6);
    info->addWidget(new SymbolIcon(QStringLiteral("info.circle"), 11.5, Brand::mutedText), 0, Qt::AlignTop);
    footerNote_ = new BrandLabel(QString(), 11.5, QFont::Normal, Brand::mutedText, footer);
    footerNote_->setWordWrap(true);
    footerNote_->setObjectName(QStringLiteral("footerNote"));
    info->addWidget(footerNote_, 1);
    layout->addLayout(info);
    return footer;
}

void SessionsView::connectModel() {
    connect(&model_, &AppModel::rowsChanged, this, [this] {
        rowsStale_ = true;
        keysStale_ = true;
        rowsMoved();
        rowsDirty_ = true;
        scheduleChrome();
    });
    connect(&model_, &AppModel::rowUpdated, this, &SessionsView::onRowUpdated);
    for (auto signal : {&AppModel::showSubagentsChanged, &AppModel::sessionSourceFilterChanged}) {
        connect(&model_, signal, this, [this] {
            rowsMoved();
            rowsDirty_ = true;
            scheduleChrome();
        });
    }
    connect(&model_, &AppModel::sessionSelectionChanged, this, [this] {
        choiceChanged_ = true;
        scheduleChrome();
    });
    connect(&model_, &AppModel::displayChanged, this, [this] {
        tableModel_->setDisplay(model_.display());
        scheduleChrome();
    });
    for (auto signal : {&AppModel::scanningChanged, &AppModel::uploadingChanged, &AppModel::enabledSourcesChanged,
                        &AppModel::estimateErrorChanged}) {
        connect(&model_, signal, this, &SessionsView::scheduleChrome);
    }
}

// ---- presentation ---------------------------------------------------------

void SessionsView::scheduleRows(int delayMs) {
    if (delayMs <= 0) {
        rowsDirty_ = true;
        scheduleChrome();
    } else if (!rowsTimer_->isActive()) {
        rowsTimer_->start(delayMs);
    }
}

void SessionsView::scheduleChrome() {
    chromeDirty_ = true;
    if (!presentTimer_->isActive()) presentTimer_->start();
}

void SessionsView::presentNow() {
    presentTimer_->stop();
    if (rowsDirty_) presentRows();
    if (chromeDirty_) presentChrome();
}

void SessionsView::presentRows() {
    rowsDirty_ = false;
    const bool replaced = rowsStale_;
    rowsStale_ = false;
    rowsTimer_->stop();
    if (orderStale_) orderRows();
    std::vector<int> shown = searchRows(SessionSearchKeys::fold(search_));
    // Rows changed in place since the last look keep "Last active" from
    // reading a file written a moment ago as one written in the future.
    tableModel_->setNow(now_());
    selection_->quietly([&] { tableModel_->show(std::move(shown), model_.rows(), replaced); });
    selection_->showModelSelection();
    chromeDirty_ = true;
}

void SessionsView::orderRows() {
    orderStale_ = false;
    keptValid_ = false;
    const std::vector<SessionRow>& all = model_.rows();
    const bool subagents = model_.showSubagents();
    const auto filter = model_.sessionSourceFilter();
    ordered_.clear();
    ordered_.reserve(all.size());
    for (size_t i = 0; i < all.size(); ++i) {
        if (RowViews::listed(all[i], subagents) && P::passesFilter(all[i], filter)) ordered_.push_back(static_cast<int>(i));
    }
    // Stable: rows every key finds equal keep the model's order.
    std::stable_sort(ordered_.begin(), ordered_.end(), [&](int a, int b) {
        return P::compare(all[static_cast<size_t>(a)], all[static_cast<size_t>(b)], sortOrder_) < 0;
    });
}

std::vector<int> SessionsView::searchRows(const QString& needle) {
    if (needle.isEmpty()) {
        kept_.clear();
        keptNeedle_.clear();
        keptValid_ = false;
        return ordered_;
    }
    if (keysStale_) {
        keys_.update(model_.rows());
        keysStale_ = false;
    }
    // A query that extends the last one keeps a subset of what it kept, in
    // the same order.
    const bool narrows = keptValid_ && needle.contains(keptNeedle_);
    const std::vector<int>& from = narrows ? kept_ : ordered_;
    std::vector<int> kept;
    kept.reserve(from.size());
    for (int m : from) {
        if (keys_.matches(m, needle)) kept.push_back(m);
    }
    kept_ = kept;
    keptNeedle_ = needle;
    keptValid_ = true;
    return kept;
}

void SessionsView::rowsMoved() {
    orderStale_ = true;
    keptValid_ = false;
}

void SessionsView::presentChrome() {
    // Under a held button nothing around the table changes: the inspector
    // opening or closing, the header stacking or a longer subtitle would move
    // the rows under the pointer mid-drag. The table shows the rows chosen
    // as it goes; the rest follows the release.
    if (table_->pointerHeld()) return;
    chromeDirty_ = false;
    // One pass over the shown rows, without copies: there may be tens of thousands.
    const int shown = tableModel_->rowCount();
    P::Choice choice;
    bool anyEligible = false;
    for (int r = 0; r < shown; ++r) {
        const SessionRow& row = tableModel_->row(r);
        if (selection_->holdsShown(r)) choice.add(row);
        anyEligible = anyEligible || P::isEligible(row);
    }
    std::optional<SessionRow> inspected;
    if (model_.sessionSelection().size() == 1) {
        const int r = tableModel_->displayRowOf(*model_.sessionSelection().begin());
        if (r >= 0) inspected = tableModel_->row(r);
    }

    presentInspector(inspected);
    const bool scanning = model_.scanning();
    const bool uploading = model_.uploading();
    const bool visibleEmpty = shown == 0 && visibleCount() == 0;
    const QString subtitle =
        P::pageSubtitle(scanning, visibleEmpty, choice, model_.ready(), model_.display(), tableModel_->pricing());
    header_->setSubtitle(subtitle);
    if (choiceChanged_) announceChoice();
    send_->setText(P::sendLabel(uploading, choice.sendable, choice.flagged));
    enableHeaderButton(send_, P::sendEnabled(uploading, choice.sendable, choice.flagged));
    enableHeaderButton(selectEligible_, anyEligible);
    refresh_->setBusy(scanning);
    // Waiting, not disabled: a Refresh pressed from the keyboard keeps the focus.
    refresh_->setWaiting(scanning);
    scanSpinner_->setVisible(scanning);
    // Setting it repaints the whole table, even to the same value.
    if (table_->alternatingRowColors() == (shown == 0)) table_->setAlternatingRowColors(shown > 0);
    presentChips();
    presentOverlay();
    presentFooter();
    orderFocus();
}

// Choosing rows changes the subtitle ("2 selected") and nothing that has the
// focus: a screen reader is told of the user's whole choice each time it
// changes, rows a search or filter hides included. A search that only
// narrows the table leaves the choice as it was, and says nothing: the
// subtitle counts what is shown.
void SessionsView::announceChoice() {
    choiceChanged_ = false;
    const P::Ids& ids = model_.sessionSelection();
    P::Choice choice;
    if (!ids.empty()) {
        for (const SessionRow& row : model_.rows())
            if (ids.count(row.id())) choice.add(row);
    }
    announcer_->say(P::choiceAnnouncement(choice, model_.display()));
}

void SessionsView::orderFocus() {
    // Rebuilt parts (header, chips, the inspector's content) join the focus
    // chain at its end: put the page back in reading order, as the main
    // window reads it: top to bottom, then the inspector beside the table,
    // its close button (laid over its corner) last.
    std::vector<QWidget*> order{selectEligible_, refresh_, send_};
    order.insert(order.end(), chipWidgets_.begin(), chipWidgets_.end());
    order.push_back(searchField_);
    order.push_back(table_);
    QWidget* close = inspectorPane_->closeButton();
    for (QWidget* control : inspector_->findChildren<QWidget*>()) {
        if (control != close && (control->focusPolicy() & Qt::TabFocus)) order.push_back(control);
    }
    order.push_back(close);
    for (size_t i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
}

void SessionsView::enableHeaderButton(QWidget* button, bool enabled) {
    if (enabled || !button->hasFocus()) {
        button->setEnabled(enabled);
        return;
    }
    // Disabled under the keyboard (Send starts a batch, Refresh a scan): the
    // focus goes to the nearest header button, not on down the page.
    FocusKeeper keep(header_, this);
    button->setEnabled(false);
    keep.restore();
}

int SessionsView::visibleCount() const {
    // Every visible row has one of the sources: no copy of the rows needed.
    int count = 0;
    for (SessionSource source : allSessionSources) count += model_.sessionCount(source);
    return count;
}

void SessionsView::presentChips() {
    const auto wanted = P::chips(visibleCount(), model_.enabledSources(),
                                 model_.sessionSourceFilter(),
                                 [this](SessionSource source) { return model_.sessionCount(source); });
    if (wanted == chipsShown_) return;
    const bool sameChips = std::equal(wanted.begin(), wanted.end(), chipsShown_.begin(), chipsShown_.end(),
                                      [](const P::Chip& a, const P::Chip& b) { return a.source == b.source; });
    chipsShown_ = wanted;
    if (sameChips) {
        // A new choice or count changes the chips in place: the focus, and
        // a screen reader's hold on the chip, stay where they are.
        for (size_t i = 0; i < wanted.size(); ++i) {
            chipWidgets_[i]->setText(wanted[i].title);
            chipWidgets_[i]->setCount(wanted[i].count);
            chipWidgets_[i]->setSelected(wanted[i].selected);
        }
        return;
    }
    // A chip with the focus hands it to its stand-in in the new row.
    QWidget* row = chipsLayout_->parentWidget();
    FocusKeeper keep(row, this);
    // Deferred: a chip may be the one whose click led here.
    chipGroup_->clear();
    for (Chip* chip : chipWidgets_) {
        chip->hide();
        chip->deleteLater();
    }
    chipWidgets_.clear();
    for (const P::Chip& spec : wanted) {
        auto* chip = new Chip(spec.title, spec.count, spec.selected);
        const std::optional<SessionSource> source = spec.source;
        chip->setAction([this, source] {
            model_.setSessionSourceFilter(P::chipClicked(model_.sessionSourceFilter(), source));
        });
        chip->setObjectName(spec.source ? QStringLiteral("chip-%1").arg(static_cast<int>(*spec.source))
                                        : QStringLiteral("chip-all"));
        chipsLayout_->addWidget(chip, 0, Qt::AlignVCenter);
        chip->show();  // now, not when the layout gets to it: the focus may be handed to it
        chipWidgets_.push_back(chip);
        chipGroup_->add(chip);
    }
    keep.restore(row);
}

void SessionsView::presentOverlay() {
    if (tableModel_->rowCount() > 0) {
        overlay_->hide();
        return;
    }
    overlay_->show();
    overlay_->present(
        P::emptyState(model_.scanning(), model_.enabledSources().empty(), search_, model_.sessionSourceFilter()));
}

void SessionsView::presentFooter() {
    const std::optional<QString>& error = model_.estimateError();
    footerWarning_->setVisible(error.has_value());
    footerWarningText_->setText(error.value_or(QString()));
    footerNote_->setText(P::footerNote(model_.display(), tableModel_->pricing()));
}

void SessionsView::presentInspector(const std::optional<SessionRow>& inspected) {
    const bool open = inspected.has_value();
    columns_.inspectorChanged(open);
    applyColumns();
    tableModel_->setInspecting(open);
    if (open) {
        inspector_->present(*inspected, model_.display(), model_.uploading(),
                            QString::fromStdString(model_.setup().home.string()));
        inspectorPane_->placeCloseButton();
    }
    if (header_->stacked() != open) buildHeader(open);
    if (open != inspectorPane_->isOpen()) inspectorPane_->slide(open);
}

bool SessionsView::eventFilter(QObject* watched, QEvent* event) {
    // Ctrl+Tab and Ctrl+Shift+Tab leave the table too, as from any control
    // that keeps Tab for itself.
    if (watched == table_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
        if (tab && key->modifiers().testFlag(Qt::ControlModifier)) {
            const bool back = key->key() == Qt::Key_Backtab || key->modifiers().testFlag(Qt::ShiftModifier);
            focusNextPrevChild(!back);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SessionsView::keyPressEvent(QKeyEvent* event) {
    // Escape reaches the page when no child took it (the table and labels leave it).
    if (event->matches(QKeySequence::Cancel) && inspectorOpen()) {
        inspectorPane_->closeButton()->click();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool SessionsView::inspectorOpen() const {
    return inspectorPane_->isOpen();
}

void SessionsView::applyColumns() {
    for (int c = 0; c < SessionsTableModel::columnTotal; ++c) {
        const bool hidden = !columns_.isShown(columnAt(c));
        if (table_->isColumnHidden(c) != hidden) table_->setColumnHidden(c, hidden);
    }
}

void SessionsView::setColumnVisibility(Column column, SessionColumns::Visibility visibility) {
    columns_.setVisibility(column, visibility);
    applyColumns();
}

// ---- model row changes --------------------------------------------------------

void SessionsView::onRowUpdated(int index) {
    if (rowsStale_ || index < 0 || index >= static_cast<int>(model_.rows().size())) {
        rowsMoved();
        scheduleRows();
        return;
    }
    const SessionRow& now = model_.rows()[static_cast<size_t>(index)];
    if (!keysStale_) keys_.update(index, now);
    const int displayRow = tableModel_->displayRowOf(index);
    if (displayRow < 0) {
        tableModel_->update(index, now);
        // Not shown: it may have become so (read as a non-sub-agent, a title
        // that matches the search), and its place in the order may differ.
        rowsMoved();
        if (RowViews::listed(now, model_.showSubagents()) && P::passesFilter(now, model_.sessionSourceFilter()) &&
            P::matchesSearch(now, search_))
            scheduleRows(rowsSettleMs);
        scheduleChrome();
        return;
    }
    const SessionRow& before = tableModel_->row(displayRow);
    const bool moves = before.id() != now.id() || before.isSubagent() != now.isSubagent() ||
                       before.session.source != now.session.source ||
                       P::matchesSearch(before, search_) != P::matchesSearch(now, search_) ||
                       P::sortKeysDiffer(before, now, sortOrder_);
    const bool chrome = !onlyProgressDiffers(before, now);
    if (before.modified() != now.modified()) tableModel_->setNow(now_());
    tableModel_->update(index, now);
    if (moves) {
        rowsMoved();
        scheduleRows(rowsSettleMs);
    }
    if (chrome) scheduleChrome();
}

// ---- selection ----------------------------------------------------------------

std::vector<SessionRow> SessionsView::chosen() const {
    return P::chosen(tableModel_->rows(), model_.sessionSelection());
}

void SessionsView::setSearch(const QString& text) {
    searchField_->setText(text);  // textChanged updates search_
}

// ---- sorting and columns ----------------------------------------------------

void SessionsView::onHeaderClicked(int section) {
    const auto column = sortColumnOf(section);
    if (column) {
        sortOrder_ = P::sortClicked(sortOrder_, *column);
        rowsMoved();
        rowsDirty_ = true;
        scheduleChrome();
    }
    const P::SortKey& first = sortOrder_.front();
    table_->horizontalHeader()->setSortIndicator(sectionOf(first.column),
                                                 first.ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void SessionsView::showHeaderMenu(const QPoint& pos) {
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (Column column : SessionColumns::optional) {
        const int section = static_cast<int>(column);
        QAction* action = menu->addAction(tableModel_->headerData(section, Qt::Horizontal).toString());
        action->setCheckable(true);
        action->setChecked(columns_.isShown(column));
        connect(action, &QAction::toggled, this, [this, column](bool shown) {
            setColumnVisibility(column, shown ? SessionColumns::Visibility::visible
                                              : SessionColumns::Visibility::hidden);
        });
    }
    menu->popup(table_->horizontalHeader()->mapToGlobal(pos));
}

// ---- actions --------------------------------------------------------------------

QMenu* SessionsView::contextMenu(const QPoint& viewportPos) {
    return actions_->contextMenu(viewportPos);
}

void SessionsView::sendChosen() {
    actions_->sendChosen();
}

QWidget* SessionsView::emptyOverlay() const {
    return overlay_;
}

bool SessionsView::confirmingFlagged() const {
    return actions_->confirmingFlagged();
}

QMessageBox* SessionsView::confirmation() const {
    return actions_->confirmation();
}

}  // namespace vt
