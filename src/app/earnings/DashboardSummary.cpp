/*
 * Builds the dashboard's figures as five stacked blocks and fills them from the model. The
 * constructor makes the blocks once through the build methods; present() then runs the matching
 * present methods, which change texts, visibility and rows on the widgets already there.
 * DashboardPresenter decides what the cards and tiles say, and clicks travel the other way, to the
 * model's setSection(). The model must hold a summary whenever present() is called, because the
 * present methods dereference it without asking.
 */
#include "earnings/DashboardSummary.h"

#include "earnings/DashboardPresenter.h"
#include "earnings/DashboardStrings.h"
#include "earnings/EarningsMoney.h"
#include "earnings/EarningsPage.h"
#include "earnings/ListFrame.h"
#include "earnings/OfferRow.h"
#include "earnings/RecentRow.h"
#include "earnings/StatTile.h"
#include "earnings/SubmissionLine.h"
#include "model/AppModel.h"
#include "theme/AmountLabel.h"
#include "theme/Badge.h"
#include "theme/Brand.h"
#include "theme/BrandButton.h"
#include "theme/BrandLabel.h"
#include "theme/BrandMark.h"
#include "theme/Card.h"
#include "theme/Eyebrow.h"
#include "theme/LinkButton.h"
#include "theme/PayoutBar.h"
#include "theme/SymbolIcon.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace vt {

namespace T = DashboardStrings;
namespace P = DashboardPresenter;

