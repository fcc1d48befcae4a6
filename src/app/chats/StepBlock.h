#pragma once

#include <QWidget>

class QVBoxLayout;

namespace vt {

class BrandLabel;

// A numbered step of the page: the number square and the heading, then the
// step's content.
class StepBlock : public QWidget {
    Q_OBJECT
public:
    StepBlock(int number, const QString& heading, QWidget* parent = nullptr);

    void setHeading(const QString& heading);
    QString heading() const;
    int number() const { return number_; }
    QVBoxLayout* contentLayout() const { return content_; }

private:
    int number_;
    BrandLabel* heading_;
    QVBoxLayout* content_;
};

}  // namespace vt
