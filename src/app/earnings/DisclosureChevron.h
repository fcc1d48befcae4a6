#pragma once

#include <QWidget>

namespace vt {

// The disclosure chevron at the end of an expandable row: "chevron.right" at
// 11 px semibold in the muted text colour, turned a quarter clockwise while open.
class DisclosureChevron : public QWidget {
    Q_OBJECT
public:
    explicit DisclosureChevron(bool open, QWidget* parent = nullptr);
    bool isOpen() const { return open_; }
    void setOpen(bool open);
    QSize sizeHint() const override { return {14, 14}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool open_;
};

}  // namespace vt
