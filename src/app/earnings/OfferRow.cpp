#include "earnings/OfferRow.h"

#include "earnings/DashboardPresenter.h"
#include "earnings/DashboardStrings.h"
#include "model/AppModel.h"
#include "model/Background.h"
#include "theme/Accessibility.h"
#include "theme/AmountLabel.h"
#include "theme/Badge.h"
#include "theme/Brand.h"
#include "theme/BrandButton.h"
#include "theme/BrandLabel.h"
#include "theme/ElidedLabel.h"
#include "theme/FocusKeeper.h"
#include "theme/Fonts.h"
#include "theme/Platform.h"
#include "theme/PlatformTile.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace vt {

namespace T = DashboardStrings;

namespace {

PlatformTile* tileFor(const std::string& key, QWidget* parent) {
    const QString source = QString::fromStdString(key);
    return new PlatformTile(source, Platform::symbolFor(source), 32, parent);
}

}  // namespace

OfferRow::OfferRow(AppModel& model, const Summary::Offer& offer, QWidget* parent)
    : QWidget(parent), model_(model), offer_(offer) {
    // One element that reads as its texts (title, deadline, amount, on hold);
    // the accept button stays a control of its own inside it.
    Accessibility::setCombined(this, QAccessible::ListItem);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 11, 14, 11);
    layout->setSpacing(12);
    tile_ = tileFor(offer.source, this);
    layout->addWidget(tile_, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    title_ = new ElidedLabel(QString(), 14, Fonts::medium, Brand::ink, this);
    title_->setElideMode(Qt::ElideRight);
    texts->addWidget(title_);
    deadline_ = new BrandLabel(QString(), 12, QFont::Normal, Brand::mutedText, this);
    deadline_->setObjectName(QStringLiteral("deadline"));
    texts->addWidget(deadline_);
    layout->addLayout(texts, 1);

    amount_ = new AmountLabel(QString(), 15, Fonts::bold, Brand::ink, this);
    amount_->setObjectName(QStringLiteral("amount"));
    layout->addWidget(amount_, 0, Qt::AlignVCenter);

    onHold_ = new Badge(T::onHold, QStringLiteral("pause.circle"), Brand::mutedText, Brand::muted, this);
    onHold_->setToolTip(T::onHoldHelp);
    onHold_->setObjectName(QStringLiteral("onHold"));
    layout->addWidget(onHold_, 0, Qt::AlignVCenter);
    accept_ = new BrandButton(T::acceptOffer, BrandButton::Kind::Primary, this);
    accept_->setObjectName(QStringLiteral("accept"));
    // The offer as it reads when clicked: a newer version may have come in.
    connect(accept_, &QAbstractButton::clicked, this, [this] { launch(model_.accept(offer_)); });
    layout->addWidget(accept_, 0, Qt::AlignVCenter);
    present(offer);
}

void OfferRow::present(const Summary::Offer& offer) {
    offer_ = offer;
    const auto face = DashboardPresenter::offer(offer, model_.display(), model_.accepting());
    if (tile_->source() != QString::fromStdString(offer.source)) {
        PlatformTile* next = tileFor(offer.source, this);
        delete layout()->replaceWidget(tile_, next);
        delete tile_;
        tile_ = next;
    }
    title_->setText(QString::fromStdString(offer.title));
    deadline_->setText(face.deadline.value_or(QString()));
    deadline_->setVisible(face.deadline.has_value());
    amount_->setText(face.amount);

    using C = DashboardPresenter::Offer::Control;
    const bool onHold = face.control == C::onHold;
    const bool busy = face.control == C::accepting;
    // Accept, pressed from the keyboard, is disabled while the offer is
    // accepted: the focus moves to the nearest control of the list, not on
    // down the page.
    const bool focused = accept_->hasFocus();
    const Qt::FocusReason reason = FocusKeeper::reasonFor(accept_);
    onHold_->setVisible(onHold);
    accept_->setVisible(!onHold);
    accept_->setText(busy ? T::accepting : T::acceptOffer);
    // Alone, "Accept offer" does not say which offer a screen reader is on.
    accept_->setAccessibleName(
        QStringList{accept_->text(), QString::fromStdString(offer.title), face.amount}.join(QStringLiteral(", ")));
    accept_->setEnabled(!busy);
    if (focused) FocusKeeper::keepNear(accept_, reason);
}

BrandButton* OfferRow::acceptButton() const {
    return accept_->isHidden() ? nullptr : accept_;
}

}  // namespace vt
