#include "shell/RootView.h"

#include "model/AppModel.h"
#include "shell/MainView.h"
#include "shell/PageArea.h"
#include "shell/SignInView.h"
#include "theme/Brand.h"
#include "theme/FocusKeeper.h"

#include <QPainter>
#include <QVBoxLayout>

#include <optional>

namespace vt {

RootView::RootView(AppModel& model, AppCommands* commands, SignInSession& session, SidebarCompactSetting& compact,
                   QWidget* parent)
    : QWidget(parent), model_(model), commands_(commands), session_(session), compact_(compact) {
    slot_ = new QVBoxLayout(this);
    slot_->setContentsMargins(0, 0, 0, 0);
    connect(&model_, &AppModel::signedInChanged, this, &RootView::present);
    present();
}

void RootView::present() {
    const bool signedIn = model_.signedIn();
    if (content_ && signedIn == showingMain_) return;
    // Signing in or out from inside the window, or while no control has the
    // focus (the window holds it after launch), takes the focus to the first
    // control of what is shown next.
    std::optional<FocusKeeper> keep;
    if (content_) keep.emplace(content_);
    QPointer<QWidget> old = content_;
    showingMain_ = signedIn;
    if (signedIn)
        content_ = new MainView(model_, commands_, compact_, this);
    else
        content_ = new SignInView(model_, session_, this);
    slot_->addWidget(content_);
    content_->show();
    // Straight from the old screen to the new one, before the old one goes:
    // one move, with nothing between for a screen reader to hold on to.
    if (keep && (keep->holds() || keep->unplaced())) {
        MainView* main = mainView();
        keep->enter(main && main->pageArea()->page() ? main->pageArea()->page() : content_.data());
    }
    if (old) retire(old);
}

void RootView::retire(QWidget* old) {
    // Where nothing new took the focus, this view holds it rather than the
    // next control of the window.
    FocusKeeper park(old, this);
    // The old screen may be mid-click (its button signed in): out of view
    // now, deleted once control has left it.
    old->hide();
    slot_->removeWidget(old);
    old->deleteLater();
}

MainView* RootView::mainView() const {
    return qobject_cast<MainView*>(content_.data());
}

SignInView* RootView::signInView() const {
    return qobject_cast<SignInView*>(content_.data());
}

void RootView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Brand::paper.color());
}

}  // namespace vt
