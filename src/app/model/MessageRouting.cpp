/*
 * Shows the model's toasts and sorts failures into toasts, stored sentences or changes of account
 * state. An action's failure enters through report(), which hands the signed-out and
 * update-required answers on to handle() and words the rest as a toast. Toasts share a single slot
 * in the model, so each one starts its own timer coroutine that empties the slot later.
 */
#include "model/MessageRouting.h"

#include "model/AppModel.h"
#include "model/Background.h"
#include "model/ErrorSentence.h"
#include "model/ModelTexts.h"

#include "service/APIError.h"

#include <QPointer>
#include <QUuid>

#include <chrono>

namespace vt {

namespace {

constexpr auto toastLifetime = std::chrono::seconds(4);

QCoro::Task<> clearToastLater(QPointer<AppModel> model, std::shared_ptr<Clock> clock, std::stop_token stop,
                              Toast shown) {
    co_await sleepOn(*clock, toastLifetime, stop);
    // Only this toast goes: a newer one, even with the same text, has its own timer.
    if (model && model->toast() == shown) model->setToast(std::nullopt);
}

}  // namespace

MessageRouting::MessageRouting(AppModel& model, std::shared_ptr<Clock> clock)
    : model_(model), clock_(std::move(clock)) {}

void MessageRouting::show(const QString& message, const QString& symbol) {
    // The fresh id tells two toasts with the same text apart when the timer compares them.
    Toast shown{QUuid::createUuid(), message, symbol};
    model_.setToast(shown);
    // The coroutine holds a guarded pointer, the clock and its own copy of the toast, so it needs
    // nothing of this object.
    launch(clearToastLater(&model_, clock_, model_.lifetime(), std::move(shown)));
}

void MessageRouting::report(std::exception_ptr error, const QString& doing) {
    const std::optional<APIError> service = ErrorSentence::serviceError(error);
    if (service && (service->kind() == APIError::Case::updateRequired || service->kind() == APIError::Case::signedOut)) {
        // For these two kinds handle() returns before it reaches the target, so no sign-in error
        // is stored.
        handle(error, &AppModel::setSignInError);
        return;
    }
    show(doing + QStringLiteral(". ") + ErrorSentence::of(error), QString::fromUtf8(ModelTexts::errorSymbol));
}

void MessageRouting::handle(std::exception_ptr error, void (AppModel::*target)(std::optional<QString>)) {
    const std::optional<APIError> service = ErrorSentence::serviceError(error);
    if (service && service->kind() == APIError::Case::updateRequired) {
        model_.setUpdateRequired(QString::fromStdString(service->message()));
        return;
    }
    if (service && service->kind() == APIError::Case::signedOut) {
        model_.forgetToken();
        model_.setSignedIn(false);
        return;
    }
    // With a null target the sentence is dropped, while the two cases above still take effect.
    if (target) (model_.*target)(ErrorSentence::of(error));
}

}  // namespace vt
