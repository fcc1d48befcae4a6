#pragma once

#include <QScrollArea>

class QVBoxLayout;

namespace vt {

// A page that scrolls vertically: one column inset 28 on every side, at most
// `maxWidth` wide (the inset included), centred in the width, its content at
// the top. It paints nothing itself; the page behind it shows through.
class ScrollPage : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int inset = 28;

    ScrollPage(int maxWidth, int spacing, QWidget* parent = nullptr);

    QVBoxLayout* column() const { return column_; }
    // The widget the column lays out, a parent for what goes into it.
    QWidget* columnWidget() const { return columnWidget_; }

private:
    QWidget* columnWidget_;
    QVBoxLayout* column_;
};

}  // namespace vt
