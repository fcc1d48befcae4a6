#include "shell/VellumtideApp.h"

#include "model/AppModel.h"
#include "model/Background.h"
#include "platform/SignInSession.h"
#include "platform/SingleInstance.h"
#include "shell/KeepRunningPolicy.h"
#include "shell/MainWindow.h"
#include "shell/SettingsWindow.h"
#include "shell/SidebarCompactSetting.h"
#include "shell/TrayController.h"

#include <QApplication>
#include <QWindow>

namespace vt {

namespace {
// At quit, how long an unfinished background write (a ledger update after an
// upload) may hold the process before it is abandoned.
constexpr int workerDrainMs = 15'000;
}  // namespace

VellumtideApp::VellumtideApp(AppModel& model, SingleInstance* instance, const QString& shellSettingsFile,
                             QObject* parent)
    : QObject(parent),
      model_(model),
      session_(std::make_unique<SignInSession>()),
      compact_(std::make_unique<SidebarCompactSetting>(shellSettingsFile)),
      keepRunning_(std::make_unique<KeepRunningPolicy>(model, *this)),
      tray_(std::make_unique<TrayController>(model, *this)) {
    if (instance) {
        connect(instance, &SingleInstance::raiseRequested, this, &VellumtideApp::openMainWindow);
        connect(instance, &SingleInstance::addressReceived, this, &VellumtideApp::receiveAddress);
        connect(instance, &SingleInstance::quitRequested, this, &VellumtideApp::quit);
        instance->setStatus([this] { return mainWindowMapped() ? QStringLiteral("mapped") : QStringLiteral("starting"); });
    }
}

VellumtideApp::~VellumtideApp() {
    delete settingsWindow_;
    delete mainWindow_;
}

void VellumtideApp::openMainWindow() {
    if (!mainWindow_) {
        mainWindow_ = new MainWindow(model_, *this, *session_, *compact_);
        keepRunning_->watch(mainWindow_);
    }
    mainWindow_->show();
    if (mainWindow_->isMinimized()) mainWindow_->showNormal();
    mainWindow_->raise();
    mainWindow_->activateWindow();
}

void VellumtideApp::openSettings() {
    if (!settingsWindow_) {
        settingsWindow_ = new SettingsWindow(model_, *this);
        // Qt's own last-window rule is off: the keep-running policy decides
        // when closing the last of our windows quits.
        settingsWindow_->setAttribute(Qt::WA_QuitOnClose, false);
        keepRunning_->watch(settingsWindow_);
    }
    settingsWindow_->show();
    settingsWindow_->raise();
    settingsWindow_->activateWindow();
}

void VellumtideApp::quit() {
    QCoreApplication::quit();
}

void VellumtideApp::shutdown() {
    session_->cancel();
    // A chat read would keep the drain below waiting for as long as it reads.
    model_.stopChatRead();
    model_.flushSettings();
    compact_->flush();
    background::workers().waitForDone(workerDrainMs);
}

bool VellumtideApp::mainWindowMapped() const {
    return mainWindow_ && mainWindow_->isVisible() && mainWindow_->windowHandle() &&
           mainWindow_->windowHandle()->isExposed();
}

void VellumtideApp::receiveAddress(const QString& address) {
    openMainWindow();
    session_->deliver(address);
}

}  // namespace vt
