#pragma once

#include "model/Toast.h"

#include <QWidget>

namespace vt {

// The model's one transient message, floating over the foot of the page:
// symbol and text in reversed ink with a yellow bar along the bottom. As wide
// as its content; it takes no clicks.
class ToastView final : public QWidget {
    Q_OBJECT
public:
    explicit ToastView(QWidget* parent = nullptr);

    void setToast(const Toast& toast);
    const Toast& toast() const { return toast_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Toast toast_;
};

}  // namespace vt
