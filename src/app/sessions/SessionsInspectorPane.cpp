#include "sessions/SessionsInspectorPane.h"

#include "sessions/SessionInspector.h"
#include "sessions/SessionsStrings.h"
#include "theme/Brand.h"
#include "theme/BrandPainter.h"
#include "theme/FocusRing.h"
#include "theme/ReduceMotion.h"
#include "theme/Symbols.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QVariantAnimation>

namespace vt {

namespace {

constexpr int slideMs = 200;

// A thin vertical line in Brand::border.
class Divider : public QWidget {
public:
    explicit Divider(QWidget* parent = nullptr) : QWidget(parent) { setFixedWidth(1); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Brand::border.color());
    }
};

// The inspector's close button: "xmark" at 11 px semibold in a 24 x 24
// frame, padded 10, in Brand::mutedText.
class CloseButton : public QAbstractButton {
public:
    static constexpr int frame = 24;
    static constexpr int padding = 10;

    explicit CloseButton(QWidget* parent) : QAbstractButton(parent) {
        setFixedSize(frame + 2 * padding, frame + 2 * padding);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing, true);
        const QRectF box(padding, padding, frame, frame);
        if (underMouse()) BrandPainter::fill(p, box, BrandPainter::cornerRadius, Brand::muted.color());
        Symbols::draw(p, box, QStringLiteral("xmark"), 11, Brand::mutedText.color());
        FocusRing::paintIfFocused(p, this, box, BrandPainter::cornerRadius);
    }
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }
};

}  // namespace

SessionsInspectorPane::SessionsInspectorPane(QWidget* parent) : QWidget(parent) {
    auto* pane = new QHBoxLayout(this);
    pane->setContentsMargins(0, 0, 0, 0);
    pane->setSpacing(0);
    pane->addWidget(new Divider(this));
    inspector_ = new SessionInspector(this);
    pane->addWidget(inspector_);
    setMaximumWidth(0);
    hide();

    // The pane's child, laid over the inspector: a child of the scroll area
    // itself would be out of the reach of assistive technology, which finds
    // only the scroll area's viewport and bars.
    close_ = new CloseButton(this);
    close_->setToolTip(SessionsStrings::closeDetails);
    close_->setAccessibleName(SessionsStrings::closeDetails);
    close_->setObjectName(QStringLiteral("closeDetails"));

    slide_ = new QVariantAnimation(this);
    slide_->setEasingCurve(QEasingCurve::OutCubic);
    connect(slide_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setMaximumWidth(value.toInt()); });
    connect(slide_, &QVariantAnimation::finished, this, [this] {
        if (!open_) hide();
    });
}

void SessionsInspectorPane::placeCloseButton() {
    close_->move(inspector_->geometry().right() + 1 - close_->width(), inspector_->y());
    close_->raise();
}

void SessionsInspectorPane::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeCloseButton();
}

void SessionsInspectorPane::slide(bool open) {
    open_ = open;
    const int full = SessionInspector::paneWidth + 1;
    slide_->stop();
    if (open) show();
    const int duration = ReduceMotion::duration(slideMs);
    // The page's own visibility: the pane itself is hidden while shut.
    if (duration <= 0 || !parentWidget() || !parentWidget()->isVisible()) {
        setMaximumWidth(open ? full : 0);
        if (!open) hide();
        return;
    }
    slide_->setDuration(duration);
    slide_->setStartValue(maximumWidth());
    slide_->setEndValue(open ? full : 0);
    slide_->start();
}

}  // namespace vt
