/*
 * Shows the state of an update as one of three stacked faces: a button, a download bar with its
 * percentage, and a spinner while installing. A click starts the installation in the model and
 * changes nothing here; the face follows when the model reports a new phase. Separately, a
 * one-time check on a worker decides whether a hint stands beside the button.
 */
#include "shell/UpdateButton.h"

#include "model/AppModel.h"
#include "model/Background.h"
#include "shell/UpdatePresenter.h"
#include "shell/UpdateStrings.h"
#include "theme/Brand.h"
#include "theme/BrandButton.h"
#include "theme/BrandLabel.h"
#include "theme/PayoutBar.h"
#include "theme/Spinner.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace vt {

UpdateButton::UpdateButton(AppModel& model, ReleaseInfo update, QWidget* parent)
    : QWidget(parent), model_(model), update_(std::move(update)) {
    // present() and face() use the index in this stack, so the order in which the faces are added
    // is fixed: 0 idle, 1 downloading, 2 installing.
    faces_ = new QStackedLayout(this);
    faces_->setContentsMargins(0, 0, 0, 0);

    auto* idle = new QWidget(this);
    auto* idleRow = new QHBoxLayout(idle);
    idleRow->setContentsMargins(0, 0, 0, 0);
    idleRow->setSpacing(10);
    button_ = new BrandButton(UpdateStrings::updateNow, BrandButton::Kind::Primary, idle);
    idleRow->addWidget(button_);
    opensDownload_ = new BrandLabel(UpdateStrings::opensDownload, 11, QFont::Normal, Brand::mutedText, idle);
    opensDownload_->setWordWrap(true);
    // Hidden until checkReplaceable() has its answer, so the hint does not flash up where it does
    // not apply.
    opensDownload_->setVisible(false);
    idleRow->addWidget(opensDownload_, 1);
    faces_->addWidget(idle);

    auto* downloading = new QWidget(this);
    auto* downloadStack = new QVBoxLayout(downloading);
    downloadStack->setContentsMargins(0, 0, 0, 0);
    downloadStack->setSpacing(4);
    bar_ = new PayoutBar(0, 6, downloading);
    downloadStack->addWidget(bar_);
    percent_ = new BrandLabel(QString(), 11, QFont::Normal, Brand::mutedText, downloading);
    downloadStack->addWidget(percent_);
    faces_->addWidget(downloading);

    auto* installing = new QWidget(this);
    auto* installRow = new QHBoxLayout(installing);
    installRow->setContentsMargins(0, 0, 0, 0);
    installRow->setSpacing(6);
    installRow->addWidget(new Spinner(14, installing));
    installRow->addWidget(new BrandLabel(UpdateStrings::installing, 11.5, QFont::Normal, Brand::mutedText, installing));
    installRow->addStretch();
    faces_->addWidget(installing);

    connect(button_, &QAbstractButton::clicked, this, [this] { launch(model_.installUpdate()); });
    connect(&model_, &AppModel::updatePhaseChanged, this, &UpdateButton::present);
    // A phase may already be under way when this widget is built, and the signal reports only
    // later changes.
    present();
    checkReplaceable();
}

void UpdateButton::present() {
    const auto& phase = model_.updatePhase();
    // No phase means that no update is running, which brings the button back.
    if (!phase) {
        faces_->setCurrentIndex(0);
    } else if (phase->kind == UpdateInstaller::Phase::Kind::Downloading) {
        bar_->setFraction(phase->fraction);
        percent_->setText(UpdatePresenter::downloadingText(phase->fraction));
        faces_->setCurrentIndex(1);
    } else {
        // Every phase other than downloading shares the spinner.
        faces_->setCurrentIndex(2);
    }
}

// Whether this build can replace itself is a question for the file system,
// so it is asked off the GUI thread; the hint appears when the answer is no.
void UpdateButton::checkReplaceable() {
    // The widget may be deleted while the worker is still busy; the QPointer then turns null and
    // the answer is dropped.
    QPointer<UpdateButton> self(this);
    // The guard is a parameter, not a capture: a coroutine keeps its parameters in its own frame,
    // while captures live in the lambda object, which is gone once this method returns.
    auto ask = [](QPointer<UpdateButton> guard) -> QCoro::Task<> {
        // The inner lambda runs on another thread and so touches no widget; the label is changed
        // only after the await.
        const bool replaceable = co_await onWorker([] { return UpdateInstaller::replaceableBundle().has_value(); });
        if (!guard) co_return;
        guard->opensDownload_->setVisible(!replaceable);
    };
    launch(ask(self));
}

int UpdateButton::face() const {
    return faces_->currentIndex();
}

QString UpdateButton::progressText() const {
    // Empty before the first download, and afterwards the last text set, even when another face is
    // showing.
    return percent_->text();
}

bool UpdateButton::opensDownloadShown() const {
    // Asks for the label's own hidden flag, not isVisible(), which would also be false while the
    // window is not shown or another face is in front.
    return !opensDownload_->isHidden();
}

}  // namespace vt
