/*
 * Builds the main window around the root view: menus, toolbar, shortcuts and the update alert.
 * Menu and toolbar actions don't do the work themselves but pass it to the model, the application
 * commands or the compact setting. Two signals flow back: a change of sign-in shows or hides the
 * actions that need an account, and a change of the compact setting rewords the sidebar toggle.
 * Both present methods use actions made by buildMenus() and buildToolbar(), so these have to run
 * first.
 */
#include "shell/MainWindow.h"

#include "model/AppModel.h"
#include "model/Background.h"
#include "shell/AppCommands.h"
#include "shell/MainView.h"
#include "shell/MainWindowStrings.h"
#include "shell/PageArea.h"
#include "shell/RootView.h"
#include "shell/SidebarCompactSetting.h"
#include "shell/SidebarStrings.h"
#include "shell/SignOutConfirmation.h"
#include "shell/UpdateRequiredAlert.h"
#include "theme/Appearance.h"
#include "theme/Brand.h"
#include "theme/BrandPainter.h"
#include "theme/FocusRing.h"
#include "theme/Fonts.h"
#include "theme/ReadingOrder.h"
#include "theme/Symbols.h"

#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>

namespace vt {

namespace {

// A symbol of the design as an action icon, drawn in the current ink.
QIcon symbolIcon(const QString& symbol) {
    // 36 device pixels at a ratio of 2 make 18 logical units, which is why the drawing below uses
    // an 18 x 18 rectangle.
    QPixmap pixmap(36, 36);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    Symbols::draw(painter, QRectF(0, 0, 18, 18), symbol, 16, Brand::ink.color());
    return QIcon(pixmap);
}

// The window's toolbar on the page colour, with a hairline under it.
class PaperToolBar final : public QToolBar {
public:
    using QToolBar::QToolBar;

protected:
    // Replaces the style's own toolbar painting. With a height of 40 the hairline fills the row
    // from 39 to 40.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Brand::paper.color());
        painter.fillRect(QRectF(0, height() - 1, width(), 1), Brand::border.color());
    }
};

// A toolbar button that Tab reaches and that shows the focus ring.
class ToolbarButton final : public QToolButton {
public:
    explicit ToolbarButton(QWidget* parent) : QToolButton(parent) {
        setFocusPolicy(Qt::TabFocus);
        setAutoRaise(true);
        setToolButtonStyle(Qt::ToolButtonIconOnly);
    }

protected:
    // The ring is painted after the button, so the button's own background can't cover it.
    void paintEvent(QPaintEvent* event) override {
        QToolButton::paintEvent(event);
        QPainter painter(this);
        FocusRing::paintIfFocused(painter, this, QRectF(rect()), BrandPainter::cornerRadius);
    }
};

}  // namespace

MainWindow::MainWindow(AppModel& model, AppCommands& commands, SignInSession& session,
                       SidebarCompactSetting& compact, QWidget* parent)
    : QMainWindow(parent), model_(model), commands_(commands), compact_(compact) {
    setObjectName(QStringLiteral("main"));
    setWindowTitle(MainWindowStrings::windowTitle);
    root_ = new RootView(model_, &commands_, session, compact_, this);
    // Set on the content and not on the window, so the menu bar and the toolbar come on top of
    // 1040 x 600.
    root_->setMinimumSize(minimumContentSize);
    setCentralWidget(root_);
    // The window itself holds the focus until the user presses Tab, so that
    // opening it never leaves Space or Return on a control that shows no ring.
    setFocus(Qt::OtherFocusReason);
    buildMenus();
    buildToolbar();
    // Children in reading order for assistive technology: menus, toolbar, content.
    toolbar_->stackUnder(root_);
    menuBar()->stackUnder(toolbar_);
    // This size includes the menu bar and the toolbar, so the content gets less than 720 px of
    // height.
    resize(defaultSize);
    alert_ = new UpdateRequiredAlert(model_, this);
    connect(&model_, &AppModel::signedInChanged, this, &MainWindow::presentSignedIn);
    connect(&compact_, &SidebarCompactSetting::compactChanged, this, &MainWindow::presentSidebarToggle);
    // Brings the actions in line with the present state, since the signal connected above reports
    // later changes only.
    presentSignedIn();
}

// Tries the reading order first and falls back to Qt's own order if moveFocus() returns false.
bool MainWindow::focusNextPrevChild(bool next) {
    return ReadingOrder::moveFocus(this, next) || QMainWindow::focusNextPrevChild(next);
}

