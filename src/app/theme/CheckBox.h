#pragma once

#include <QAbstractButton>

namespace vt {

// A check box drawn with the brand tokens: a 16-px rounded box outlined in
// Brand::mutedText on Brand::card when clear, filled with Brand::ink and a
// Brand::inkReverse tick when ticked. The widget is 20 px square, the box
// centred in it, so the focus ring has room around the box. Disabled: 45 %.
// The label is the owner's: a click on it should call click().
class CheckBox : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int boxSize = 16;
    static constexpr int side = 20;
    static constexpr double disabledOpacity = 0.45;

    explicit CheckBox(QWidget* parent = nullptr);

    QSize sizeHint() const override { return {side, side}; }
    QSize minimumSizeHint() const override { return sizeHint(); }
    // The box inside the widget.
    QRectF boxRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
};

} // namespace vt
