#include "earnings/PayoutsView.h"

#include "earnings/EarningsLinks.h"
#include "earnings/EarningsMoney.h"
#include "earnings/ListFrame.h"
#include "earnings/PayoutRow.h"
#include "earnings/PayoutSettingsCard.h"
#include "earnings/PayoutsPresenter.h"
#include "earnings/PayoutsStrings.h"
#include "model/AppModel.h"
#include "model/Background.h"
#include "theme/Badge.h"
#include "theme/Brand.h"
#include "theme/BrandButton.h"
#include "theme/BrandLabel.h"
#include "theme/Card.h"
#include "theme/EmptyState.h"
#include "theme/Eyebrow.h"
#include "theme/FocusKeeper.h"
#include "theme/LinkButton.h"
#include "theme/PageHeader.h"
#include "theme/PayoutBar.h"
#include "theme/Placeholder.h"
#include "theme/PlaceholderRows.h"
#include "theme/SymbolIcon.h"

#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace vt {

namespace T = PayoutsStrings;
namespace P = PayoutsPresenter;

PayoutsView::PayoutsView(AppModel& model, QWidget* parent) : EarningsPage(model, T::title, parent) {
    auto* col = addScrollColumn(22);

    AppModel* target = &model_;
    auto* header = new PageHeader(T::title, T::subtitle, false);
    addRefreshButton(header, T::refresh, T::refreshed, [target] { launch(target->loadPayouts()); });
    col->addWidget(header);

    addNotice(col, T::tryAgain, [target]() { return target->loadPayouts(); });
    addContentSlot(col);

    col->addWidget(makeWebLink(T::openOn + EarningsLinks::host(model_.setup().serviceOrigin), T::webPage));
    col->addStretch(1);

    presentOn({&AppModel::payoutsChanged, &AppModel::payoutsLoadingChanged, &AppModel::payoutsErrorChanged,
               &AppModel::redeemingChanged, &AppModel::savingPayoutSettingsChanged, &AppModel::displayChanged});
    presentNow();
}

PayoutsView::~PayoutsView() {
    if (confirm_) delete confirm_.data();
}

void PayoutsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Each time the page comes on screen, not when the window is restored.
    if (!event->spontaneous()) launch(model_.loadPayouts());
}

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
    connect(box, &QDialog::rejected, this, &PayoutsView::cancelRedeem);
    confirm_ = box;
    box->setText(P::confirmTitle(model_.payouts(), model_.display()));
    box->open();
}

void PayoutsView::confirmRedeem() {
    closeConfirmation();
    launch(model_.redeem());
}

void PayoutsView::cancelRedeem() {
    closeConfirmation();
}

void PayoutsView::closeConfirmation() {
    if (!confirm_) return;
    QMessageBox* box = confirm_;
    confirm_ = nullptr;
    box->hide();
    box->deleteLater();
}

void PayoutsView::present() {
    setRefreshing(model_.payoutsLoading());

    const auto& overview = model_.payouts();
    showNotice(P::notice(overview.has_value(), model_.payoutsError()));

    // The title follows the overview while the confirmation is open.
    if (confirm_) confirm_->setText(P::confirmTitle(overview, model_.display()));

    Shown now = shownNow();
    if (content() && shown_ == now) {
        if (settings_) settings_->refresh();  // a save may have started or ended
        return;
    }
    shown_ = std::move(now);

    // The focus stays where it is in the details card while the card moves
    // into the new content: hidden with the focus inside, the card would
    // hand the focus on to the next control far down the page (the link at
    // its foot), and the page would scroll there. Meanwhile the page holds it.
    FocusKeeper keep(settings_, this);

    QWidget* next = buildContent();
    // The details card lives on across reloads so that a name being typed survives.
    if (content() && settings_ && settings_->parentWidget() == content()) settings_->setParent(nullptr);
    replaceContent(next);
    if (settings_ && !settings_->parentWidget()) {
        delete settings_.data();
    }
    keep.restore(next);
}

PayoutsView::Shown PayoutsView::shownNow() const {
    const auto& overview = model_.payouts();
    const auto& error = model_.payoutsError();
    Shown shown;
    shown.branch = P::branch(overview.has_value(), error.has_value());
    if (shown.branch == P::Branch::content) shown.overview = overview;
    if (shown.branch == P::Branch::failed) shown.error = error;
    shown.display = model_.display();
    shown.redeeming = model_.redeeming();
    return shown;
}

