#pragma once

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

namespace vt {

class Announcer;
class BrandButton;
class BrandLabel;

// The inline failure card: a warning symbol in Brand::danger, the message,
// and a secondary retry button; a 3-px Brand::danger bar along the leading
// edge, rounded with the card. While the retry runs the button waits (it
// cannot be used, and reads "Trying…" beside a small spinner) and keeps the
// keyboard focus, which a disabled button would hand on down the page.
// A retry pressed from the keyboard is heard through the notice's voices:
// "Trying…" as it starts, and the message given after it ends, since both
// change beside the focus, where a screen reader says nothing of them.
class ErrorNotice : public QWidget {
    Q_OBJECT
public:
    using Retry = std::function<QCoro::Task<>()>;
    static inline const QString tryAgain = QStringLiteral("Try again");
    static inline const QString trying = QStringLiteral("Trying…");

    ErrorNotice(const QString& message, const QString& retryTitle, Retry retry, QWidget* parent = nullptr);

    // A message given after a retry pressed from the keyboard is said too.
    void setMessage(const QString& message);
    // What speaks for the notice (its page's announcers): `voice` says the
    // messages, `tryingVoice` "Trying…" alone. A screen reader reads what
    // an announcement says only when it gets to it, and a retry that fails
    // at once gives its message before then: one voice for both would read
    // the message twice and "Trying…" never.
    void setVoice(Announcer* voice, Announcer* tryingVoice);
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
    void hideEvent(QHideEvent* event) override;

private:
    void setRetrying(bool retrying);
    BrandLabel* message_;
    BrandButton* button_;
    QString retryTitle_;
    Retry retry_;
    bool retrying_ = false;
    QPointer<Announcer> voice_;
    QPointer<Announcer> tryingVoice_;
    // The retry just ended was pressed from the keyboard: the next message is said.
    bool sayNextMessage_ = false;
};

} // namespace vt
