/*
 * Lays out the redeem card with empty texts, then fills it from a payout overview whenever
 * present() is called. The constructor leaves no figures behind, so present() must run before the
 * card means anything. The wording, the bar's fraction and the button's state come from
 * PayoutsPresenter; this code only puts them on the widgets it keeps. Badges alone are added after
 * construction, as more are needed.
 */
#include "earnings/RedeemCard.h"

#include "earnings/EarningsMoney.h"
#include "earnings/EarningsPage.h"
#include "earnings/PayoutsPresenter.h"
#include "earnings/PayoutsStrings.h"
#include "theme/AmountLabel.h"
#include "theme/Badge.h"
#include "theme/Brand.h"
#include "theme/BrandButton.h"
#include "theme/BrandLabel.h"
#include "theme/Eyebrow.h"
#include "theme/PayoutBar.h"
#include "theme/SymbolIcon.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace vt {

namespace T = PayoutsStrings;
namespace P = PayoutsPresenter;

RedeemCard::RedeemCard(QWidget* parent) : Card(parent) {
    setObjectName(QStringLiteral("redeemCard"));
    setPadding(20);
    auto* inner = new QWidget;
    auto* layout = EarningsPage::stack(inner, 12);
    layout->addWidget(new Eyebrow(T::readyToRedeem, inner));

    // The figure in dollars beside the balance is made always and shown
    // only for another display currency.
    const QString name = QStringLiteral("redeemable");
    auto* row = EarningsPage::amountRow(QString(), QString(), name, inner);
    // amountRow() returns only the layout, so its labels are looked up by object name. The name
    // and the "USD" suffix must match what it assigns: findChild() gives null otherwise, and
    // present() writes through both pointers unchecked.
    balance_ = inner->findChild<AmountLabel*>(name);
    balanceUSD_ = inner->findChild<AmountLabel*>(name + QStringLiteral("USD"));
    row->addStretch(1);
    redeem_ = new BrandButton(QString(), BrandButton::Kind::Primary, inner);
    redeem_->setObjectName(QStringLiteral("redeem"));
    row->addWidget(redeem_, 0, Qt::AlignVCenter);
    layout->addLayout(row);

    bar_ = new PayoutBar(0, 10, inner);
    layout->addWidget(bar_);
    note_ = new BrandLabel(QString(), 13, QFont::Normal, Brand::mutedText, inner);
    note_->setObjectName(QStringLiteral("redeemNote"));
    note_->setWordWrap(true);
    layout->addWidget(note_);

    badgeRow_ = new QWidget(inner);
    badges_ = new QHBoxLayout(badgeRow_);
    badges_->setContentsMargins(0, 0, 0, 0);
    badges_->setSpacing(12);
    // Stays behind the badges and keeps them at the leading edge, since presentBadges() inserts
    // each new one before it.
    badges_->addStretch(1);
    layout->addWidget(badgeRow_);

    // Icon and text share one widget, so that a single setVisible() hides the whole line along
    // with its spacing.
    expiry_ = new QWidget(inner);
    auto* line = new QHBoxLayout(expiry_);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    line->addWidget(new SymbolIcon(QStringLiteral("clock"), 12, Brand::mutedText, expiry_));
    expiryText_ = new BrandLabel(QString(), 12, QFont::Normal, Brand::mutedText, expiry_);
    expiryText_->setObjectName(QStringLiteral("expiry"));
    line->addWidget(expiryText_);
    line->addStretch(1);
    layout->addWidget(expiry_);

    setContent(inner);
}

// Sets every part on each call, including those with nothing to show, so no text or badge from an
// earlier overview stays visible.
void RedeemCard::present(const PayoutOverview& overview, const DisplayCurrency& display, bool redeeming) {
    balance_->setText(EarningsMoney::amount(display, overview.redeemable_cents));
    balanceUSD_->setText(EarningsMoney::amount(DisplayCurrency::usd(), overview.redeemable_cents));
    balanceUSD_->setVisible(!display.isUSD());
    presentButton(overview, redeeming);
    bar_->setFraction(P::fraction(overview));
    note_->setText(P::redeemNote(overview, P::reached(overview), display));
    presentBadges(overview, display);
    const auto expiry = P::expiryLine(overview);
    expiryText_->setText(expiry.value_or(QString()));
    expiry_->setVisible(expiry.has_value());
    setHighlighted(overview.can_redeem);
}

void RedeemCard::presentButton(const PayoutOverview& overview, bool redeeming) {
    const auto button = P::redeemButton(overview, redeeming);
    redeem_->setText(button.label);
    redeem_->setSymbol(button.symbol);
    redeem_->setBusy(button.busy);
    // Redeem pressed from the keyboard waits while the payout is asked for
    // instead of being disabled: the focus stays on it.
    redeem_->setWaiting(button.busy && redeem_->hasFocus());
    // Must follow setWaiting(), since disabling a focused widget makes it lose the focus. Busy
    // with the focus, the button stays enabled and waits; busy without it, it follows
    // button.enabled. Once busy ends, waiting ends too and button.enabled decides alone.
    redeem_->setEnabled(button.enabled || redeem_->waiting());
}

// The badges are kept too: one more is made only when more show at once.
void RedeemCard::presentBadges(const PayoutOverview& overview, const DisplayCurrency& display) {
    const auto faces = P::badges(overview, display);
    badgeRow_->setVisible(!faces.empty());
    while (badgeList_.size() < faces.size()) {
        auto* badge = new Badge(QString(), QString(), Brand::good, Brand::goodSoft, badgeRow_);
        // The list's size is the next free place: the first badge goes to 0, the second to 1, and
        // the stretch moves along behind them.
        badges_->insertWidget(static_cast<int>(badgeList_.size()), badge);
        badgeList_.push_back(badge);
    }
    // Runs over the badges made, not the faces, so that surplus ones get hidden. Going from three
    // faces to one refills badge 0 and hides 1 and 2 for later use.
    for (std::size_t i = 0; i < badgeList_.size(); ++i) {
        Badge* badge = badgeList_[i];
        badge->setVisible(i < faces.size());
        if (i >= faces.size()) continue;
        badge->setText(faces[i].text);
        badge->setSymbol(faces[i].symbol);
        badge->setColors(faces[i].foreground, faces[i].background);
    }
}

}  // namespace vt
