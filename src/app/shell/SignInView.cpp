#include "shell/SignInView.h"

#include "model/AppModel.h"
#include "model/Background.h"
#include "platform/SignInSession.h"
#include "shell/SignInStrings.h"
#include "theme/Announcer.h"
#include "theme/Brand.h"
#include "theme/BrandMark.h"
#include "theme/BrandButton.h"
#include "theme/BrandLabel.h"
#include "theme/FocusKeeper.h"
#include "theme/FocusRing.h"

#include <QLoggingCategory>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>

namespace vt {

namespace {
Q_LOGGING_CATEGORY(lcSignInView, "vt.signin")
constexpr qreal calloutPx = 12;
constexpr qreal footnotePx = 10;
// Wrapped lines get a fixed width so that the layout knows their height.
constexpr int textWidth = 420;
}  // namespace

SignInView::SignInView(AppModel& model, SignInSession& session, QWidget* parent)
    : QWidget(parent), model_(model), session_(session) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(40, 40, 40, 40);
    stack->setSpacing(18);
    stack->addStretch(1);
    stack->addWidget(new BrandMark(84, this), 0, Qt::AlignHCenter);
    stack->addWidget(BrandLabel::headline(SignInStrings::title, 30, this), 0, Qt::AlignHCenter);
    auto* intro = new BrandLabel(SignInStrings::intro, 13, QFont::Normal, Brand::mutedText, this);
    intro->setWordWrap(true);
    intro->setAlignment(Qt::AlignHCenter);
    intro->setFixedWidth(textWidth);
    intro->setFixedHeight(intro->heightForWidth(textWidth));
    stack->addWidget(intro, 0, Qt::AlignHCenter);

    button_ = new BrandButton(SignInStrings::signIn, BrandButton::Kind::Primary, this);
    button_->setMinimumWidth(210);
    stack->addWidget(button_, 0, Qt::AlignHCenter);
    waiting_ = new BrandLabel(SignInStrings::waitingForBrowser, calloutPx, QFont::Normal, Brand::mutedText, this);
    waiting_->hide();
    stack->addWidget(waiting_, 0, Qt::AlignHCenter);
    cancel_ = new BrandButton(SignInStrings::cancel, BrandButton::Kind::Secondary, this);
    cancel_->hide();
    stack->addWidget(cancel_, 0, Qt::AlignHCenter);

    error_ = new BrandLabel(QString(), calloutPx, QFont::Normal, Brand::danger, this);
    error_->setWordWrap(true);
    error_->setAlignment(Qt::AlignHCenter);
    error_->setFixedWidth(textWidth);
    stack->addWidget(error_, 0, Qt::AlignHCenter);
    stack->addWidget(new BrandLabel(SignInStrings::footnote, footnotePx, QFont::Normal, Brand::mutedText, this), 0,
                     Qt::AlignHCenter);
    stack->addStretch(1);
    voice_ = new Announcer(this);

    connect(button_, &QAbstractButton::clicked, this, &SignInView::start);
    connect(cancel_, &QAbstractButton::clicked, &session_, &SignInSession::cancel);
    connect(&model_, &AppModel::signInErrorChanged, this, &SignInView::presentError);
    presentError();
}

void SignInView::start() {
    if (working_) return;
    if (model_.demo()) {
        model_.demoSignIn();
        return;
    }
    launch(signIn(QPointer<SignInView>(this), model_, session_));
}

QCoro::Task<> SignInView::signIn(QPointer<SignInView> view, AppModel& model, SignInSession& session) {
    view->setWorking(true);
    std::optional<PKCE> pkce;
    try {
        pkce.emplace();
    } catch (const std::exception& error) {
        qCWarning(lcSignInView) << "no sign-in attempt:" << error.what();
        model.setSignInError(SignInStrings::couldNotOpen);
        view->end(true);
        co_return;
    }
    const QString authorize = QString::fromStdString(pkce->authorizeURL(model.setup().serviceOrigin));
    const SignInSession::Result result = co_await session.authenticate(authorize, pkce->state);
    bool failed = true;
    switch (result.outcome) {
    case SignInSession::Outcome::callback:
        if (view) {
            view->waiting_->hide();
            view->cancel_->hide();
        }
        // The model outlives every view: finish even when this view is gone.
        co_await model.finishSignIn(*pkce, result.callback);
        break;
    case SignInSession::Outcome::cancelled:
        failed = false;  // the user's own doing: nothing new to tell
        break;
    case SignInSession::Outcome::couldNotOpen:
        model.setSignInError(SignInStrings::couldNotOpen);
        break;
    case SignInSession::Outcome::timedOut:
        model.setSignInError(SignInStrings::timedOut);
        break;
    }
    if (view) view->end(failed && !model.signedIn());
}

// While it waits the button keeps the keyboard focus (it reads as busy, not
// as disabled): the attempt's end finds the focus where the user left it.
void SignInView::setWorking(bool working) {
    working_ = working;
    button_->setText(working ? SignInStrings::signingIn : SignInStrings::signIn);
    button_->setWaiting(working);
    waiting_->setVisible(working);
    // Cancel goes with the attempt; the focus it held goes back to the button.
    if (!working && cancel_->hasFocus()) FocusRing::give(button_, FocusKeeper::reasonFor(cancel_));
    cancel_->setVisible(working);
}

// The failure appears beside the focused button, where a screen reader
// would not notice it: it is said too.
void SignInView::end(bool failed) {
    setWorking(false);
    if (const auto& error = model_.signInError(); failed && error) voice_->say(*error);
}

void SignInView::presentError() {
    const auto& error = model_.signInError();
    error_->setText(error.value_or(QString()));
    // An empty label has no height for a width (-1).
    error_->setFixedHeight(std::max(0, error_->heightForWidth(textWidth)));
    error_->setVisible(error.has_value());
}

QString SignInView::errorText() const {
    return error_->text();
}

bool SignInView::errorShown() const {
    return !error_->isHidden();
}

}  // namespace vt
