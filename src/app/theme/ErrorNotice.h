#pragma once

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

namespace vt {

class BrandButton;
class BrandLabel;

// The inline failure card: a warning symbol in Brand::danger, the message,
// and a secondary retry button; a 3-px Brand::danger bar along the leading
// edge, rounded with the card. While the retry runs the button waits (it
// cannot be used, and reads "Trying…" beside a small spinner) and keeps the
// keyboard focus, which a disabled button would hand on down the page.
class ErrorNotice : public QWidget {
    Q_OBJECT
public:
    using Retry = std::function<QCoro::Task<>()>;
    static inline const QString tryAgain = QStringLiteral("Try again");
    static inline const QString trying = QStringLiteral("Trying…");

    ErrorNotice(const QString& message, const QString& retryTitle, Retry retry, QWidget* parent = nullptr);

    void setMessage(const QString& message);
    bool retrying() const { return retrying_; }
    BrandButton* retryButton() const { return button_; }
    BrandLabel* messageLabel() const { return message_; }

    // Runs the retry as the button does (tests call it directly).
    QCoro::Task<> runRetry();

signals:
    // The retry ended, whatever its outcome.
    void retryEnded();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void setRetrying(bool retrying);
    BrandLabel* message_;
    BrandButton* button_;
    QString retryTitle_;
    Retry retry_;
    bool retrying_ = false;
};

} // namespace vt