namespace {

// Makes a muted label that starts empty and gets its text later. The format is fixed to plain text
// because QLabel's default guesses, and a message containing something like "<b>" would then be
// shown as markup.
BrandLabel* wrapped(qreal px, const QString& name, QWidget* parent) {
    auto* label = new BrandLabel(QString(), px, QFont::Normal, Brand::mutedText, parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(name);
    return label;
}

}  // namespace

// The order of these calls is the order of the blocks on the page. No summary is read here, so the
// figures stay blank until the first present().
DashboardSummary::DashboardSummary(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName(QStringLiteral("summary"));
    auto* layout = EarningsPage::stack(this, 22);
    layout->addWidget(buildFirstRun());
    layout->addWidget(buildBalance());
    layout->addWidget(buildTiles());
    layout->addWidget(buildOffers());
    layout->addWidget(buildRecent());
}

// Each step reads the model afresh and none relies on another having run. Only the recent
// submissions show times, so only they take `now`.
void DashboardSummary::present(Instant now) {
    presentFirstRun();
    presentBalance();
    presentTiles();
    presentOffers();
    presentRecent(now);
}

// ---- first run ------------------------------------------------------------------

QWidget* DashboardSummary::buildFirstRun() {
    auto* inner = new QWidget;
    auto* row = new QHBoxLayout(inner);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    row->addWidget(new BrandMark(44, inner), 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(BrandLabel::headline(T::firstRunTitle, 17, inner));
    firstRunMessage_ = wrapped(13, QStringLiteral("firstRunMessage"), inner);
    texts->addWidget(firstRunMessage_);
    row->addLayout(texts, 1);
    row->addSpacing(12);
    firstRunButton_ = new BrandButton(QString(), BrandButton::Kind::Primary, inner);
    firstRunButton_->setObjectName(QStringLiteral("firstRunButton"));
    // Reads firstRunTarget_ at the click, not when connected, so presentFirstRun() can change
    // where the button leads without connecting it again.
    connect(firstRunButton_, &QAbstractButton::clicked, this, [this] { model_.setSection(firstRunTarget_); });
    row->addWidget(firstRunButton_, 0, Qt::AlignVCenter);
    firstRun_ = new Card(inner, 18, true);
    firstRun_->setObjectName(QStringLiteral("firstRun"));
    return firstRun_;
}

void DashboardSummary::presentFirstRun() {
    const bool shown = P::showsFirstRun(*model_.summary(), model_.submissions().empty());
    firstRun_->setVisible(shown);
    // A hidden card keeps its old message and target. That does no harm, as its button can't be
    // clicked and both are set again on the pass that shows the card.
    if (!shown) return;
    const auto card = P::firstRun(model_.ready().count);
    firstRunMessage_->setText(card.message);
    firstRunButton_->setText(card.button);
    firstRunTarget_ = card.target;
}

// ---- balance ----------------------------------------------------------------------

QWidget* DashboardSummary::buildBalance() {
    auto* inner = new QWidget;
    auto* layout = EarningsPage::stack(inner, 12);
    layout->addWidget(new Eyebrow(T::balance, inner));
    const QString name = QStringLiteral("balance");
    // The dollar amount is passed as an empty string, not as nullopt: amountRow() makes the second
    // label only when it is given a value, and without it the search below would leave balanceUSD_
    // null.
    auto* row = EarningsPage::amountRow(QString(), QString(), name, inner);
    balance_ = inner->findChild<AmountLabel*>(name);
    // amountRow() names the second label by adding "USD" to the name it is given, so this suffix
    // has to match the one used there.
    balanceUSD_ = inner->findChild<AmountLabel*>(name + QStringLiteral("USD"));
    row->addStretch(1);
    payoutsButton_ = new BrandButton(QString(), BrandButton::Kind::Secondary, inner);
    payoutsButton_->setObjectName(QStringLiteral("payoutsButton"));
    connect(payoutsButton_, &QAbstractButton::clicked, this, [this] { model_.setSection(SidebarItem::payouts); });
    row->addWidget(payoutsButton_, 0, Qt::AlignVCenter);
    layout->addLayout(row);
    bar_ = new PayoutBar(0, 10, inner);
    layout->addWidget(bar_);
    balanceNote_ = wrapped(13, QStringLiteral("balanceNote"), inner);
    layout->addWidget(balanceNote_);
    return new Card(inner, 20, false);
}

void DashboardSummary::presentBalance() {
    const auto card = P::balance(*model_.summary(), model_.display());
    // Only the large amount may count up or down; the dollar amount, button, bar and note below
    // change at once.
    countBalance();
    balanceUSD_->setText(card.usd.value_or(QString()));
    balanceUSD_->setVisible(card.usd.has_value());
    payoutsButton_->setText(card.button);
    payoutsButton_->setKind(card.primary ? BrandButton::Kind::Primary : BrandButton::Kind::Secondary);
    bar_->setFraction(card.fraction);
    balanceNote_->setText(card.note);
}

void DashboardSummary::countBalance() {
    const DisplayCurrency display = model_.display();
    const int64_t cents = model_.summary()->balance_cents;
    // Every model change presents the figures again: one that leaves the
    // balance alone must not cut a running count short.
    if (shownBalance_ == std::pair{cents, display}) return;
    // Counting makes sense only between amounts in the same currency and rate. If 1200 cents were
    // shown and 1500 arrive under the same display, the count runs from 1200 to 1500. On the first
    // showing, or after a change of currency, `from` equals `cents` and there is no distance to
    // count.
    const int64_t from = shownBalance_ && shownBalance_->second == display ? shownBalance_->first : cents;
    // Stored as the count starts, not as it ends, so that the check above recognises the same
    // target while the count is still running.
    shownBalance_ = std::pair{cents, display};
    // The formatter holds its own copy of the display currency, since it may be called for later
    // steps when this method has returned.
    balance_->countTo(from, cents, [display](qint64 step) { return EarningsMoney::amount(display, step); });
}

// ---- tiles ------------------------------------------------------------------------

QWidget* DashboardSummary::buildTiles() {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("tiles"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    // Titles and symbols stay; present() fills in the figures.
    const auto faces = P::tiles(Summary{}, ReadySummary{}, false, model_.display());
    // tiles_ and tileTargets_ have room for three, so P::tiles() must not give more than that.
    for (std::size_t i = 0; i < faces.size(); ++i) {
        const auto& face = faces[i];
        tileTargets_[i] = face.target;
        // The click handler keeps the index and looks the target up when pressed, so a target
        // changed by presentTiles() takes effect on the existing tile.
        tiles_[i] = new StatTile(face.title, face.value, face.note, face.symbol, face.emphasised,
                                 [this, i] { model_.setSection(tileTargets_[i]); }, row);
        layout->addWidget(tiles_[i]);
    }
    return row;
}

// Tiles are matched by position alone. P::tiles() therefore has to give them in the same order
// every time, or new figures would land under another tile's title and symbol, which are set only
// in buildTiles().
void DashboardSummary::presentTiles() {
    const auto faces = P::tiles(*model_.summary(), model_.ready(), model_.scanning(), model_.display());
    for (std::size_t i = 0; i < faces.size(); ++i) {
        tileTargets_[i] = faces[i].target;
        tiles_[i]->setFigures(faces[i].value, faces[i].note, faces[i].emphasised);
    }
}

// ---- offers -----------------------------------------------------------------------

QWidget* DashboardSummary::buildOffers() {
    auto* section = new QWidget;
    section->setObjectName(QStringLiteral("offers"));
    auto* layout = EarningsPage::stack(section, 10);
    auto* heading = new QHBoxLayout;
    heading->addWidget(BrandLabel::headline(T::offersWaiting, 17, section));
    offerCount_ = new Badge(QString(), QString(), BrandColor{0x000000, 0x000000}, Brand::yellow, section);
    offerCount_->setObjectName(QStringLiteral("offerCount"));
    heading->addWidget(offerCount_, 0, Qt::AlignVCenter);
    heading->addStretch(1);
    layout->addLayout(heading);

    auto* inner = new QWidget;
    auto* row = new QHBoxLayout(inner);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(new SymbolIcon(QStringLiteral("tray"), 16, Brand::mutedText, inner));
    auto* text = wrapped(13, QStringLiteral("noOffers"), inner);
    // This text is set once here; presentOffers() only shows or hides the card around it.
    text->setText(T::noOffers);
    row->addWidget(text, 1);
    noOffers_ = new Card(inner, 16, false);
    layout->addWidget(noOffers_);

    offerList_ = new ListFrame(section);
    offerList_->setObjectName(QStringLiteral("offerList"));
    layout->addWidget(offerList_);
    return section;
}

void DashboardSummary::presentOffers() {
    const Summary& summary = *model_.summary();
    const auto count = P::offerCount(summary);
    offerCount_->setText(count.value_or(QString()));
    offerCount_->setVisible(count.has_value());
    // Exactly one of the card and the list is visible. A hidden widget takes no room in a Qt
    // layout, so the two share one place under the heading.
    noOffers_->setVisible(summary.offers.empty());
    offerList_->setVisible(!summary.offers.empty());

    // The three functions give an offer's key, make a row for a new offer and bring a kept row up
    // to date. Keying on the id and not on the position lets a row stay with its offer when one
    // above it goes, so focus isn't carried over to a different offer. Ids must be unique within
    // the list.
    const auto rows = offerList_->keyedRows<OfferRow>(
        summary.offers, [](const Summary::Offer& offer) { return offer.trajectory_id; },
        [this](const Summary::Offer& offer) { return new OfferRow(model_, offer, offerList_); },
        [](OfferRow* row, const Summary::Offer& offer) { row->present(offer); });
    offerList_->setRows(rows);
}

// ---- recent submissions ---------------------------------------------------------

QWidget* DashboardSummary::buildRecent() {
    // Kept as a member, unlike the offers section, because presentRecent() hides this section as a
    // whole.
    recent_ = new QWidget;
    recent_->setObjectName(QStringLiteral("recent"));
    auto* layout = EarningsPage::stack(recent_, 10);
    auto* heading = new QHBoxLayout;
    heading->addWidget(BrandLabel::headline(T::recent, 17, recent_));
    heading->addStretch(1);
    // The link gets an empty URL since it leads to a section of the app: the handler below does
    // the moving.
    auto* seeAll = new LinkButton(T::seeAll, QUrl(), recent_);
    seeAll->setObjectName(QStringLiteral("seeAll"));
    connect(seeAll, &QAbstractButton::clicked, this, [this] { model_.setSection(SidebarItem::submissions); });
    heading->addWidget(seeAll);
    layout->addLayout(heading);
    recentList_ = new ListFrame(recent_);
    recentList_->setObjectName(QStringLiteral("recentList"));
    layout->addWidget(recentList_);
    return recent_;
}

void DashboardSummary::presentRecent(Instant now) {
    const auto& submissions = model_.submissions();
    // Without submissions the heading and "See all" go too, where the offers section stays and
    // shows a note instead.
    recent_->setVisible(!submissions.empty());
    const DisplayCurrency display = model_.display();
    // The last two functions refer to the local `display` and `now`, so they must not be kept
    // beyond this call. A new row gets its submission through the constructor, a kept one through
    // its line's present(), which also renews its relative time.
    const auto rows = recentList_->keyedRows<RecentRow>(
        P::recent(submissions), [](const Submission& row) { return row.id; },
        [&](const Submission& row) { return new RecentRow(row, display, now, recentList_); },
        [&](RecentRow* shown, const Submission& row) { shown->line()->present(row, display, now, false); });
    recentList_->setRows(rows);
}

}  // namespace vt
