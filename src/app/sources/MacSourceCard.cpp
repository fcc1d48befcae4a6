/*
 * Shows one local source from a LocalCard and turns clicks into signals, without changing any
 * setting itself. The constructor builds the parts that stay; present() updates the switch, badge,
 * folders, buttons and opacity. Whether the folder test has run arrives separately through
 * setFolderKnown(), and the two calls may come in either order because each combines its own flag
 * with the other's stored one.
 */
#include "sources/MacSourceCard.h"

#include "sources/SourceCardHead.h"
#include "sources/SourcesStrings.h"
#include "theme/Badge.h"
#include "theme/Brand.h"
#include "theme/BrandButton.h"
#include "theme/BrandLabel.h"
#include "theme/Fonts.h"
#include "theme/ReduceMotion.h"
#include "theme/SwitchToggle.h"

#include <QEasingCurve>
#include <QFontDatabase>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QVariantAnimation>

namespace vt {

namespace S = SourcesStrings;

namespace {
constexpr int fadeMs = 150;
}  // namespace

MacSourceCard::MacSourceCard(SessionSource source, QWidget* parent) : Card(parent), source_(source) {
    setPadding(16);
    // A placeholder input, used only for the texts that depend on the source alone: key, symbol,
    // label, blurb and switch name. Its badge and opacity are not applied.
    const SourcesPresenter::LocalCard initial = SourcesPresenter::localCard({source, false, false, 0, {}, {}});

    auto* body = new QWidget(this);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto* top = SourceCardHead::build(initial.platformKey, initial.symbol, initial.label, initial.blurb, body);
    switch_ = new SwitchToggle(false, body);
    switch_->setAccessibleName(initial.switchName);
    top->addWidget(switch_, 0, Qt::AlignVCenter);
    column->addLayout(top);

    auto* badgeRow = new QHBoxLayout;
    badgeRow->setSpacing(6);
    badge_ = new Badge(QString(), QString(), Brand::mutedText, Brand::muted, body);
    badge_->hide();
    badgeRow->addWidget(badge_);
    badgeRow->addStretch(1);
    column->addLayout(badgeRow);

    folders_ = new BrandLabel(QString(), 11.5, QFont::Normal, Brand::mutedText, body);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(Fonts::pointSize(11.5));
    folders_->setFont(mono);
    folders_->setTextFormat(Qt::PlainText);
    folders_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Ignoring the width hint keeps a long path from forcing the card wider.
    folders_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    column->addWidget(folders_);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    view_ = new BrandButton(S::viewSessions, BrandButton::Kind::Primary, body);
    show_ = new BrandButton(S::showInFolder, BrandButton::Kind::Secondary, body);
    show_->setEnabled(false);
    buttons->addWidget(view_);
    buttons->addWidget(show_);
    buttons->addStretch(1);
    column->addLayout(buttons);
    setContent(body);

    // The effect applies to the whole card, so its content fades together.
    effect_ = new QGraphicsOpacityEffect(this);
    effect_->setOpacity(1.0);
    setGraphicsEffect(effect_);
    fade_ = new QVariantAnimation(this);
    fade_->setEasingCurve(QEasingCurve::OutCubic);
    connect(fade_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { effect_->setOpacity(value.toDouble()); });

    // Uses clicked and not toggled, because setChecked() in present() emits toggled and would be
    // reported as a user action.
    connect(switch_, &QAbstractButton::clicked, this, [this](bool on) { emit switched(on); });
    connect(view_, &QAbstractButton::clicked, this, &MacSourceCard::viewSessions);
    connect(show_, &QAbstractButton::clicked, this, &MacSourceCard::showInFolder);
}

void MacSourceCard::present(const SourcesPresenter::LocalCard& card) {
    switch_->setChecked(card.enabled);
    switch_->setAccessibleName(card.switchName);
    badge_->setText(card.badge.text);
    badge_->setSymbol(card.badge.symbol);
    if (card.badge.tone == SourcesPresenter::Badge::Tone::good) {
        badge_->setColors(Brand::good, Brand::goodSoft);
    } else {
        badge_->setColors(Brand::mutedText, Brand::muted);
    }
    folders_->setText(card.folders);
    view_->setEnabled(card.viewEnabled);
    // Remembered because the button also needs folderKnown_: if a card with showEnabled arrives
    // before the first folder test, the button stays off until setFolderKnown(true).
    showEnabled_ = card.showEnabled;
    show_->setEnabled(folderKnown_ && showEnabled_);
    badge_->setVisible(folderKnown_);
    fadeTo(card.opacity);
}

void MacSourceCard::setFolderKnown(bool known) {
    folderKnown_ = known;
    badge_->setVisible(known);
    show_->setEnabled(known && showEnabled_);
}

void MacSourceCard::fadeTo(double opacity) {
    // opacity_ is the target, not what is on screen, so presenting the same state again during a
    // fade does not restart it.
    if (opacity == opacity_) return;
    opacity_ = opacity;
    // A fade still running would otherwise overwrite the opacity set directly below.
    fade_->stop();
    const int duration = ReduceMotion::duration(fadeMs);
    // A hidden card, or a duration of zero, goes straight to the target.
    if (duration <= 0 || !isVisible()) {
        effect_->setOpacity(opacity);
        return;
    }
    fade_->setDuration(duration);
    // Starts from the current opacity, so a fade reversed at 0.85 on its way to 0.7 goes back up
    // from 0.85 without a jump.
    fade_->setStartValue(effect_->opacity());
    fade_->setEndValue(opacity);
    fade_->start();
}

}  // namespace vt
