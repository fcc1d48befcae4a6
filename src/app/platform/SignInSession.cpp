#include "platform/SignInSession.h"

#include "platform/DesktopIntegration.h"
#include "service/AppInfo.h"

#include <QLoggingCategory>
#include <QUrl>
#include <QUrlQuery>

#include <qcoro/qcorosignal.h>

namespace vt {

namespace {
Q_LOGGING_CATEGORY(lcSignIn, "vt.signin")
}  // namespace

SignInSession::SignInSession(std::chrono::milliseconds timeout, QObject* parent) : QObject(parent) {
    timer_.setSingleShot(true);
    timer_.setInterval(timeout);
    connect(&timer_, &QTimer::timeout, this, [this] { finish({Outcome::timedOut, {}}); });
}

QCoro::Task<SignInSession::Result> SignInSession::authenticate(QString authorizeURL, std::string state) {
    if (waiting_) finish({Outcome::cancelled, {}});
    if (!DesktopIntegration::instance().openWebLink(authorizeURL)) co_return Result{Outcome::couldNotOpen, {}};
    state_ = std::move(state);
    waiting_ = true;
    timer_.start();
    emit waitingChanged(true);
    co_return co_await qCoro(this, &SignInSession::finished);
}

void SignInSession::deliver(const QString& address) {
    if (!isCallback(address)) {
        qCWarning(lcSignIn) << "ignored an address that is not a sign-in callback";
        return;
    }
    if (!waiting_) {
        qCInfo(lcSignIn) << "ignored a sign-in callback with no attempt waiting";
        return;
    }
    if (state_.empty() || stateOf(address) != state_) {
        finish({Outcome::mismatchedState, {}});
        return;
    }
    finish({Outcome::callback, address});
}

void SignInSession::cancel() {
    if (waiting_) finish({Outcome::cancelled, {}});
}

void SignInSession::finish(Result result) {
    timer_.stop();
    waiting_ = false;
    state_.clear();
    emit waitingChanged(false);
    emit finished(std::move(result));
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
