#pragma once

#include <QScrollArea>

class QVBoxLayout;

namespace vt {

// A page that scrolls vertically: one column inset 28 on every side, at most
// 860 wide with its content at the leading edge, centred in the width, on
// the paper colour.
class ScrollPage : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int maxColumnWidth = 860;
    static constexpr int inset = 28;

    explicit ScrollPage(int spacing, QWidget* parent = nullptr);
    QVBoxLayout* column() const { return column_; }

private:
    QVBoxLayout* column_;
};

}  // namespace vt
