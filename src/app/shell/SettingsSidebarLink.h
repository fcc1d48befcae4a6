#pragma once

#include <QAbstractButton>

namespace vt {

class HoverFade;

// The sidebar's way to the settings window: a gear cell (compact) or a row
// with the key hint. It never takes the selected look.
class SettingsSidebarLink final : public QAbstractButton {
    Q_OBJECT
public:
    explicit SettingsSidebarLink(bool compact, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool compact_;
    HoverFade* hover_;
};

}  // namespace vt
