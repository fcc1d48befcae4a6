#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <QCoroTask>

#include <chrono>
#include <coroutine>
#include <optional>
#include <string>
#include <vector>

namespace vt {

// The browser half of signing in on Linux. authenticate() opens the
// service's authorize page through DesktopIntegration and waits for the
// vellumtide:// callback, which reaches this process through the
// single-instance socket (deliver()). One attempt at a time: a new attempt
// ends the previous one as cancelled.
//
// A callback is taken only when it carries the state of the attempt that is
// waiting: an address from an older attempt, or one forged by another
// program, is logged and ignored; it never reaches the code exchange and
// never ends the attempt, which goes on waiting for its own callback.
//
// Every attempt gets its result, on the next turn of the event loop, or at
// once when the session is destroyed first (as cancelled if it was still
// waiting): a caller is never left suspended.
class SignInSession final : public QObject {
    Q_OBJECT
public:
    enum class Outcome { callback, cancelled, timedOut, couldNotOpen };
    struct Result {
        Outcome outcome = Outcome::cancelled;
        QString callback;  // the address, for Outcome::callback
    };

    static constexpr std::chrono::milliseconds defaultTimeout = std::chrono::minutes(10);

    explicit SignInSession(std::chrono::milliseconds timeout = defaultTimeout, QObject* parent = nullptr);
    ~SignInSession() override;

    // Opens authorizeURL in the browser and waits for the callback carrying
    // `state`, for Cancel, or for the time-out.
    QCoro::Task<Result> authenticate(QString authorizeURL, std::string state);

    // A vellumtide:// address handed over by a second process. Ignored when
    // no attempt waits or when it is not a callback address.
    void deliver(const QString& address);
    // Ends the waiting attempt as cancelled.
    void cancel();
    bool waiting() const { return waiter_ != nullptr; }

    // The state query item of a callback address ("" when absent).
    static std::string stateOf(const QString& address);
    // Whether the address has the application's scheme.
    static bool isCallback(const QString& address);

signals:
    void finished(vt::SignInSession::Result result);
    void waitingChanged(bool waiting);

private:
    // An attempt's place in its authenticate() frame: the suspended
    // coroutine (none until it suspends) and the result it resumes with.
    struct Waiter {
        std::coroutine_handle<> handle;
        std::optional<Result> result;
    };
    class Ending;

    void finish(Result result);
    void resume(Waiter* waiter);

    QTimer timer_;
    std::string state_;
    Waiter* waiter_ = nullptr;     // the attempt waiting for its callback
    quint64 attempts_ = 0;         // attempts begun, to tell a late failure its own
    std::vector<Waiter*> ended_;   // ended attempts whose resumption is queued
};

}  // namespace vt
