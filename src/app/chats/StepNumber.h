#pragma once

#include <QWidget>

namespace vt {

// A step's number on a 22 x 22 Brand::yellow square, in black in both
// appearances.
class StepNumber : public QWidget {
    Q_OBJECT
public:
    explicit StepNumber(int number, QWidget* parent = nullptr);
    int number() const { return number_; }
    QSize sizeHint() const override { return {22, 22}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int number_;
};

}  // namespace vt
