#pragma once

#include <QWidget>

class QVariantAnimation;

namespace vt {

// A horizontal progress bar: Brand::muted track, Brand::yellow fill of
// width x clamp(fraction), square corners, 1-px Brand::border inside the
// edge. The fill moves with a critically damped spring (0.6 s response).
// One accessible element "Progress to your next payout", value "<n> percent".
class PayoutBar : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double fraction READ fraction WRITE setFraction)
public:
    static inline const QString accessibleLabel = QStringLiteral("Progress to your next payout");

    explicit PayoutBar(double fraction = 0, int height = 6, QWidget* parent = nullptr);

    double fraction() const { return fraction_; }
    void setFraction(double fraction);
    void setBarHeight(int height);

    // The fraction as drawn: 1 when not less than 1 or not a number, 0 when
    // negative, else the fraction.
    static double clamped(double fraction);
    // c x 100, truncated.
    static int percent(double fraction);
    // "<percent> percent".
    static QString valueText(double fraction);
    // The fill's width now (follows the animation).
    double fillWidth() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void presentValue();

    double fraction_;
    double shown_;  // the clamped fraction currently drawn
    QVariantAnimation* animation_;
};

} // namespace vt
