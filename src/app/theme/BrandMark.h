#pragma once

#include <QWidget>

namespace vt {

// The colour brand mark at size x size. Decorative.
class BrandMark : public QWidget {
    Q_OBJECT
public:
    explicit BrandMark(int size = 28, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {size_, size_}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int size_;
};

} // namespace vt
