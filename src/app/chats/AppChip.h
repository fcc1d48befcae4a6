#pragma once

#include <QAbstractButton>

namespace vt {

// A chat app's chip in step 1: its logo and name; selected, it is drawn
// reversed. No hover look, no count.
class AppChip : public QAbstractButton {
    Q_OBJECT
    Q_PROPERTY(bool selected READ selected)
public:
    AppChip(const QString& platform, const QString& label, QWidget* parent = nullptr);

    const QString& platform() const { return platform_; }
    bool selected() const { return isChecked(); }
    void setSelected(bool selected);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    // The choice is the model's: a click asks for it and does not check.
    void nextCheckState() override {}

private:
    QString platform_;
};

}  // namespace vt
