#pragma once

#include <QWidget>

namespace vt {

class BrandLabel;

// One line of a details pane: the label (12 px Brand::mutedText, one line,
// at least 64 wide) and the value (13 px, selectable), 10 apart, on one
// baseline.
class LabeledLine : public QWidget {
    Q_OBJECT
public:
    static constexpr int labelMinWidth = 64;

    LabeledLine(const QString& label, const QString& value, QWidget* parent = nullptr);
    // A line whose value is the caller's own widget (a text that must wrap
    // its own way); valueLabel() is then null.
    LabeledLine(const QString& label, QWidget* value, QWidget* parent = nullptr);

    void setValue(const QString& value);
    BrandLabel* labelLabel() const { return label_; }
    BrandLabel* valueLabel() const { return value_; }
    QWidget* valueWidget() const { return valueWidget_; }

private:
    void build();

    BrandLabel* label_;
    BrandLabel* value_ = nullptr;
    QWidget* valueWidget_;
};

} // namespace vt
