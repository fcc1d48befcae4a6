#pragma once

#include <QObject>

class QVariantAnimation;
class QWidget;

namespace vt {

// The pointer-over level of a painted control (0 .. 1), easing out over
// 0.12 s (instantly with reduce motion) and repainting its widget.
class HoverFade final : public QObject {
    Q_OBJECT
public:
    explicit HoverFade(QWidget* widget);
    void setHovering(bool hovering);
    bool hovering() const { return hovering_; }
    double level() const { return level_; }

private:
    QWidget* widget_;
    QVariantAnimation* animation_;
    bool hovering_ = false;
    double level_ = 0;
};

}  // namespace vt
