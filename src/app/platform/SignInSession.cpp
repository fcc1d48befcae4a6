#include "platform/SignInSession.h"

#include "platform/DesktopIntegration.h"
#include "service/AppInfo.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <utility>

namespace vt {

namespace {
Q_LOGGING_CATEGORY(lcSignIn, "vt.signin")
}  // namespace

// Suspends an attempt until its end is in its Waiter; an end that came before
// (a waitingChanged slot that cancels at once) is taken without suspending.
class SignInSession::Ending {
public:
    explicit Ending(Waiter& waiter) : waiter_(waiter) {}

    bool await_ready() const noexcept { return waiter_.result.has_value(); }
    void await_suspend(std::coroutine_handle<> handle) noexcept { waiter_.handle = handle; }
    Result await_resume() { return std::move(*waiter_.result); }

private:
    Waiter& waiter_;
};

SignInSession::SignInSession(std::chrono::milliseconds timeout, QObject* parent) : QObject(parent) {
    timer_.setSingleShot(true);
    timer_.setInterval(timeout);
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (waiter_) finish({Outcome::timedOut, {}});
    });
}

SignInSession::~SignInSession() {
    // Queued resumptions die with this object: give every attempt its end now.
    if (Waiter* waiting = std::exchange(waiter_, nullptr)) {
        waiting->result = Result{Outcome::cancelled, {}};
        if (waiting->handle) ended_.push_back(waiting);
    }
    for (Waiter* ended : std::exchange(ended_, {})) ended->handle.resume();
}

QCoro::Task<SignInSession::Result> SignInSession::authenticate(QString authorizeURL, std::string state) {
    if (waiter_) finish({Outcome::cancelled, {}});
    // The browser is started off the GUI thread: an address the desktop has
    // nothing to open with ends this attempt later, if it still waits.
    const quint64 attempt = ++attempts_;
    const auto failed = [self = QPointer<SignInSession>(this), attempt] {
        if (self && self->attempts_ == attempt && self->waiter_) self->finish({Outcome::couldNotOpen, {}});
    };
    if (!DesktopIntegration::instance().openWebLinkOrReport(authorizeURL, failed))
        co_return Result{Outcome::couldNotOpen, {}};
    state_ = std::move(state);
    // Registered before the attempt announces itself, so that no end is lost.
    Waiter waiter;
    waiter_ = &waiter;
    timer_.start();
    emit waitingChanged(true);
    co_return co_await Ending(waiter);
}

void SignInSession::deliver(const QString& address) {
    if (!isCallback(address)) {
        qCWarning(lcSignIn) << "ignored an address that is not a sign-in callback";
        return;
    }
    if (!waiter_) {
        qCInfo(lcSignIn) << "ignored a sign-in callback with no attempt waiting";
        return;
    }
    if (state_.empty() || stateOf(address) != state_) {
        // Any web page or local program can open a vellumtide:// address: one
        // that is not this attempt's own must not end it.
        qCWarning(lcSignIn) << "ignored a sign-in callback for another attempt; still waiting";
        return;
    }
    finish({Outcome::callback, address});
}

void SignInSession::cancel() {
    if (waiter_) finish({Outcome::cancelled, {}});
}

void SignInSession::finish(Result result) {
    timer_.stop();
    state_.clear();
    Waiter* waiter = std::exchange(waiter_, nullptr);
    waiter->result = result;
    if (waiter->handle) {
        // Resumed from the event loop, not from inside the caller of
        // deliver() or cancel().
        ended_.push_back(waiter);
        QMetaObject::invokeMethod(this, [this, waiter] { resume(waiter); }, Qt::QueuedConnection);
    }
    emit waitingChanged(false);
    emit finished(std::move(result));
}

void SignInSession::resume(Waiter* waiter) {
    const auto at = std::find(ended_.begin(), ended_.end(), waiter);
    if (at == ended_.end()) return;
    ended_.erase(at);
    waiter->handle.resume();
}

std::string SignInSession::stateOf(const QString& address) {
    const QUrlQuery query(QUrl(address).query(QUrl::FullyEncoded));
    return query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded).toStdString();
}

bool SignInSession::isCallback(const QString& address) {
    const QUrl url(address, QUrl::StrictMode);
    return url.isValid() && url.scheme() == QLatin1String(AppInfo::callbackScheme);
}

}  // namespace vt
