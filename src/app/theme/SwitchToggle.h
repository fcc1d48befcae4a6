#pragma once

#include <QAbstractButton>

class QVariantAnimation;

namespace vt {

// An on/off switch: a rounded track (Brand::ink when on, Brand::muted with
// a border when off) and a Brand::card knob that slides over 0.12 s.
// Checkable; toggled(bool) reports the user's changes.
class SwitchToggle : public QAbstractButton {
    Q_OBJECT
public:
    explicit SwitchToggle(bool on = false, QWidget* parent = nullptr);

    QSize sizeHint() const override { return {34, 20}; }
    QSize minimumSizeHint() const override { return sizeHint(); }
    double knobPosition() const { return position_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void checkStateSet() override;

private:
    void slideTo(double target);
    QVariantAnimation* slide_;
    double position_;  // 0 off .. 1 on
};

} // namespace vt
