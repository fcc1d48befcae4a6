/*
 * Builds one submission's row of widgets and then refreshes it in place. The constructor creates
 * the text labels empty and hands over to present, which fills them from
 * SubmissionPresenter::line, so the first display and later updates take the same path. The tile
 * is the exception: it is replaced when the source changes.
 */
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

namespace {

PlatformTile* tileFor(const std::string& key, QWidget* parent) {
    const QString source = QString::fromStdString(key);
    return new PlatformTile(source, Platform::symbolFor(source), 32, parent);
}

}  // namespace

SubmissionLine::SubmissionLine(const Submission& row, const DisplayCurrency& display, Instant now, bool showChevron,
                               bool expanded, QWidget* parent)
    : QWidget(parent) {
    layout_ = new QHBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(12);

    tile_ = tileFor(row.source, this);
    layout_->addWidget(tile_, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    title_ = new ElidedLabel(QString(), 14, Fonts::medium, Brand::ink, this);
    title_->setElideMode(Qt::ElideRight);
    title_->setObjectName(QStringLiteral("title"));
    texts->addWidget(title_);
    meta_ = new BrandLabel(QString(), 12, QFont::Normal, Brand::mutedText, this);
    meta_->setObjectName(QStringLiteral("meta"));
    meta_->setTextFormat(Qt::PlainText);
    texts->addWidget(meta_);
    layout_->addLayout(texts, 1);

    amount_ = new AmountLabel(QString(), 14, Fonts::semibold, Brand::ink, this);
    amount_->setObjectName(QStringLiteral("amount"));
    layout_->addWidget(amount_, 0, Qt::AlignVCenter);
    badge_ = new SubmissionBadge(row.status, row.quote_status, this);
    layout_->addWidget(badge_, 0, Qt::AlignVCenter);
    // Without a chevron, chevron_ stays null, which present checks before using it.
    if (showChevron) {
        chevron_ = new DisclosureChevron(expanded, this);
        layout_->addWidget(chevron_, 0, Qt::AlignVCenter);
    }
    present(row, display, now, expanded);
}

void SubmissionLine::present(const Submission& row, const DisplayCurrency& display, Instant now, bool expanded) {
    const auto line = SubmissionPresenter::line(row, display, now);
    if (tile_->source() != QString::fromStdString(row.source)) {
        PlatformTile* next = tileFor(row.source, this);
        // replaceWidget puts the new tile in the old one's place and hands back the old layout
        // item, which the caller must delete. The old tile itself is still a child of this widget
        // and is deleted separately; tile_ is reassigned last because both calls need the old
        // pointer.
        delete layout_->replaceWidget(tile_, next);
        delete tile_;
        tile_ = next;
    }
    title_->setText(line.title);
    // Parts are joined with two spaces and the optional ones bring their own leading dot, so a
    // missing part leaves no stray separator.
    QStringList meta{line.platform};
    if (line.subagent) meta << SubmissionsStrings::subagentMark;
    if (line.when) meta << *line.when;
    meta_->setText(meta.join(QStringLiteral("  ")));
    amount_->setText(line.amount.value_or(QString()));
    // Set on every update, because an offer can appear or go between two versions of the row.
    amount_->setVisible(line.amount.has_value());
    badge_->setStatus(row.status, row.quote_status);
    if (chevron_) chevron_->setOpen(expanded);
}

}  // namespace vt
