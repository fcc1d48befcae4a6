/*
 * Drives a pane's height, opacity and visibility from one number, openness_. setOpen starts the
 * animation, or skips it when its duration is 0; either way the values go through applyOpenness.
 * closed is emitted when closing ends, not when it starts.
 */
#include "theme/RevealPane.h"

#include "theme/ReduceMotion.h"
#include "theme/SpringEasing.h"

#include <QGraphicsOpacityEffect>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace vt {

RevealPane::RevealPane(QWidget* content, bool open, QWidget* parent)
    : QWidget(parent), content_(content), open_(open), openness_(open ? 1 : 0) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content_, 0, Qt::AlignTop);
    fade_ = new QGraphicsOpacityEffect(this);
    content_->setGraphicsEffect(fade_);
    motion_ = new QVariantAnimation(this);
    motion_->setEasingCurve(SpringEasing::curve());
    connect(motion_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { applyOpenness(v.toDouble()); });
    // finished comes at the end of both directions, so open_ tells which one it was. Stopping the
    // motion midway does not emit it.
    connect(motion_, &QVariantAnimation::finished, this, [this] {
        if (!open_) emit closed();
    });
    applyOpenness(openness_);
}

void RevealPane::setOpen(bool open) {
    if (open == open_) return;
    open_ = open;
    const qreal target = open ? 1.0 : 0.0;
    motion_->stop();
    const int duration = ReduceMotion::duration(SpringEasing::duration(springResponse));
    // The animation never runs here, so closed has to be emitted by hand.
    if (duration <= 0) {
        applyOpenness(target);
        if (!open) emit closed();
        return;
    }
    motion_->setDuration(duration);
    // Starts from the current value: a pane reversed at 0.6 closes from 0.6 without a jump.
    motion_->setStartValue(openness_);
    motion_->setEndValue(target);
    motion_->start();
}

int RevealPane::contentHeight() const {
    const int width = this->width() > 0 ? this->width() : content_->sizeHint().width();
    const int natural =
        content_->hasHeightForWidth() ? content_->heightForWidth(width) : content_->sizeHint().height();
    // Wrapped text needs its height for the actual width, and a minimum set on the content still
    // wins over a smaller natural height.
    return std::max(natural, content_->minimumHeight());
}

QSize RevealPane::sizeHint() const {
    return {content_->sizeHint().width(), static_cast<int>(std::lround(contentHeight() * openness_))};
}

QSize RevealPane::minimumSizeHint() const {
    return {content_->minimumSizeHint().width(), 0};
}

void RevealPane::applyOpenness(qreal openness) {
    openness_ = openness;
    fade_->setOpacity(openness);
    // The effect costs a redirect per paint: only keep it while moving.
    fade_->setEnabled(openness < 1.0);
    // Content 120 px tall at openness 0.25 gives 30 px. The height is measured again at each step,
    // so it follows content that changes while moving.
    setFixedHeight(static_cast<int>(std::lround(contentHeight() * openness)));
    setVisible(openness > 0);
}

// A new width can rewrap the pane: follow its height when at rest.
void RevealPane::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // While moving, the next step sets the height anyway. The height set here can cause another
    // resize, which settles because the width stays the same.
    if (motion_->state() != QAbstractAnimation::Running) applyOpenness(openness_);
}

}  // namespace vt