QWidget* PayoutsView::buildContent() {
    redeem_ = nullptr;
    const auto& overview = model_.payouts();
    switch (P::branch(overview.has_value(), model_.payoutsError().has_value())) {
        case P::Branch::skeleton: return buildSkeleton();
        case P::Branch::failed: return buildFailed();
        case P::Branch::content: break;
    }
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("overview"));
    auto* layout = stack(content, 22);
    layout->addWidget(buildRedeemCard());
    if (settings_) {
        settings_->setOverview(*overview);
        settings_->setParent(content);
    } else {
        settings_ = new PayoutSettingsCard(model_, *overview, content);
        settings_->setObjectName(QStringLiteral("payoutDetails"));
    }
    layout->addWidget(settings_);
    settings_->show();
    layout->addWidget(buildHistory());
    return content;
}

QWidget* PayoutsView::buildRedeemCard() {
    const PayoutOverview& overview = *model_.payouts();
    const DisplayCurrency display = model_.display();
    const bool reached = P::reached(overview);
    auto* inner = new QWidget;
    auto* layout = stack(inner, 12);
    layout->addWidget(new Eyebrow(T::readyToRedeem, inner));

    std::optional<QString> usd;
    if (!display.isUSD()) usd = EarningsMoney::amount(DisplayCurrency::usd(), overview.redeemable_cents);
    auto* row = amountRow(EarningsMoney::amount(display, overview.redeemable_cents), usd,
                          QStringLiteral("redeemable"), inner);
    row->addStretch(1);
    const auto button = P::redeemButton(overview, model_.redeeming());
    redeem_ = new BrandButton(button.label, BrandButton::Kind::Primary, inner);
    redeem_->setObjectName(QStringLiteral("redeem"));
    redeem_->setSymbol(button.symbol);
    redeem_->setBusy(button.busy);
    redeem_->setEnabled(button.enabled);
    connect(redeem_, &QAbstractButton::clicked, this, &PayoutsView::askToRedeem);
    row->addWidget(redeem_, 0, Qt::AlignVCenter);
    layout->addLayout(row);

    layout->addWidget(new PayoutBar(P::fraction(overview), 10, inner));
    auto* note = new BrandLabel(P::redeemNote(overview, reached, display), 13, QFont::Normal, Brand::mutedText, inner);
    note->setObjectName(QStringLiteral("redeemNote"));
    note->setWordWrap(true);
    layout->addWidget(note);

    const auto badges = P::badges(overview, display);
    if (!badges.empty()) {
        auto* badgeRow = new QHBoxLayout;
        badgeRow->setSpacing(12);
        for (const auto& face : badges)
            badgeRow->addWidget(new Badge(face.text, face.symbol, face.foreground, face.background, inner));
        badgeRow->addStretch(1);
        layout->addLayout(badgeRow);
    }
    if (const auto expiry = P::expiryLine(overview)) {
        auto* line = new QHBoxLayout;
        line->setSpacing(6);
        line->addWidget(new SymbolIcon(QStringLiteral("clock"), 12, Brand::mutedText, inner));
        auto* text = new BrandLabel(*expiry, 12, QFont::Normal, Brand::mutedText, inner);
        text->setObjectName(QStringLiteral("expiry"));
        line->addWidget(text);
        line->addStretch(1);
        layout->addLayout(line);
    }
    auto* card = new Card(inner, 20, overview.can_redeem);
    card->setObjectName(QStringLiteral("redeemCard"));
    return card;
}

QWidget* PayoutsView::buildHistory() {
    const PayoutOverview& overview = *model_.payouts();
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
    const DisplayCurrency display = model_.display();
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

QWidget* PayoutsView::buildFailed() {
    auto* retry = new BrandButton(T::tryAgain, BrandButton::Kind::Primary);
    retry->setObjectName(QStringLiteral("tryAgain"));
    AppModel* target = &model_;
    connect(retry, &QAbstractButton::clicked, this, [target] { launch(target->loadPayouts()); });
    auto* empty = new EmptyState(QStringLiteral("exclamationmark.triangle"), T::failedTitle,
                                 model_.payoutsError().value_or(QString()), retry);
    auto* card = new Card(empty, 16, false);
    card->setObjectName(QStringLiteral("failed"));
    return card;
}

}  // namespace vt
