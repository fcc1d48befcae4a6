/*
 * Builds the Payouts page once and from then on only refills it from the model. Showing the page
 * starts a load, and present() turns the model's state into one of three blocks for the single
 * content slot: a skeleton, a failure card or the loaded overview. A loaded overview that is
 * already showing is updated in place, while coming back from another block builds it anew.
 * Redeeming goes from the card's button through askToRedeem() to a window-modal box, whose signals
 * end in confirmRedeem() or cancelRedeem(). The parts are held in QPointers, which turn null when
 * Qt deletes the widget.
 */
#include "earnings/PayoutsView.h"

#include "earnings/EarningsLinks.h"
#include "earnings/ListFrame.h"
#include "earnings/PayoutHistoryPresenter.h"
#include "earnings/PayoutRow.h"
#include "earnings/PayoutSettingsCard.h"
#include "earnings/PayoutsPresenter.h"
#include "earnings/PayoutsStrings.h"
#include "model/AppModel.h"
#include "model/Background.h"
#include "theme/Brand.h"
#include "theme/BrandButton.h"
#include "theme/BrandLabel.h"
#include "theme/Card.h"
#include "theme/EmptyState.h"
#include "theme/LinkButton.h"
#include "theme/PageHeader.h"
#include "theme/Placeholder.h"
#include "theme/PlaceholderRows.h"

#include <QMessageBox>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace vt {

namespace T = PayoutsStrings;
namespace P = PayoutsPresenter;

PayoutsView::PayoutsView(AppModel& model, QWidget* parent) : EarningsPage(model, T::title, parent) {
    auto* col = addScrollColumn(22);

    // The callbacks below capture the model's address by value and not the view, so the model has
    // to outlive whatever keeps them.
    AppModel* target = &model_;
    auto* header = new PageHeader(T::title, T::subtitle, false);
    addRefreshButton(header, {T::refresh, T::refreshed, T::couldNotRefresh},
                     {[target] { return target->loadPayouts(); }, [target] { return target->payoutsLoading(); },
                      &AppModel::payoutsLoadingChanged, [target] { return target->payoutsError(); }});
    col->addWidget(header);

    addNotice(col, T::tryAgain, [target]() { return target->loadPayouts(); });
    addContentSlot(col);

    col->addWidget(makeWebLink(T::openOn + EarningsLinks::host(model_.setup().serviceOrigin), T::webPage));
    col->addStretch(1);

    // Comes after the notice and the content slot are in the column, because present() writes to
    // both.
    presentOn({&AppModel::payoutsChanged, &AppModel::payoutsErrorChanged,
               &AppModel::redeemingChanged, &AppModel::savingPayoutSettingsChanged, &AppModel::displayChanged});
    presentNow();
}

// The box is a child, so the base destructor would delete it anyway, but only after this class's
// members are gone. Deleting it here keeps confirm_ and the rest of the view intact while it goes.
PayoutsView::~PayoutsView() {
    if (confirm_) delete confirm_.data();
}

void PayoutsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Each time the page comes on screen, not when the window is restored.
    if (!event->spontaneous()) launch(model_.loadPayouts());
}

// Does nothing while a confirmation is open, so there is at most one box. open() returns at once,
// and the answer arrives later through the signals connected here.
void PayoutsView::askToRedeem() {
    if (confirm_) return;
    auto* box = new QMessageBox(this);
    box->setObjectName(QStringLiteral("confirmRedeem"));
    box->setIcon(QMessageBox::NoIcon);
    box->setWindowTitle(T::redeem);
    box->setInformativeText(T::confirmMessage);
    auto* redeem = box->addButton(T::redeem, QMessageBox::AcceptRole);
    box->addButton(T::cancel, QMessageBox::RejectRole);
    box->setDefaultButton(redeem);
    box->setWindowModality(Qt::WindowModal);
    connect(box, &QMessageBox::buttonClicked, this, [this, redeem](QAbstractButton* button) {
        if (button == redeem) {
            confirmRedeem();
        } else {
            cancelRedeem();
        }
    });
    // Dismissing the box without a button press has to count as a cancel too. One cancel may
    // arrive through both connections; the second finds confirm_ null and changes nothing.
    connect(box, &QDialog::rejected, this, &PayoutsView::cancelRedeem);
    confirm_ = box;
    box->setText(P::confirmTitle(model_.payouts(), model_.display()));
    box->open();
}

// Closes first, so that a present() caused by the redeem finds no box left to retitle.
void PayoutsView::confirmRedeem() {
    closeConfirmation();
    launch(model_.redeem());
}

void PayoutsView::cancelRedeem() {
    closeConfirmation();
}

// Clears confirm_ before hiding, so a signal sent meanwhile that leads back here returns at the
// first line. The box is often the sender of the signal being handled, so it is deleted later,
// from the event loop, and not under its own feet.
void PayoutsView::closeConfirmation() {
    if (!confirm_) return;
    QMessageBox* box = confirm_;
    confirm_ = nullptr;
    box->hide();
    box->deleteLater();
}

// The card's pointer can outlive its time on screen, as a replaced block may still await deletion.
// Comparing with content() first gives null unless the overview is the block being shown.
BrandButton* PayoutsView::redeemButton() const {
    return content() == overview_ && redeemCard_ ? redeemCard_->redeemButton() : nullptr;
}

PayoutSettingsCard* PayoutsView::settingsCard() const {
    return content() == overview_ ? settings_.data() : nullptr;
}

