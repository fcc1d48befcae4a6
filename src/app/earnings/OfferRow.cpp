#include "earnings/OfferRow.h"

#include "earnings/DashboardPresenter.h"
#include "earnings/DashboardStrings.h"
#include "model/AppModel.h"
#include "model/Background.h"
#include "theme/AmountLabel.h"
#include "theme/Badge.h"
#include "theme/Brand.h"
#include "theme/BrandButton.h"
#include "theme/BrandLabel.h"
#include "theme/ElidedLabel.h"
#include "theme/Fonts.h"
#include "theme/Platform.h"
#include "theme/PlatformTile.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace vt {

namespace T = DashboardStrings;

OfferRow::OfferRow(AppModel& model, const Summary::Offer& offer, QWidget* parent) : QWidget(parent) {
    const auto face = DashboardPresenter::offer(offer, model.display(), model.accepting());
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 11, 14, 11);
    layout->setSpacing(12);
    const QString source = QString::fromStdString(offer.source);
    layout->addWidget(new PlatformTile(source, Platform::symbolFor(source), 32, this), 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new ElidedLabel(QString::fromStdString(offer.title), 14, Fonts::medium, Brand::ink, this);
    title->setElideMode(Qt::ElideRight);
    texts->addWidget(title);
    if (face.deadline) {
        auto* deadline = new BrandLabel(*face.deadline, 12, QFont::Normal, Brand::mutedText, this);
        deadline->setObjectName(QStringLiteral("deadline"));
        texts->addWidget(deadline);
    }
    layout->addLayout(texts, 1);

    auto* amount = new AmountLabel(face.amount, 15, Fonts::bold, Brand::ink, this);
    amount->setObjectName(QStringLiteral("amount"));
    layout->addWidget(amount, 0, Qt::AlignVCenter);

    using C = DashboardPresenter::Offer::Control;
    if (face.control == C::onHold) {
        auto* badge = new Badge(T::onHold, QStringLiteral("pause.circle"), Brand::mutedText, Brand::muted, this);
        badge->setToolTip(T::onHoldHelp);
        badge->setObjectName(QStringLiteral("onHold"));
        layout->addWidget(badge, 0, Qt::AlignVCenter);
        return;
    }
    const bool busy = face.control == C::accepting;
    accept_ = new BrandButton(busy ? T::accepting : T::acceptOffer, BrandButton::Kind::Primary, this);
    accept_->setObjectName(QStringLiteral("accept"));
    accept_->setEnabled(!busy);
    AppModel* target = &model;
    connect(accept_, &QAbstractButton::clicked, this, [target, offer] { launch(target->accept(offer)); });
    layout->addWidget(accept_, 0, Qt::AlignVCenter);
}

}  // namespace vt
