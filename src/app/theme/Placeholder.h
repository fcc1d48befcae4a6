#pragma once

#include <QWidget>

#include <optional>

class QVariantAnimation;

namespace vt {

// A skeleton block: Brand::muted, square corners, height px high and width
// px wide (the full width when none). While shown it pulses between full
// and 55 % opacity (0.9 s each way), unless reduce motion is on.
// Hidden from assistive technology.
class Placeholder : public QWidget {
    Q_OBJECT
public:
    static constexpr double dimOpacity = 0.55;

    explicit Placeholder(std::optional<int> width, int height, QWidget* parent = nullptr);

    bool isPulsing() const;
    double currentOpacity() const { return opacity_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QVariantAnimation* pulse_;
    double opacity_ = 1.0;
};

} // namespace vt
