#include "earnings/EarningsPage.h"

#include "earnings/EarningsLinks.h"
#include "model/AppModel.h"
#include "model/Background.h"
#include "theme/AmountLabel.h"
#include "theme/Announcer.h"
#include "theme/Brand.h"
#include "theme/BrandButton.h"
#include "theme/BrandLabel.h"
#include "theme/EmptyState.h"
#include "theme/ErrorNotice.h"
#include "theme/FocusKeeper.h"
#include "theme/FocusRing.h"
#include "theme/Fonts.h"
#include "theme/LinkButton.h"
#include "theme/PageHeader.h"
#include "theme/ScrollPage.h"

#include <QCoroSignal>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <utility>

namespace vt {

namespace {

const QString refreshSymbol = QStringLiteral("arrow.clockwise");

Instant systemNow() {
    return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
}

}  // namespace

EarningsPage::EarningsPage(AppModel& model, const QString& title, QWidget* parent)
    : QWidget(parent), model_(model), now_(systemNow) {
    setWindowTitle(title);
    presentTimer_ = new QTimer(this);
    presentTimer_->setSingleShot(true);
    presentTimer_->setInterval(0);
    connect(presentTimer_, &QTimer::timeout, this, &EarningsPage::presentNow);
}

EarningsPage::~EarningsPage() {
    // A screen reader behind with its events still finds what was said last;
    // the title tells the pages apart, and "Trying…" keeps an announcer of
    // its own so that the outcome never takes its place.
    if (announcer_) announcer_->outliveParent(windowTitle());
    if (tryingAnnouncer_) tryingAnnouncer_->outliveParent(windowTitle() + QStringLiteral(" trying"));
}

void EarningsPage::setNow(std::function<Instant()> now) {
    now_ = std::move(now);
    schedulePresent();
}

void EarningsPage::presentNow() {
    presentTimer_->stop();
    present();
    // Said after what the page shows has been brought up to date.
    if (auto outcome = std::exchange(refreshOutcome_, std::nullopt)) sayRefreshEnded(*outcome);
    if (std::exchange(blockOutcomePending_, false)) sayBlockOutcome();
}

void EarningsPage::schedulePresent() {
    presentTimer_->start();
}

void EarningsPage::presentOn(std::initializer_list<ModelChange> changes) {
    for (ModelChange change : changes) connect(&model_, change, this, &EarningsPage::schedulePresent);
}

QVBoxLayout* EarningsPage::addScrollColumn(int spacing) {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    auto* page = new ScrollPage(columnWidth, spacing, this);
    root->addWidget(page);
    return page->column();
}

void EarningsPage::addRefreshButton(PageHeader* header, const RefreshTexts& texts, Reload reload) {
    refresh_ = new BrandButton(texts.button, BrandButton::Kind::Secondary, header);
    refreshTexts_ = texts;
    reload_ = std::move(reload);
    connect(&model_, reload_.runningChanged, this, [this] {
        if (!awaitingLast_ || reload_.running()) return;
        awaitingLast_ = false;
        endRefresh();
    });
    voice();
    refresh_->setObjectName(QStringLiteral("refresh"));
    refresh_->setSymbol(refreshSymbol);
    connect(refresh_, &QAbstractButton::clicked, this, [this] { launch(refresh()); });
    header->addAction(refresh_);
}

void EarningsPage::setRefreshing(bool refreshing) {
    refreshing_ = refreshing;
    // Waiting, not disabled: a Refresh pressed from the keyboard keeps the focus.
    refresh_->setWaiting(refreshing);
    refresh_->setBusy(refreshing);
    refresh_->setSymbol(refreshing ? QString() : refreshSymbol);
}

QCoro::Task<> EarningsPage::refresh() {
    if (refreshing_) co_return;
    QPointer<EarningsPage> self(this);
    setRefreshing(true);
    co_await reload_.load();
    if (!self) co_return;
    // Overtaken by a load started meanwhile (the periodic one, a save's):
    // the model took that one's reply, not this one's, and the Refresh ends
    // with it. Said now, "Refreshed" could precede that load's failure.
    if (self->reload_.running()) {
        self->awaitingLast_ = true;
        co_return;
    }
    self->endRefresh();
}

void EarningsPage::endRefresh() {
    // Worded from the load's outcome, not from what the page shows: a
    // failed first load shows no notice, yet the Refresh failed.
    const std::optional<QString> error = reload_.error();
    refreshOutcome_ = error ? refreshTexts_.failed + *error : refreshTexts_.refreshed;
    setRefreshing(false);
    schedulePresent();
}

// The end of a wait is heard: a screen reader says nothing of the focused
// button's busy state turning off.
void EarningsPage::sayRefreshEnded(const QString& outcome) {
    if (!refresh_->hasFocus()) return;
    announcer_->say(outcome);
}

Announcer* EarningsPage::voice() {
    if (!announcer_) announcer_ = new Announcer(this);
    return announcer_;
}

Announcer* EarningsPage::tryingVoice() {
    if (!tryingAnnouncer_) {
        tryingAnnouncer_ = new Announcer(this);
        tryingAnnouncer_->setObjectName(QStringLiteral("tryingAnnouncer"));
    }
    return tryingAnnouncer_;
}

void EarningsPage::addNotice(QVBoxLayout* column, const QString& retryTitle, Load retry) {
    notice_ = new ErrorNotice(QString(), retryTitle, [page = QPointer<EarningsPage>(this), retry = std::move(retry)] {
        return retryToTheEnd(page, retry);
    });
    notice_->setObjectName(QStringLiteral("notice"));
    notice_->setVoice(voice(), tryingVoice());
    notice_->hide();
    connect(notice_, &ErrorNotice::retryEnded, this, &EarningsPage::schedulePresent);
    column->addWidget(notice_);
}

// Overtaken by a load of its kind started meanwhile (a Refresh), whose reply
// the model takes instead, the retry ends with that one: ended sooner, the
// notice would go while the page still waits, and come back after the focus
// on its button had moved on.
QCoro::Task<> EarningsPage::retryToTheEnd(QPointer<EarningsPage> page, Load retry) {
    co_await retry();
    while (page && page->reload_.running && page->reload_.running())
        co_await qCoro(&page->model_, page->reload_.runningChanged);
}

void EarningsPage::connectBlockRetry(BrandButton* button, Load retry) {
    tryingVoice();
    connect(button, &QAbstractButton::clicked, this, [this, button, retry = std::move(retry)] {
        launch(retryBlock(QPointer<EarningsPage>(this), QPointer<BrandButton>(button), retry));
    });
}

// The button waits (read as busy) until the retry ends, unless the block
// gives way first: to the skeleton meanwhile, or to the block shown again.
QCoro::Task<> EarningsPage::retryBlock(QPointer<EarningsPage> page, QPointer<BrandButton> button, Load retry) {
    const bool heard = button && button->hasFocus();
    if (button) button->setWaiting(true);
    if (heard && page) page->tryingVoice()->say(ErrorNotice::trying);
    co_await retryToTheEnd(page, std::move(retry));
    if (button) button->setWaiting(false);
    if (!page || !heard) co_return;
    page->blockOutcomePending_ = true;
    page->schedulePresent();
}

// Failed again, the block is back with the focus on its button: its
// message, which a screen reader does not read with the button, is said.
void EarningsPage::sayBlockOutcome() {
    if (!reload_.error || !reload_.error() || !content_) return;
    auto* block = content_->findChild<EmptyState*>();
    QWidget* focused = window()->focusWidget();
    if (!block || !focused || !block->isAncestorOf(focused)) return;
    announcer_->say(block->messageLabel()->text());
}

void EarningsPage::showNotice(const std::optional<QString>& message) {
    // Its retry running, the notice stays as it is, "Trying…" (the load
    // clears the error it shows as it starts): it is brought up to date when
    // the retry ends.
    if (notice_->retrying()) return;
    if (message) notice_->setMessage(*message);
    if (message || notice_->isHidden()) {
        notice_->setVisible(message.has_value());
        return;
    }
    // Gone after a retry that worked: a focus on its button goes to the
    // control after it, the first of the figures it was over.
    BrandButton* button = notice_->retryButton();
    QWidget* next = window()->focusWidget() == button ? FocusKeeper::successor(this, button) : nullptr;
    const Qt::FocusReason reason = FocusKeeper::reasonFor(button);
    notice_->hide();
    if (next) FocusRing::give(next, reason);
}

LinkButton* EarningsPage::makeWebLink(const QString& text, const QString& path, QWidget* parent) {
    const QString address = EarningsLinks::page(model_.setup().serviceOrigin, path);
    auto* link = new LinkButton(text, QUrl(address), parent);
    link->setObjectName(QStringLiteral("webLink"));
    link->setSymbol(QStringLiteral("arrow.up.right.square"));
    return link;
}

void EarningsPage::addContentSlot(QVBoxLayout* column) {
    auto* holder = new QWidget;
    slot_ = stack(holder, 0);
    column->addWidget(holder);
}

void EarningsPage::replaceContent(QWidget* next) {
    QWidget* old = std::exchange(content_, next);
    keepFocusFrom(old);
    slot_->insertWidget(0, content_);
    if (isVisible()) {
        // On a page already shown the new block would wait a turn of the
        // event loop to show, and its size would climb one parent per turn
        // after that, painting it squeezed meanwhile: lay it out up the
        // chain now.
        content_->show();
        layOutContent();
    }
    // Straight from the old block to the new one, before the old one is
    // hidden under it: one move, which Qt would otherwise make down the page.
    if (focusWaits_ && focusWaits_->replaced(content_, this)) focusWaits_.reset();
    if (!old) return;
    slot_->removeWidget(old);
    old->hide();
    old->deleteLater();
    if (isVisible()) layOutContent();
}

void EarningsPage::layOutContent() {
    for (QWidget* at = content_; at && at != this; at = at->parentWidget())
        if (at->layout()) at->layout()->activate();
}

// A block replaced under the focus (a failed load's "Try again", pressed)
// hands it to its own control made anew in the next block (the block back
// after another failure), else to that block's first control; a block with
// no control (the skeleton meanwhile) holds it, or the page does, until
// the block after.
void EarningsPage::keepFocusFrom(QWidget* old) {
    // Moved on since it waited: it waits no more.
    if (focusWaits_ && !focusWaits_->waiting()) focusWaits_.reset();
    if (focusWaits_ || !old) return;
    auto keep = std::make_unique<FocusKeeper>(old);
    if (keep->holds()) focusWaits_ = std::move(keep);
}

void EarningsPage::showKept(QPointer<QWidget>& kept, bool stale, const std::function<QWidget*()>& build) {
    if (kept && content() == kept && !stale) return;
    kept = build();
    replaceContent(kept);
}

QVBoxLayout* EarningsPage::stack(QWidget* owner, int spacing) {
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QHBoxLayout* EarningsPage::amountRow(const QString& amount, const std::optional<QString>& usd, const QString& name,
                                     QWidget* parent) {
    auto* row = new QHBoxLayout;
    auto* big = new AmountLabel(amount, 40, Fonts::heavy, Brand::ink, parent);
    big->setPixelFont(40, Fonts::heavy, -0.8);
    big->setObjectName(name);
    row->addWidget(big, 0, Qt::AlignBottom);
    if (usd) {
        auto* dollars = new AmountLabel(*usd, 14, QFont::Normal, Brand::mutedText, parent);
        dollars->setObjectName(name + QStringLiteral("USD"));
        // Box layouts have no baseline alignment: bottoms aligned, the
        // smaller text raised by the difference in descent.
        const int raise = QFontMetrics(big->font()).descent() - QFontMetrics(dollars->font()).descent();
        dollars->setContentsMargins(0, 0, 0, std::max(0, raise));
        row->addWidget(dollars, 0, Qt::AlignBottom);
    }
    return row;
}

void EarningsPage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Brand::paper.color());
}

}  // namespace vt
