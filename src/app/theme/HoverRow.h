#pragma once

#include <QWidget>

class QHBoxLayout;
class QVariantAnimation;

namespace vt {

// A row container: content inset 12/10; Brand::yellowSoft when selected,
// Brand::muted at 60 % while the pointer is over it (fading in 0.1 s).
// The whole rectangle takes the pointer; a click emits clicked(), and so do
// Space and Return once the keyboard has brought the focus (ring) to it.
class HoverRow : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool selected READ selected WRITE setSelected)
public:
    explicit HoverRow(QWidget* parent = nullptr);

    bool selected() const { return selected_; }
    void setSelected(bool selected);
    bool hovering() const { return hovering_; }
    QHBoxLayout* contentLayout() const { return layout_; }
    // The background drawn now (follows the hover fade).
    QColor background() const;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void fadeTo(double target);
    QHBoxLayout* layout_;
    QVariantAnimation* fade_;
    bool selected_ = false;
    bool hovering_ = false;
    double hoverLevel_ = 0;  // 0 .. 1
};

} // namespace vt
