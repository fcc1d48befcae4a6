#pragma once

#include <QWidget>

namespace vt {

// The 1-px divider between the rows of a settings-style card, Brand::border.
class SettingsDivider : public QWidget {
    Q_OBJECT
public:
    explicit SettingsDivider(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {1, 1}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace vt
