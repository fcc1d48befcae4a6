/*
 * Runs a caller's retry coroutine from a button and shows its progress on that button. A click
 * starts runRetry, which marks the button busy, awaits the retry, restores the button and emits
 * retryEnded. The next setMessage after that is spoken if the button had the focus at the start
 * and still has it.
 */
#include "theme/ErrorNotice.h"

#include "theme/Announcer.h"
#include "theme/Brand.h"
#include "theme/BrandButton.h"
#include "theme/BrandLabel.h"
#include "theme/BrandPainter.h"
#include "theme/Layouts.h"
#include "theme/SymbolIcon.h"

#include <QHBoxLayout>
#include <QLoggingCategory>
#include <QPainter>
#include <QPointer>

#include <exception>
#include <utility>

namespace vt {

namespace {
Q_LOGGING_CATEGORY(lcErrorNotice, "vt.errornotice")
} // namespace

ErrorNotice::ErrorNotice(const QString& message, const QString& retryTitle, Retry retry, QWidget* parent)
    : QWidget(parent),
      message_(new BrandLabel(message, 13, QFont::Normal, Brand::ink)),
      button_(new BrandButton(retryTitle, BrandButton::Kind::Secondary)),
      retryTitle_(retryTitle),
      retry_(std::move(retry)) {
    message_->setWordWrap(true);
    Layouts::wrappingPolicy(*message_, QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(12);
    layout->addWidget(new SymbolIcon(QStringLiteral("exclamationmark.triangle.fill"), 13, Brand::danger));
    layout->addWidget(message_, 1);
    layout->addWidget(button_);
    // The pointer is a parameter because a coroutine keeps its parameters in its own frame, while
    // captures would die with the temporary lambda.
    connect(button_, &QAbstractButton::clicked, this, [this] {
        // Detached: the notice may be gone before the retry ends.
        [](QPointer<ErrorNotice> self) -> QCoro::Task<> {
            if (self)
                co_await self->runRetry();
        }(this);
    });
}

// The flag is cleared before the focus and the voice are checked, so it covers one message whether
// or not that one is spoken.
void ErrorNotice::setMessage(const QString& message) {
    message_->setText(message);
    // Said even when the same sentence comes back: it is this retry's outcome.
    if (std::exchange(sayNextMessage_, false) && button_->hasFocus() && voice_) voice_->say(message);
}

void ErrorNotice::setVoice(Announcer* voice, Announcer* tryingVoice) {
    voice_ = voice;
    tryingVoice_ = tryingVoice;
}

void ErrorNotice::setRetrying(bool retrying) {
    retrying_ = retrying;
    button_->setWaiting(retrying);
    button_->setBusy(retrying);
    button_->setText(retrying ? trying : retryTitle_);
}

QCoro::Task<> ErrorNotice::runRetry() {
    // A second call during a retry, or an empty retry, returns without emitting retryEnded.
    if (retrying_ || !retry_)
        co_return;
    QPointer<ErrorNotice> self(this);
    Retry retry = retry_;  // the notice may be destroyed while it runs
    const bool heard = button_->hasFocus();
    sayNextMessage_ = false;
    setRetrying(true);
    if (heard && tryingVoice_) tryingVoice_->say(trying);
    try {
        co_await retry();
    } catch (const std::exception& e) {
        qCWarning(lcErrorNotice) << "retry failed:" << e.what();
    } catch (...) {
        qCWarning(lcErrorNotice) << "retry failed";
    }
    // The notice may have been destroyed during the await, so no member is touched before this
    // check.
    if (!self)
        co_return;
    self->setRetrying(false);
    // Set before the signal, so a slot that calls setMessage directly finds it armed.
    self->sayNextMessage_ = heard;
    emit self->retryEnded();
}

// Gone (the retry worked), it has nothing more to say.
void ErrorNotice::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    sayNextMessage_ = false;
}

void ErrorNotice::paintEvent(QPaintEvent*) {
    QPainter p(this);
    BrandPainter::failureCard(p, QRectF(rect()));
}

} // namespace vt