void MainWindow::buildMenus() {
    QMenu* file = menuBar()->addMenu(MainWindowStrings::fileMenu);
    refresh_ = file->addAction(MainWindowStrings::refreshSessions, this, [this] { model_.refresh(); });
    refresh_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    file->addSeparator();
    settings_ = file->addAction(MainWindowStrings::settingsItem, this, [this] { commands_.openSettings(); });
    settings_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    // On macOS the roles move this item and Quit to the application menu, whatever their place
    // here.
    settings_->setMenuRole(QAction::PreferencesRole);
    signOut_ = file->addAction(MainWindowStrings::signOutItem, this, &MainWindow::confirmSignOut);
    file->addSeparator();
    quit_ = file->addAction(MainWindowStrings::quitItem, this, [this] { commands_.quit(); });
    quit_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit_->setMenuRole(QAction::QuitRole);

    goMenu_ = menuBar()->addMenu(MainWindowStrings::goMenu);
    int position = 1;
    for (const auto& page : SidebarStrings::pages) {
        // A copy for the lambda, which runs long after this loop has ended.
        const SidebarItem item = page.item;
        QAction* action = goMenu_->addAction(QString::fromUtf8(page.title), this, [this, item] {
            model_.setSection(item);
            // Shown already (the Dashboard at launch), the page still takes the keyboard in.
            if (MainView* main = root_->mainView()) main->pageArea()->enterIfUnplaced();
        });
        // Positions count from 1, so the first page gets Ctrl+1. This holds up to nine pages:
        // Key_0 + 10 is the colon key, not a digit.
        action->setShortcut(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_0 + position)));
        goActions_.push_back(action);
        ++position;
    }

    QMenu* help = menuBar()->addMenu(MainWindowStrings::helpMenu);
    checkUpdates_ = help->addAction(MainWindowStrings::checkForUpdates, this, [this] {
        launch(model_.checkForUpdates(true));
    });
}

void MainWindow::buildToolbar() {
    auto* bar = new PaperToolBar(QStringLiteral("Sidebar"), this);
    addToolBar(bar);
    toolbar_ = bar;
    bar->setObjectName(QStringLiteral("sidebarToolbar"));
    bar->setMovable(false);
    bar->setFloatable(false);
    // Takes the toolbar out of the main window's context menu, where the user could otherwise hide
    // it.
    bar->toggleViewAction()->setVisible(false);
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    bar->setIconSize(QSize(18, 18));
    sidebarToggle_ = new QAction(symbolIcon(MainWindowStrings::sidebarSymbol), QString(), this);
    // A button of its own rather than the toolbar's, which takes no focus.
    sidebarButton_ = new ToolbarButton(bar);
    sidebarButton_->setObjectName(QStringLiteral("sidebarButton"));
    sidebarButton_->setIconSize(bar->iconSize());
    // The button takes its icon, text and tooltip from the action, so later changes are made to
    // the action alone.
    sidebarButton_->setDefaultAction(sidebarToggle_);
    bar->addWidget(sidebarButton_);
    sidebarToggle_->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S));
    sidebarToggle_->setShortcutContext(Qt::WindowShortcut);
    connect(sidebarToggle_, &QAction::triggered, &compact_, &SidebarCompactSetting::toggle);
    // The ink colour is fixed in the pixmap when it is drawn, so a change of appearance needs a
    // new icon.
    connect(&Appearance::instance(), &Appearance::changed, this,
            [this] { sidebarToggle_->setIcon(symbolIcon(MainWindowStrings::sidebarSymbol)); });
    presentSidebarToggle();
}

// The wording names what the next press does, not the present state: a compact sidebar offers to
// show it, a full one to collapse it.
void MainWindow::presentSidebarToggle() {
    const bool compact = compact_.compact();
    sidebarToggle_->setText(compact ? MainWindowStrings::showSidebar : MainWindowStrings::collapseSidebar);
    sidebarToggle_->setToolTip(compact ? MainWindowStrings::showHelp : MainWindowStrings::collapseHelp);
}

void MainWindow::presentSignedIn() {
    const bool signedIn = model_.signedIn();
    // Absent, not disabled, while signed out.
    signOut_->setVisible(signedIn);
    sidebarToggle_->setVisible(signedIn);
    toolbar_->setVisible(signedIn);
    // Disabled as well as hidden, so that Ctrl+Alt+S can't change the stored setting while signed
    // out.
    sidebarToggle_->setEnabled(signedIn);
}

void MainWindow::confirmSignOut() {
    // The texts are matched by position: question, detail, confirming button, cancel button.
    const SignOutConfirmation::Texts texts{MainWindowStrings::signOutQuestion, MainWindowStrings::signOutDetail,
                                           MainWindowStrings::signOutButton, MainWindowStrings::cancel};
    SignOutConfirmation::open(this, texts, [this] { launch(model_.signOut()); });
}

}  // namespace vt
