/*
 * Shows the details of one submission with a button that copies its ID and a link to the web page.
 * The constructor builds everything and ends with present(), which can be called again for new
 * texts. The button and the link are not touched by present(), so a later row has to be the same
 * submission.
 */
#include "earnings/SubmissionDetail.h"

#include "earnings/EarningsLinks.h"
#include "earnings/SubmissionPresenter.h"
#include "earnings/SubmissionsStrings.h"
#include "model/AppModel.h"
#include "platform/DesktopIntegration.h"
#include "theme/Brand.h"
#include "theme/BrandButton.h"
#include "theme/LabeledLine.h"
#include "theme/LinkButton.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace vt {

namespace T = SubmissionsStrings;

SubmissionDetail::SubmissionDetail(AppModel& model, const Submission& row, QWidget* parent)
    : QWidget(parent), model_(model) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(56, 2, 56, 14);
    layout->setSpacing(8);
    status_ = new LabeledLine(T::statusLabel, QString(), this);
    layout->addWidget(status_);
    sent_ = new LabeledLine(T::sentLabel, QString(), this);
    layout->addWidget(sent_);
    offer_ = new LabeledLine(T::offerLabel, QString(), this);
    layout->addWidget(offer_);

    auto* actions = new QHBoxLayout;
    actions->setContentsMargins(0, 4, 0, 0);
    actions->setSpacing(10);
    copy_ = new BrandButton(T::copyID, BrandButton::Kind::Secondary, this);
    copy_->setObjectName(QStringLiteral("copyID"));
    // Copied out because the click comes long after the constructor, when the row passed by
    // reference may be gone.
    const QString id = QString::fromStdString(row.id);
    AppModel* target = &model;
    connect(copy_, &QAbstractButton::clicked, this, [target, id] {
        DesktopIntegration::instance().copyText(id);
        target->show(T::copied, T::copiedSymbol);
    });
    actions->addWidget(copy_);
    const std::string origin = model.setup().serviceOrigin;
    const QUrl address(EarningsLinks::page(origin, T::webPage));
    link_ = new LinkButton(T::openOn + EarningsLinks::host(origin), address, this);
    link_->setObjectName(QStringLiteral("webLink"));
    actions->addWidget(link_);
    actions->addStretch(1);
    layout->addLayout(actions);
    present(row);
}

void SubmissionDetail::present(const Submission& row) {
    const auto detail = SubmissionPresenter::detail(row, model_.display());
    status_->setValue(detail.status);
    sent_->setValue(detail.sent.value_or(QString()));
    // A submission without a sent text hides the whole line, label included.
    sent_->setVisible(detail.sent.has_value());
    offer_->setValue(detail.offer);
}

void SubmissionDetail::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Painted beneath the child widgets at half opacity, so what lies behind shows through.
    painter.fillRect(rect(), Brand::yellowSoft.color(0.5));
}

}  // namespace vt
