/*
 * Builds one row of the payout history: a tile, the amount above its dates, and a status badge.
 * The constructor reads the record once, through PayoutHistoryPresenter for amount, dates, tone
 * and symbol, so a row already built does not follow a later change of record or currency.
 */
#include "earnings/PayoutRow.h"

#include "earnings/PayoutHistoryPresenter.h"
#include "theme/Accessibility.h"
#include "theme/AmountLabel.h"
#include "theme/Badge.h"
#include "theme/Brand.h"
#include "theme/BrandLabel.h"
#include "theme/Fonts.h"
#include "theme/PlatformTile.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace vt {

PayoutRow::PayoutRow(const PayoutOverview::Record& record, const DisplayCurrency& display, QWidget* parent)
    : QWidget(parent) {
    namespace P = PayoutHistoryPresenter;
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 11, 14, 11);
    layout->setSpacing(12);
    layout->addWidget(new PlatformTile(std::nullopt, QStringLiteral("giftcard"), 32, this), 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    amount_ = new AmountLabel(P::amount(record, display), 14, Fonts::semibold, Brand::ink, this);
    amount_->setObjectName(QStringLiteral("amount"));
    // The amount can contain the record's currency code unchanged; plain text keeps characters in
    // it from being read as markup.
    amount_->setTextFormat(Qt::PlainText);
    texts->addWidget(amount_);
    subtitle_ = new BrandLabel(P::subtitle(record), 12, QFont::Normal, Brand::mutedText, this);
    subtitle_->setObjectName(QStringLiteral("subtitle"));
    texts->addWidget(subtitle_);
    // The only stretch in the row: the texts take the spare width and push the badge to the
    // trailing edge.
    layout->addLayout(texts, 1);

    const auto tone = P::tone(record.color);
    badge_ = new Badge(QString::fromStdString(record.label), P::symbol(record), tone.foreground, tone.background, this);
    badge_->setToolTip(QString::fromStdString(record.detail));
    layout->addWidget(badge_, 0, Qt::AlignVCenter);

    // One element that reads as its texts: amount, dates, status.
    Accessibility::setCombined(this, QAccessible::ListItem);
    // The badge's tooltip needs a pointer, so the same detail is given to screen readers as the
    // row's description.
    setAccessibleDescription(QString::fromStdString(record.detail));
}

}  // namespace vt
