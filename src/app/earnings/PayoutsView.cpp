#include "earnings/PayoutsView.h"

#include "earnings/EarningsLinks.h"
#include "earnings/ListFrame.h"
#include "earnings/PayoutRow.h"
#include "earnings/PayoutSettingsCard.h"
#include "earnings/PayoutsPresenter.h"
#include "earnings/PayoutsStrings.h"
#include "earnings/ScrollPage.h"
#include "model/AppModel.h"
#include "model/Background.h"
#include "platform/DesktopIntegration.h"
#include "theme/Badge.h"
#include "theme/Brand.h"
#include "theme/BrandButton.h"
#include "theme/BrandLabel.h"
#include "theme/Card.h"
#include "theme/EmptyState.h"
#include "theme/ErrorNotice.h"
#include "theme/Eyebrow.h"
#include "theme/Fonts.h"
#include "theme/LinkButton.h"
#include "theme/PageHeader.h"
#include "theme/PayoutBar.h"
#include "theme/Placeholder.h"
#include "theme/PlaceholderRows.h"
#include "theme/SymbolIcon.h"

#include <QHBoxLayout>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace vt {

namespace T = PayoutsStrings;
namespace P = PayoutsPresenter;

namespace {

QVBoxLayout* column(QWidget* owner, int spacing) {
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

}  // namespace

PayoutsView::PayoutsView(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setWindowTitle(T::title);
    presentTimer_ = new QTimer(this);
    presentTimer_->setSingleShot(true);
    presentTimer_->setInterval(0);
    connect(presentTimer_, &QTimer::timeout, this, &PayoutsView::presentNow);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    page_ = new ScrollPage(22, this);
    root->addWidget(page_);
    auto* col = page_->column();

    AppModel* target = &model_;
    auto* header = new PageHeader(T::title, T::subtitle, false);
    refresh_ = new BrandButton(T::refresh, BrandButton::Kind::Secondary, header);
    refresh_->setObjectName(QStringLiteral("refresh"));
    connect(refresh_, &QAbstractButton::clicked, this, [target] { launch(target->loadPayouts()); });
    header->addAction(refresh_);
    col->addWidget(header);

    notice_ = new ErrorNotice(QString(), T::tryAgain, [target]() { return target->loadPayouts(); });
    notice_->setObjectName(QStringLiteral("notice"));
    notice_->hide();
    col->addWidget(notice_);

    auto* holder = new QWidget;
    slot_ = column(holder, 0);
    col->addWidget(holder);

    const std::string origin = model_.setup().serviceOrigin;
    auto* link = new LinkButton(T::openOn + EarningsLinks::host(origin), QUrl());
    link->setObjectName(QStringLiteral("webLink"));
    link->setSymbol(QStringLiteral("arrow.up.right.square"));
    const QString address = EarningsLinks::page(origin, T::webPage);
    connect(link, &QAbstractButton::clicked, this, [address] { DesktopIntegration::instance().openWebLink(address); });
    col->addWidget(link);
    col->addStretch(1);

    for (auto signal : {&AppModel::payoutsChanged, &AppModel::payoutsLoadingChanged, &AppModel::payoutsErrorChanged,
                        &AppModel::redeemingChanged, &AppModel::savingPayoutSettingsChanged,
                        &AppModel::displayChanged}) {
        connect(&model_, signal, this, &PayoutsView::schedulePresent);
    }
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

void PayoutsView::schedulePresent() {
    presentTimer_->start();
}

void PayoutsView::presentNow() {
    presentTimer_->stop();
    const bool loading = model_.payoutsLoading();
    refresh_->setEnabled(!loading);
    refresh_->setBusy(loading);
    refresh_->setSymbol(loading ? QString() : QStringLiteral("arrow.clockwise"));

    const auto& overview = model_.payouts();
    const auto notice = P::notice(overview.has_value(), model_.payoutsError());
    if (notice) notice_->setMessage(*notice);
    notice_->setVisible(notice.has_value());

    // The title follows the overview while the confirmation is open.
    if (confirm_) confirm_->setText(P::confirmTitle(overview, model_.display()));

    QWidget* next = buildContent();
    if (content_) {
        // The details card lives on across reloads so that a name being typed survives.
        if (settings_ && settings_->parentWidget() == content_) settings_->setParent(nullptr);
        slot_->removeWidget(content_);
        content_->hide();
        content_->deleteLater();
    }
    content_ = next;
    slot_->addWidget(content_);
    if (settings_ && !settings_->parentWidget()) {
        delete settings_.data();
    }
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
    auto* layout = column(content, 22);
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
    auto* layout = column(inner, 12);
    layout->addWidget(new Eyebrow(T::readyToRedeem, inner));

    auto* row = new QHBoxLayout;
    auto* amount = new BrandLabel(QString::fromStdString(display.format(overview.redeemable_cents)), 40, Fonts::heavy,
                                  Brand::ink, inner);
    amount->setPixelFont(40, Fonts::heavy, -0.8);
    amount->setObjectName(QStringLiteral("redeemable"));
    row->addWidget(amount, 0, Qt::AlignBaseline);
    if (!display.isUSD()) {
        auto* usd = new BrandLabel(QString::fromStdString(DisplayCurrency::usd().format(overview.redeemable_cents)), 14,
                                   QFont::Normal, Brand::mutedText, inner);
        usd->setObjectName(QStringLiteral("redeemableUSD"));
        row->addWidget(usd, 0, Qt::AlignBaseline);
    }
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
    auto* layout = column(section, 10);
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
    auto* layout = column(skeleton, 22);
    auto* blocks = new QWidget;
    auto* inner = column(blocks, 14);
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

void PayoutsView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Brand::paper.color());
}

}  // namespace vt
