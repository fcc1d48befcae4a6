#pragma once

#include <QWidget>

namespace vt {

// A loading list: count skeleton rows (32 x 32 block; 220 x 12 and 140 x 10
// lines; 70 x 14 block at the end) divided by Brand::border lines, on a
// Brand::card rounded rectangle with a border. One accessible element,
// "Loading".
class PlaceholderRows : public QWidget {
    Q_OBJECT
public:
    static inline const QString accessibleLabel = QStringLiteral("Loading");

    explicit PlaceholderRows(int count, QWidget* parent = nullptr);
    int count() const { return count_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int count_;
};

} // namespace vt
