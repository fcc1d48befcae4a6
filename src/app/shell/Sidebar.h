#pragma once

#include "model/SidebarItem.h"

#include <QWidget>

#include <vector>

class QVBoxLayout;

namespace vt {

class AppModel;
class AppCommands;
class BalanceFooter;
class SidebarButton;
class UpdateNotice;

// The main window's sidebar: brand, one button per page with count badges,
// the update notice when a release is known, the settings link and (full
// form only) the balance card. Everything comes from the model; bursts of
// model signals are coalesced into one present().
class Sidebar final : public QWidget {
    Q_OBJECT
public:
    static constexpr int fullWidth = 224;
    static constexpr int compactWidth = 68;

    Sidebar(AppModel& model, AppCommands* commands, bool compact, QWidget* parent = nullptr);

    bool compact() const { return compact_; }
    const std::vector<SidebarButton*>& buttons() const { return buttons_; }
    SidebarButton* button(SidebarItem item) const;
    UpdateNotice* updateNotice() const { return notice_; }
    BalanceFooter* balanceFooter() const { return footer_; }
    // Runs a pending present() now (tests).
    void presentNow();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void schedulePresent();
    void present();
    void presentUpdate();

    AppModel& model_;
    bool compact_;
    bool dirty_ = false;
    QVBoxLayout* noticeSlot_ = nullptr;
    std::vector<SidebarButton*> buttons_;
    UpdateNotice* notice_ = nullptr;
    std::string noticeVersion_;
    BalanceFooter* footer_ = nullptr;
};

}  // namespace vt
