#include "earnings/SubmissionLine.h"

#include "earnings/DisclosureChevron.h"
#include "earnings/SubmissionBadge.h"
#include "earnings/SubmissionPresenter.h"
#include "earnings/SubmissionsStrings.h"
#include "theme/AmountLabel.h"
#include "theme/Brand.h"
#include "theme/BrandLabel.h"
#include "theme/ElidedLabel.h"
#include "theme/Fonts.h"
#include "theme/Platform.h"
#include "theme/PlatformTile.h"

#include <QHBoxLayout>
#include <QStringList>
#include <QVBoxLayout>

namespace vt {

SubmissionLine::SubmissionLine(const Submission& row, const DisplayCurrency& display, Instant now, bool showChevron,
                               bool expanded, QWidget* parent)
    : QWidget(parent) {
    const auto line = SubmissionPresenter::line(row, display, now);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    const QString source = QString::fromStdString(row.source);
    layout->addWidget(new PlatformTile(source, Platform::symbolFor(source), 32, this), 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new ElidedLabel(line.title, 14, Fonts::medium, Brand::ink, this);
    title->setElideMode(Qt::ElideRight);
    title->setObjectName(QStringLiteral("title"));
    texts->addWidget(title);
    QStringList meta{line.platform};
    if (line.subagent) meta << SubmissionsStrings::subagentMark;
    if (line.when) meta << *line.when;
    meta_ = new BrandLabel(meta.join(QStringLiteral("  ")), 12, QFont::Normal, Brand::mutedText, this);
    meta_->setObjectName(QStringLiteral("meta"));
    meta_->setTextFormat(Qt::PlainText);
    texts->addWidget(meta_);
    layout->addLayout(texts, 1);

    if (line.amount) {
        amount_ = new AmountLabel(*line.amount, 14, Fonts::semibold, Brand::ink, this);
        amount_->setObjectName(QStringLiteral("amount"));
        layout->addWidget(amount_, 0, Qt::AlignVCenter);
    }
    layout->addWidget(new SubmissionBadge(row.status, row.quote_status, this), 0, Qt::AlignVCenter);
    if (showChevron) {
        chevron_ = new DisclosureChevron(expanded, this);
        layout->addWidget(chevron_, 0, Qt::AlignVCenter);
    }
}

}  // namespace vt
