#pragma once

#include <QString>

#include <exception>
#include <memory>
#include <optional>

namespace vt {

class AppModel;
class Clock;

// The model's one transient message and where a failure goes: a toast that
// clears itself after a while, an action's failure worded as a toast, and the
// routing of the service's signed-out and update-required answers.
class MessageRouting {
public:
    // `clock` times the toasts; a toast's wait keeps it alive.
    MessageRouting(AppModel& model, std::shared_ptr<Clock> clock);
    MessageRouting(const MessageRouting&) = delete;
    MessageRouting& operator=(const MessageRouting&) = delete;

    void show(const QString& message, const QString& symbol);
    // An action's failure as a toast: doing + ". " + the sentence.
    void report(std::exception_ptr error, const QString& doing);
    // Signed-out signs out, update-required raises the alert, anything else
    // becomes the sentence stored through `target`.
    void handle(std::exception_ptr error, void (AppModel::*target)(std::optional<QString>));

private:
    AppModel& model_;
    std::shared_ptr<Clock> clock_;
};

}  // namespace vt
