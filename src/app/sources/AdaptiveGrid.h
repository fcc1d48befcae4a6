#pragma once

#include <QWidget>

#include <vector>

class QGridLayout;

namespace vt {

// Items in as many equal columns as fit at a minimum column width, with a
// fixed gap, each item aligned to the top of its cell.
class AdaptiveGrid : public QWidget {
    Q_OBJECT
public:
    AdaptiveGrid(int minimumColumnWidth, int spacing, int rowSpacing, QWidget* parent = nullptr);

    void addItem(QWidget* item);
    const std::vector<QWidget*>& items() const { return items_; }
    int columnCount() const { return columns_; }
    // How many columns fit in a width.
    static int columnsFor(int width, int minimumColumnWidth, int spacing);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange(int columns);

    QGridLayout* layout_;
    std::vector<QWidget*> items_;
    int minimumColumnWidth_;
    int spacing_;
    int columns_ = 1;
};

}  // namespace vt
