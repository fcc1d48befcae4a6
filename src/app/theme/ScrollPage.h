#pragma once

#include <QScrollArea>

class QVBoxLayout;

namespace vt {

// A page that scrolls vertically: one column inset 28 on every side, at most
// `maxWidth` wide (the inset included), its content at the top. The column
// keeps to the leading edge, with what is left of a wide window after it, so
// that its content starts where that of the pages without a cap does: one
// left edge for every page, whatever its cap and whether it scrolls. It
// paints nothing itself; the page behind it shows through.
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
