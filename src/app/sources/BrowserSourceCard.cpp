/*
 * Builds a source card from a platform's fixed details: the shared head, a row of badges and a
 * button that leads to the submissions. Everything is set in the constructor except the sent
 * badge, which present() fills and shows or hides. The card does nothing with a click itself; it
 * passes it on as seeSubmissions.
 */
#include "sources/BrowserSourceCard.h"

#include "sources/SourceCardHead.h"
#include "sources/SourcesStrings.h"
#include "theme/Badge.h"
#include "theme/Brand.h"
#include "theme/BrandButton.h"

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

    column->addLayout(
        SourceCardHead::build(platform.key, Platform::symbolFor(platform.key), platform.label, platform.blurb, body));

    auto* badges = new QHBoxLayout;
    badges->setSpacing(6);
    badges->addWidget(
        new Badge(S::browserExtension, QStringLiteral("puzzlepiece.extension"), Brand::mutedText, Brand::muted, body));
    sent_ = new Badge(QString(), QStringLiteral("checkmark"), Brand::good, Brand::goodSoft, body);
    // Hidden until present() supplies a text, so no empty badge appears first.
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

// Visibility depends on the optional and not on the text: no value hides the badge, but an empty
// string would still show it. SourcesPresenter::sentBadge returns no value for a count of zero.
void BrowserSourceCard::present(const std::optional<QString>& sentBadge) {
    sent_->setText(sentBadge.value_or(QString()));
    sent_->setVisible(sentBadge.has_value());
}

}  // namespace vt
