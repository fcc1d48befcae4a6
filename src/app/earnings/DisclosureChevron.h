#pragma once

#include <QWidget>

class QVariantAnimation;

namespace vt {

// The disclosure chevron at the end of an expandable row: "chevron.right" at
// 11 px semibold in the muted text colour, turned a quarter clockwise while
// open. Opening and closing turn it on the row's spring (at once with
// reduced motion).
class DisclosureChevron : public QWidget {
    Q_OBJECT
public:
    explicit DisclosureChevron(bool open, QWidget* parent = nullptr);
    bool isOpen() const { return open_; }
    void setOpen(bool open);
    // The turn drawn now, 0 to 90 degrees.
    qreal angle() const { return angle_; }
    QSize sizeHint() const override { return {14, 14}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool open_;
    qreal angle_;
    QVariantAnimation* turn_ = nullptr;
};

}  // namespace vt
