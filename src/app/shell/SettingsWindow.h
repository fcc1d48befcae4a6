#pragma once

#include "sessions/SessionSource.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>

class QVBoxLayout;

namespace vt {

class AppModel;
class AppCommands;
class BrandButton;
class BrandLabel;
class Chip;
class SettingsToggle;

// The settings window: the display currency and its rate, the tray options,
// which agents' folders are searched, the account with its sign-out
// confirmation, and the privacy note. Every choice is written straight to
// the model, whose setters persist it; there is no Apply step.
class SettingsWindow final : public QWidget {
    Q_OBJECT
public:
    static constexpr int contentWidth = 540;
    static constexpr int minimumHeight = 460;
    static constexpr int idealHeight = 720;

    // trayAvailable: whether the desktop has a tray (the system's answer
    // unless a test gives its own).
    SettingsWindow(AppModel& model, AppCommands& commands, std::function<bool()> trayAvailable = {},
                   QWidget* parent = nullptr);

    Chip* localChip() const { return localChip_; }
    Chip* usdChip() const { return usdChip_; }
    // The currency status line as shown (empty when there is none).
    QString statusText() const;
    BrandButton* updateRateButton() const { return updateRate_; }
    SettingsToggle* showIconToggle() const { return showIcon_; }
    SettingsToggle* showBalanceToggle() const { return showBalance_; }
    SettingsToggle* keepRunningToggle() const { return keepRunning_; }
    bool trayNoteShown() const;
    SettingsToggle* sourceToggle(SessionSource source) const { return sources_.at(source); }
    QString folderLine(SessionSource source) const;
    SettingsToggle* subagentsToggle() const { return subagents_; }
    // The account card's button: "Sign out" or "Sign in".
    BrandButton* accountButton() const { return accountButton_; }
    // The sign-out confirmation while it is open.
    QMessageBox* signOutConfirmation() const { return confirmation_; }
    // Runs a pending present() now (tests).
    void presentNow();

protected:
    void showEvent(QShowEvent* event) override;
    // Tab in reading order, top to bottom.
    bool focusNextPrevChild(bool next) override;

private:
    QWidget* header();
    QWidget* currencyCard();
    QWidget* menuBarCard();
    QWidget* whereToLookCard();
    QWidget* accountCard();
    QWidget* privacyNote();
    QWidget* sourceRow(SessionSource source);
    QWidget* signedInForm();
    QWidget* signedOutForm();
    void confirmSignOut();
    void flipSource(SessionSource source, bool on);

    void schedulePresent();
    void present();
    void presentAccount();

    AppModel& model_;
    AppCommands& commands_;
    std::function<bool()> trayAvailable_;
    Chip* localChip_ = nullptr;
    Chip* usdChip_ = nullptr;
    BrandLabel* status_ = nullptr;
    QWidget* statusRow_ = nullptr;
    QWidget* statusSymbol_ = nullptr;
    BrandButton* updateRate_ = nullptr;
    SettingsToggle* showIcon_ = nullptr;
    SettingsToggle* showBalance_ = nullptr;
    SettingsToggle* keepRunning_ = nullptr;
    QWidget* trayNote_ = nullptr;
    std::map<SessionSource, SettingsToggle*> sources_;
    std::map<SessionSource, QString> folderLines_;
    SettingsToggle* subagents_ = nullptr;
    QVBoxLayout* accountBody_ = nullptr;
    QPointer<QWidget> accountForm_;
    BrandButton* accountButton_ = nullptr;
    QPointer<QMessageBox> confirmation_;
    bool dirty_ = false;
    bool shownSignedIn_ = false;
    bool accountBuilt_ = false;
    std::optional<QString> shownEmail_;
};

}  // namespace vt
