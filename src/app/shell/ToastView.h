#pragma once

#include "model/Toast.h"

#include <QWidget>

namespace vt {

// The model's one transient message, floating over the foot of the page:
// symbol and text in reversed ink with a yellow bar along the bottom. As wide
// as its content up to a maximum, beyond which the text wraps; it takes no
// clicks. Its opacity lets the page fade it in and out.
class ToastView final : public QWidget {
    Q_OBJECT
public:
    // The widest a toast grows before its text wraps.
    static constexpr int maximumToastWidth = 560;

    explicit ToastView(QWidget* parent = nullptr);

    void setToast(const Toast& toast);
    const Toast& toast() const { return toast_; }

    // The widest the toast may be where it is shown (the page's width less margins).
    void setAvailableWidth(int width);
    void setOpacity(qreal opacity);
    qreal opacity() const { return opacity_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal textWidth() const;

    Toast toast_;
    int availableWidth_ = maximumToastWidth;
    qreal opacity_ = 1.0;
};

}  // namespace vt
