/*
 * Ties a system tray icon to the model: model signals refresh its visibility, tooltip and balance
 * line, while clicks and menu actions go back to the model or to the application's commands. The
 * context menu is built once and lives as long as the controller; the panel is created for each
 * showing and deletes itself on closing. Both the model and the commands are held by reference and
 * must outlive the controller.
 */
#include "shell/TrayController.h"

#include "model/AppModel.h"
#include "model/Background.h"
#include "shell/AppCommands.h"
#include "shell/MenuBarPanel.h"
#include "shell/MenuBarPresenter.h"
#include "shell/MenuBarStrings.h"
#include "shell/TrayPanelPlacement.h"
#include "theme/BrandImage.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>

#include <optional>

namespace vt {

namespace {

QIcon trayIcon() {
    // The colour mark reads on light and dark panels alike.
    QIcon icon;
    // Several sizes go into one icon, so that the tray can pick a close match instead of scaling a
    // single picture.
    for (int size : {16, 22, 24, 32, 48, 64})
        icon.addPixmap(QPixmap::fromImage(BrandImage::mark(size)));
    return icon;
}

// Where the panel goes, from what the tray host and the platform tell.
QPoint panelPosition(const QRect& iconGeometry, QSize panel) {
    // The placement falls back to the first screen in the list, so the primary one goes in first
    // and is skipped in the loop below.
    QList<TrayPanelPlacement::Screen> screens;
    QScreen* primary = QGuiApplication::primaryScreen();
    if (primary) screens.append({primary->geometry(), primary->availableGeometry()});
    for (QScreen* screen : QGuiApplication::screens())
        if (screen != primary) screens.append({screen->geometry(), screen->availableGeometry()});
    // Stays empty where the platform cannot tell the pointer's position, so that a meaningless
    // point is not taken for a real one.
    std::optional<QPoint> pointer;
    if (TrayPanelPlacement::pointerKnown(QGuiApplication::platformName())) pointer = QCursor::pos();
    return TrayPanelPlacement::position(iconGeometry, pointer, panel, screens);
}

}  // namespace

TrayController::TrayController(AppModel& model, AppCommands& commands, QObject* parent)
    : QObject(parent), model_(model), commands_(commands), menu_(std::make_unique<QMenu>()),
      icon_(new QSystemTrayIcon(this)) {
    icon_->setIcon(trayIcon());
    // The menu must exist before the first presentBalance(), which writes to its actions.
    buildMenu();
    icon_->setContextMenu(menu_.get());
    connect(icon_, &QSystemTrayIcon::activated, this, &TrayController::activated);
    connect(&model_, &AppModel::showMenuBarIconChanged, this, &TrayController::presentVisibility);
    // The balance line depends on the setting, the summary and the display currency; a change of
    // any one recomputes it.
    for (auto signal : {&AppModel::showBalanceInMenuBarChanged, &AppModel::summaryChanged, &AppModel::displayChanged})
        connect(&model_, signal, this, &TrayController::presentBalance);
    // The signals report only later changes, so the present state is applied here once. Visibility
    // comes last, when the tooltip and menu are already filled in.
    presentBalance();
    presentVisibility();
}

TrayController::~TrayController() {
    // The panel has no parent that would delete it, and it refers to the model and commands. When
    // none is showing the pointer is null and this does nothing.
    delete panel_;
}

void TrayController::buildMenu() {
    balance_ = menu_->addAction(QString());
    balance_->setEnabled(false);
    balanceSeparator_ = menu_->addSeparator();
    open_ = menu_->addAction(MenuBarStrings::openApp, this, [this] {
        // The section is chosen before the window opens, so the window comes up on the dashboard.
        model_.setSection(SidebarItem::dashboard);
        commands_.openMainWindow();
    });
    refresh_ = menu_->addAction(MenuBarStrings::refresh, this, [this] {
        model_.refresh();
        launch(model_.loadDashboard());
    });
    settings_ = menu_->addAction(MenuBarStrings::settings, this, [this] { commands_.openSettings(); });
    menu_->addSeparator();
    quit_ = menu_->addAction(MenuBarStrings::quit, this, [this] { commands_.quit(); });
}

void TrayController::presentVisibility() {
    const bool shown = model_.showMenuBarIcon();
    icon_->setVisible(shown);
    // Without its icon an open panel would have nothing left to belong to, so it closes too.
    if (!shown && panel_) panel_->close();
}

void TrayController::presentBalance() {
    const auto balance = MenuBarPresenter::trayBalance(model_.showBalanceInMenuBar(), model_.summary(),
                                                       model_.display());
    // No balance hides both the line and its separator, so that the menu does not begin with a
    // stray rule.
    balance_->setText(balance.value_or(QString()));
    balance_->setVisible(balance.has_value());
    balanceSeparator_->setVisible(balance.has_value());
    icon_->setToolTip(MenuBarPresenter::trayToolTip(balance));
}

void TrayController::activated(QSystemTrayIcon::ActivationReason reason) {
    // Other reasons, such as a middle click or the request for the context menu, leave the panel
    // alone.
    if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) togglePanel();
}

void TrayController::togglePanel() {
    if (panel_) {
        panel_->close();
        return;
    }
    // Built anew for every showing: the panel holds nothing between them.
    panel_ = new MenuBarPanel(model_, commands_);
    panel_->setWindowFlag(Qt::Popup);
    panel_->setAttribute(Qt::WA_DeleteOnClose);
    // Otherwise closing the panel while no other window is open could quit the whole application.
    panel_->setAttribute(Qt::WA_QuitOnClose, false);
    connect(panel_, &MenuBarPanel::dismissRequested, panel_, &QWidget::close);
    // The size must be settled before the move, because the placement is computed from it.
    panel_->adjustSize();
    panel_->move(panelPosition(icon_->geometry(), panel_->size()));
    panel_->show();
}

}  // namespace vt