// Safe to repeat at will: it derives everything from the model's present state. The dereference
// below relies on branch() choosing content only when it was told that an overview exists.
void PayoutsView::present() {
    const auto& overview = model_.payouts();
    showNotice(P::notice(overview.has_value(), model_.payoutsError()));

    // The title follows the overview while the confirmation is open.
    if (confirm_) confirm_->setText(P::confirmTitle(overview, model_.display()));

    switch (P::branch(overview.has_value(), model_.payoutsError().has_value())) {
        case P::Branch::content:
            presentOverview(*overview);
            return;
        case P::Branch::skeleton:
            showKept(skeleton_, false, [this] { return buildSkeleton(); });
            return;
        case P::Branch::failed: {
            const QString message = model_.payoutsError().value_or(QString());
            // The second argument says whether the kept card is out of date. With "A" showing,
            // another error "A" keeps the card and an error "B" rebuilds it. The message is
            // recorded inside the builder, so it names the text of the card last built.
            showKept(failed_, failedMessage_ != message, [&] {
                failedMessage_ = message;
                return buildFailed(message);
            });
            return;
        }
    }
}

// The null check comes first because an empty content slot would otherwise compare equal to a null
// overview_, and the update below would go through null parts. Past this test the card, the
// settings and the history are children of a living block.
void PayoutsView::presentOverview(const PayoutOverview& overview) {
    if (!overview_ || content() != overview_) {
        // Filled before it goes in, so that it is laid out once, full.
        overview_ = buildOverview(overview);
        replaceContent(overview_);
        return;
    }
    redeemCard_->present(overview, model_.display(), model_.redeeming());
    settings_->setOverview(overview);
    presentHistory(overview);
}

QWidget* PayoutsView::buildOverview(const PayoutOverview& overview) {
    auto* block = new QWidget;
    block->setObjectName(QStringLiteral("overview"));
    auto* layout = stack(block, 22);
    redeemCard_ = new RedeemCard(block);
    redeemCard_->present(overview, model_.display(), model_.redeeming());
    // Connected once per block: the card keeps the same button through every later present().
    connect(redeemCard_->redeemButton(), &QAbstractButton::clicked, this, &PayoutsView::askToRedeem);
    layout->addWidget(redeemCard_);
    settings_ = new PayoutSettingsCard(model_, overview, block);
    settings_->setObjectName(QStringLiteral("payoutDetails"));
    layout->addWidget(settings_);
    history_ = buildHistory(overview);
    layout->addWidget(history_);
    return block;
}

// The history holds no control: it is made anew when what it lists changes.
void PayoutsView::presentHistory(const PayoutOverview& overview) {
    // The comparison takes in the display currency as well as the records, so a change of currency
    // also renews the rows.
    if (historyShown_ == PayoutHistoryPresenter::shown(overview.history, model_.display())) return;
    QWidget* next = buildHistory(overview);
    // replaceWidget() hands back the old layout item, which the caller must delete. That does not
    // delete the old widget: it stays a child of the block until it is hidden and deleted below.
    delete overview_->layout()->replaceWidget(history_, next);
    history_->hide();
    history_->deleteLater();
    history_ = next;
    // A child put into a visible parent does not appear at once by itself. In a hidden block it is
    // left alone and appears together with the block.
    if (overview_->isVisible()) history_->show();
}

QWidget* PayoutsView::buildHistory(const PayoutOverview& overview) {
    const DisplayCurrency display = model_.display();
    // Recorded here and not in presentHistory(), so the first build and every rebuild both leave
    // historyShown_ matching the rows.
    historyShown_ = PayoutHistoryPresenter::shown(overview.history, display);
    auto* section = new QWidget;
    section->setObjectName(QStringLiteral("history"));
    auto* layout = stack(section, 10);
    layout->addWidget(BrandLabel::headline(T::history, 17, section));
    if (overview.history.empty()) {
        auto* empty = new EmptyState(QStringLiteral("giftcard"), T::noPayoutsTitle, T::noPayoutsMessage);
        auto* card = new Card(empty, 16, false);
        card->setObjectName(QStringLiteral("noPayouts"));
        layout->addWidget(card);
        return section;
    }
    auto* list = new ListFrame(section);
    list->setObjectName(QStringLiteral("historyList"));
    for (const auto& record : overview.history) list->addRow(new PayoutRow(record, display, list));
    layout->addWidget(list);
    return section;
}

QWidget* PayoutsView::buildSkeleton() {
    auto* skeleton = new QWidget;
    skeleton->setObjectName(QStringLiteral("skeleton"));
    auto* layout = stack(skeleton, 22);
    auto* blocks = new QWidget;
    auto* inner = stack(blocks, 14);
    inner->addWidget(new Placeholder(110, 10, blocks));
    inner->addWidget(new Placeholder(220, 36, blocks));
    inner->addWidget(new Placeholder(std::nullopt, 10, blocks));
    layout->addWidget(new Card(blocks, 20, false));
    layout->addWidget(new PlaceholderRows(2, skeleton));
    return skeleton;
}

QWidget* PayoutsView::buildFailed(const QString& message) {
    auto* retry = new BrandButton(T::tryAgain, BrandButton::Kind::Primary);
    retry->setObjectName(QStringLiteral("tryAgain"));
    AppModel* target = &model_;
    connectBlockRetry(retry, [target] { return target->loadPayouts(); });
    auto* empty = new EmptyState(QStringLiteral("exclamationmark.triangle"), T::failedTitle, message, retry);
    auto* card = new Card(empty, 16, false);
    card->setObjectName(QStringLiteral("failed"));
    return card;
}

}  // namespace vt
