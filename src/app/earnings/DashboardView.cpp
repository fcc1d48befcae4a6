#include "earnings/DashboardView.h"

#include "earnings/DashboardPresenter.h"
#include "earnings/DashboardStrings.h"
#include "earnings/EarningsLinks.h"
#include "earnings/EarningsMoney.h"
#include "earnings/ListFrame.h"
#include "earnings/OfferRow.h"
#include "earnings/StatTile.h"
#include "earnings/SubmissionLine.h"
#include "model/AppModel.h"
#include "model/Background.h"
#include "theme/AmountLabel.h"
#include "theme/Badge.h"
#include "theme/Brand.h"
#include "theme/BrandButton.h"
#include "theme/BrandLabel.h"
#include "theme/BrandMark.h"
#include "theme/Card.h"
#include "theme/EmptyState.h"
#include "theme/Eyebrow.h"
#include "theme/LinkButton.h"
#include "theme/PageHeader.h"
#include "theme/PayoutBar.h"
#include "theme/Placeholder.h"
#include "theme/PlaceholderRows.h"
#include "theme/SymbolIcon.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace vt {

namespace T = DashboardStrings;
namespace P = DashboardPresenter;

namespace {

BrandLabel* wrapped(const QString& text, qreal px, const BrandColor& color, QWidget* parent) {
    auto* label = new BrandLabel(text, px, QFont::Normal, color, parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace

DashboardView::DashboardView(AppModel& model, QWidget* parent) : EarningsPage(model, T::title, parent) {
    auto* col = addScrollColumn(22);

    auto* header = new PageHeader(T::title, T::subtitle, false);
    addRefreshButton(header, T::refresh, [this] { launch(refresh()); });
    col->addWidget(header);

    AppModel* target = &model_;
    addNotice(col, T::tryAgain, [target]() { return target->loadDashboard(); });
    addContentSlot(col);

    auto* footer = new QWidget;
    auto* footerColumn = stack(footer, 6);
    footerNote_ = wrapped(QString(), 11.5, Brand::mutedText, footer);
    footerNote_->setObjectName(QStringLiteral("footerNote"));
    footerColumn->addWidget(footerNote_);
    footerColumn->addWidget(makeWebLink(T::openDashboard, T::webPage, footer));
    col->addWidget(footer);
    col->addStretch(1);

    presentOn({&AppModel::summaryChanged, &AppModel::dashboardLoadingChanged, &AppModel::dashboardErrorChanged,
               &AppModel::submissionsChanged, &AppModel::scanningChanged, &AppModel::displayChanged,
               &AppModel::acceptingChanged});
    // Upload progress touches the rows many times a second; only a new count
    // or range changes what this page shows.
    connect(&model_, &AppModel::readyChanged, this, [this] {
        if (model_.ready() != shownReady_) schedulePresent();
    });
    presentNow();
}

DashboardView::~DashboardView() = default;

QCoro::Task<> DashboardView::refresh() {
    AppModel* target = &model_;
    return refreshBy([target] { return target->loadDashboard(); });
}

void DashboardView::present() {
    shownReady_ = model_.ready();
    showNotice(P::notice(model_.summary().has_value(), model_.dashboardError()));

    const auto note = P::footerNote(model_.display());
    footerNote_->setText(note.value_or(QString()));
    footerNote_->setVisible(note.has_value());

    replaceContent(buildContent());
}

QWidget* DashboardView::buildContent() {
    switch (P::branch(model_.summary().has_value(), model_.dashboardLoading())) {
        case P::Branch::skeleton: return buildSkeleton();
        case P::Branch::failed: return buildFailed();
        case P::Branch::content: break;
    }
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("summary"));
    auto* layout = stack(content, 22);
    if (P::showsFirstRun(*model_.summary(), model_.submissions().empty())) layout->addWidget(buildFirstRun());
    layout->addWidget(buildBalance());
    layout->addWidget(buildTiles());
    layout->addWidget(buildOffers());
    if (!model_.submissions().empty()) layout->addWidget(buildRecent());
    return content;
}

QWidget* DashboardView::buildFirstRun() {
    const auto card = P::firstRun(model_.ready().count);
    auto* inner = new QWidget;
    auto* row = new QHBoxLayout(inner);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    row->addWidget(new BrandMark(44, inner), 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(BrandLabel::headline(T::firstRunTitle, 17, inner));
    auto* message = wrapped(card.message, 13, Brand::mutedText, inner);
    message->setObjectName(QStringLiteral("firstRunMessage"));
    texts->addWidget(message);
    row->addLayout(texts, 1);
    row->addSpacing(12);
    auto* button = new BrandButton(card.button, BrandButton::Kind::Primary, inner);
    button->setObjectName(QStringLiteral("firstRunButton"));
    AppModel* target = &model_;
    const SidebarItem page = card.target;
    connect(button, &QAbstractButton::clicked, this, [target, page] { target->setSection(page); });
    row->addWidget(button, 0, Qt::AlignVCenter);
    auto* wrapper = new Card(inner, 18, true);
    wrapper->setObjectName(QStringLiteral("firstRun"));
    return wrapper;
}

QWidget* DashboardView::buildBalance() {
    const auto card = P::balance(*model_.summary(), model_.display());
    auto* inner = new QWidget;
    auto* layout = stack(inner, 12);
    layout->addWidget(new Eyebrow(T::balance, inner));
    auto* row = amountRow(card.amount, card.usd, QStringLiteral("balance"), inner);
    countBalance(*inner->findChild<AmountLabel*>(QStringLiteral("balance")));
    row->addStretch(1);
    auto* button = new BrandButton(card.button, card.primary ? BrandButton::Kind::Primary : BrandButton::Kind::Secondary,
                                   inner);
    button->setObjectName(QStringLiteral("payoutsButton"));
    AppModel* target = &model_;
    connect(button, &QAbstractButton::clicked, this, [target] { target->setSection(SidebarItem::payouts); });
    row->addWidget(button, 0, Qt::AlignVCenter);
    layout->addLayout(row);
    auto* bar = new PayoutBar(card.fraction, 10, inner);
    layout->addWidget(bar);
    auto* note = wrapped(card.note, 13, Brand::mutedText, inner);
    note->setObjectName(QStringLiteral("balanceNote"));
    layout->addWidget(note);
    return new Card(inner, 20, false);
}

void DashboardView::countBalance(AmountLabel& label) {
    const DisplayCurrency display = model_.display();
    const int64_t cents = model_.summary()->balance_cents;
    const int64_t from = shownBalance_ && shownBalance_->second == display ? shownBalance_->first : cents;
    shownBalance_ = std::pair{cents, display};
    label.countTo(from, cents, [display](qint64 step) { return EarningsMoney::amount(display, step); });
}

QWidget* DashboardView::buildTiles() {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("tiles"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    AppModel* target = &model_;
    for (const auto& tile : P::tiles(*model_.summary(), model_.ready(), model_.scanning(), model_.display())) {
        const SidebarItem page = tile.target;
        layout->addWidget(new StatTile(tile.title, tile.value, tile.note, tile.symbol, tile.emphasised,
                                       [target, page] { target->setSection(page); }, row));
    }
    return row;
}

QWidget* DashboardView::buildOffers() {
    const Summary& summary = *model_.summary();
    auto* section = new QWidget;
    section->setObjectName(QStringLiteral("offers"));
    auto* layout = stack(section, 10);
    auto* heading = new QHBoxLayout;
    heading->addWidget(BrandLabel::headline(T::offersWaiting, 17, section));
    if (const auto count = P::offerCount(summary)) {
        auto* badge = new Badge(*count, QString(), BrandColor{0x000000, 0x000000}, Brand::yellow, section);
        badge->setObjectName(QStringLiteral("offerCount"));
        heading->addWidget(badge, 0, Qt::AlignVCenter);
    }
    heading->addStretch(1);
    layout->addLayout(heading);
    if (summary.offers.empty()) {
        auto* inner = new QWidget;
        auto* row = new QHBoxLayout(inner);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(10);
        row->addWidget(new SymbolIcon(QStringLiteral("tray"), 16, Brand::mutedText, inner));
        auto* text = wrapped(T::noOffers, 13, Brand::mutedText, inner);
        text->setObjectName(QStringLiteral("noOffers"));
        row->addWidget(text, 1);
        layout->addWidget(new Card(inner, 16, false));
        return section;
    }
    auto* list = new ListFrame(section);
    list->setObjectName(QStringLiteral("offerList"));
    for (const auto& offer : summary.offers) list->addRow(new OfferRow(model_, offer, list));
    layout->addWidget(list);
    return section;
}

QWidget* DashboardView::buildRecent() {
    auto* section = new QWidget;
    section->setObjectName(QStringLiteral("recent"));
    auto* layout = stack(section, 10);
    auto* heading = new QHBoxLayout;
    heading->addWidget(BrandLabel::headline(T::recent, 17, section));
    heading->addStretch(1);
    auto* seeAll = new LinkButton(T::seeAll, QUrl(), section);
    seeAll->setObjectName(QStringLiteral("seeAll"));
    AppModel* target = &model_;
    connect(seeAll, &QAbstractButton::clicked, this, [target] { target->setSection(SidebarItem::submissions); });
    heading->addWidget(seeAll);
    layout->addLayout(heading);
    auto* list = new ListFrame(section);
    list->setObjectName(QStringLiteral("recentList"));
    const Instant shownAt = now();
    for (const auto& row : P::recent(model_.submissions())) {
        auto* padded = new QWidget(list);
        auto* inset = new QVBoxLayout(padded);
        inset->setContentsMargins(14, 10, 14, 10);
        inset->addWidget(new SubmissionLine(row, model_.display(), shownAt, false, false, padded));
        list->addRow(padded);
    }
    layout->addWidget(list);
    return section;
}

QWidget* DashboardView::buildSkeleton() {
    auto* skeleton = new QWidget;
    skeleton->setObjectName(QStringLiteral("skeleton"));
    skeleton->setAccessibleName(T::loadingLabel);
    auto* layout = stack(skeleton, 22);

    auto* balance = new QWidget;
    auto* blocks = stack(balance, 14);
    blocks->addWidget(new Placeholder(70, 10, balance));
    blocks->addWidget(new Placeholder(220, 36, balance));
    blocks->addWidget(new Placeholder(std::nullopt, 10, balance));
    blocks->addWidget(new Placeholder(260, 10, balance));
    layout->addWidget(new Card(balance, 20, false));

    auto* tiles = new QHBoxLayout;
    tiles->setSpacing(14);
    for (int i = 0; i < 3; ++i) {
        auto* tile = new QWidget;
        auto* tileBlocks = stack(tile, 10);
        tileBlocks->addWidget(new Placeholder(80, 10, tile));
        tileBlocks->addWidget(new Placeholder(120, 24, tile));
        tileBlocks->addWidget(new Placeholder(90, 10, tile));
        tiles->addWidget(new Card(tile, 16, false), 1);
    }
    layout->addLayout(tiles);
    layout->addWidget(new PlaceholderRows(2, skeleton));
    return skeleton;
}

QWidget* DashboardView::buildFailed() {
    auto* actions = new QWidget;
    auto* row = new QHBoxLayout(actions);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    AppModel* target = &model_;
    auto* retry = new BrandButton(T::tryAgain, BrandButton::Kind::Primary, actions);
    retry->setObjectName(QStringLiteral("tryAgain"));
    connect(retry, &QAbstractButton::clicked, this, [target] { launch(target->loadDashboard()); });
    auto* review = new BrandButton(T::reviewSessions, BrandButton::Kind::Secondary, actions);
    review->setObjectName(QStringLiteral("reviewSessions"));
    connect(review, &QAbstractButton::clicked, this, [target] { target->setSection(SidebarItem::sessions); });
    row->addWidget(retry);
    row->addWidget(review);
    auto* empty = new EmptyState(QStringLiteral("exclamationmark.triangle"), T::failedTitle,
                                 P::failedMessage(model_.dashboardError()), actions);
    auto* card = new Card(empty, 16, false);
    card->setObjectName(QStringLiteral("failed"));
    return card;
}

}  // namespace vt
