#pragma once

#include <QAbstractButton>

class QVariantAnimation;

namespace vt {

// An on/off switch. On: a Brand::ink track with a Brand::inkReverse knob at
// the trailing end. Off: a Brand::muted track outlined in Brand::mutedText
// with a smaller Brand::ink knob at the leading end, so both the control and
// its state stand out from a card even when the card is faded to 0.7.
// The knob slides (and grows) over 0.12 s. Checkable; toggled(bool) reports
// every change, clicked(bool) the user's.
class SwitchToggle : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr double disabledOpacity = 0.45;

    explicit SwitchToggle(bool on = false, QWidget* parent = nullptr);

    QSize sizeHint() const override { return {34, 20}; }
    QSize minimumSizeHint() const override { return sizeHint(); }
    double knobPosition() const { return position_; }
    // Whether a disabled switch fades itself. Off where the switch's row
    // already fades as a whole, so the two do not compound.
    void setFadesWhenDisabled(bool fades);

protected:
    void paintEvent(QPaintEvent* event) override;
    void checkStateSet() override;

private:
    void slideTo(double target);
    QVariantAnimation* slide_;
    double position_;  // 0 off .. 1 on
    bool fadesWhenDisabled_ = true;
};

} // namespace vt
