#include "sources/BrowserSourceCard.h"

#include "sources/SourcesStrings.h"
#include "theme/Badge.h"
#include "theme/Brand.h"
#include "theme/BrandButton.h"
#include "theme/BrandLabel.h"
#include "theme/Fonts.h"
#include "theme/PlatformTile.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace vt {

namespace S = SourcesStrings;

BrowserSourceCard::BrowserSourceCard(const Platform& platform, QWidget* parent) : Card(parent), key_(platform.key) {
    setPadding(16);
    auto* body = new QWidget(this);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto* top = new QHBoxLayout;
    top->setSpacing(12);
    top->addWidget(new PlatformTile(platform.key, Platform::symbolFor(platform.key), 38, body));
    auto* titles = new QVBoxLayout;
    titles->setSpacing(1);
    titles->addWidget(new BrandLabel(platform.label, 15, Fonts::semibold, Brand::ink, body));
    auto* blurb = new BrandLabel(platform.blurb, 12, QFont::Normal, Brand::mutedText, body);
    blurb->setWordWrap(true);
    titles->addWidget(blurb);
    top->addLayout(titles, 1);
    column->addLayout(top);

    auto* badges = new QHBoxLayout;
    badges->setSpacing(6);
    badges->addWidget(
        new Badge(S::browserExtension, QStringLiteral("puzzlepiece.extension"), Brand::mutedText, Brand::muted, body));
    sent_ = new Badge(QString(), QStringLiteral("checkmark"), Brand::good, Brand::goodSoft, body);
    sent_->hide();
    badges->addWidget(sent_);
    badges->addStretch(1);
    column->addLayout(badges);

    auto* buttons = new QHBoxLayout;
    submissions_ = new BrandButton(S::seeSubmissions, BrandButton::Kind::Secondary, body);
    buttons->addWidget(submissions_);
    buttons->addStretch(1);
    column->addLayout(buttons);
    setContent(body);

    connect(submissions_, &QAbstractButton::clicked, this, &BrowserSourceCard::seeSubmissions);
}

void BrowserSourceCard::present(const std::optional<QString>& sentBadge) {
    sent_->setText(sentBadge.value_or(QString()));
    sent_->setVisible(sentBadge.has_value());
}

}  // namespace vt
