#pragma once

#include "theme/BrandLabel.h"

#include <functional>

class QVariantAnimation;

namespace vt {

// A one-line amount whose digits take equal advances, so the figure keeps
// its width as it changes. It can also count from one amount to another,
// showing each step through the caller's formatter.
class AmountLabel : public BrandLabel {
    Q_OBJECT
public:
    using Format = std::function<QString(qint64 cents)>;

    AmountLabel(const QString& text, qreal px, int weight, const BrandColor& color, QWidget* parent = nullptr);

    // Shows `to`, counting up (or down) from `from` over a short ease-out;
    // with reduced motion, or when both are equal, it shows `to` at once.
    void countTo(qint64 from, qint64 to, Format format);
    bool isCounting() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVariantAnimation* count_ = nullptr;
};

}  // namespace vt
