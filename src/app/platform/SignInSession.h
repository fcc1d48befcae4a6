#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <QCoroTask>

#include <chrono>
#include <string>

namespace vt {

// The browser half of signing in on Linux. authenticate() opens the
// service's authorize page through DesktopIntegration and waits for the
// vellumtide:// callback, which reaches this process through the
// single-instance socket (deliver()). One attempt at a time: a new attempt
// ends the previous one as cancelled.
//
// A callback is taken only when it carries the state of the attempt that is
// waiting: an address from an older attempt, or one forged by another
// program, never reaches the code exchange.
class SignInSession final : public QObject {
    Q_OBJECT
public:
    enum class Outcome { callback, cancelled, timedOut, mismatchedState, couldNotOpen };
    struct Result {
        Outcome outcome = Outcome::cancelled;
        QString callback;  // the address, for Outcome::callback
    };

    static constexpr std::chrono::milliseconds defaultTimeout = std::chrono::minutes(10);

    explicit SignInSession(std::chrono::milliseconds timeout = defaultTimeout, QObject* parent = nullptr);

    // Opens authorizeURL in the browser and waits for the callback carrying
    // `state`, for Cancel, or for the time-out.
    QCoro::Task<Result> authenticate(QString authorizeURL, std::string state);

    // A vellumtide:// address handed over by a second process. Ignored when
    // no attempt waits or when it is not a callback address.
    void deliver(const QString& address);
    // Ends the waiting attempt as cancelled.
    void cancel();
    bool waiting() const { return waiting_; }

    // The state query item of a callback address ("" when absent).
    static std::string stateOf(const QString& address);
    // Whether the address has the application's scheme.
    static bool isCallback(const QString& address);

signals:
    void finished(vt::SignInSession::Result result);
    void waitingChanged(bool waiting);

private:
    void finish(Result result);

    QTimer timer_;
    std::string state_;
    bool waiting_ = false;
};

}  // namespace vt
