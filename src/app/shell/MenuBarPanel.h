#pragma once

#include "shell/MenuBarPresenter.h"

#include "text/Instant.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>

class QTimer;
class QVBoxLayout;

namespace vt {

class AppModel;
class AppCommands;
class BrandLabel;

// The tray panel: the balance and its progress to the payout threshold, the
// amounts in review and paid, what is ready to send, the first offers, a
// notice of a newer release, and a footer into the main window, a new scan,
// the settings window and quitting. It keeps no state of its own: bursts of
// model signals are coalesced into one rebuild of its content.
class MenuBarPanel final : public QWidget {
    Q_OBJECT
public:
    static constexpr int panelWidth = 330;
    using Now = std::function<Instant()>;

    MenuBarPanel(AppModel& model, AppCommands& commands, QWidget* parent = nullptr);

    MenuBarPresenter::MainSection mainSection() const { return section_; }
    // The "Checked …" line as shown now (empty before the first scan).
    QString checkedText() const;
    // Replaces the wall clock the relative time is measured against (tests).
    void setNow(Now now);
    // Runs a pending rebuild now (tests).
    void presentNow();

signals:
    // "Settings…" closes the panel before the settings window opens.
    void dismissRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // Tab in reading order, top to bottom, also after a rebuild.
    bool focusNextPrevChild(bool next) override;

private:
    void schedulePresent();
    void present();
    // Everything the content shows, to tell whether a rebuild would change it.
    QStringList shownState() const;
    void presentChecked();
    void review();
    void openDashboard();

    QWidget* header();
    void addUpdateBanner(QVBoxLayout* stack);
    void addMainSection(QVBoxLayout* stack);
    QWidget* balanceBlock(const Summary& summary);
    QWidget* tilesRow(const Summary& summary);
    QWidget* mini(const QString& label, const QString& value, const QString& caption);
    QWidget* errorBlock(const QString& message);
    QWidget* sessionsRow();
    QWidget* offersBlock(const Summary& summary);
    QWidget* loadingBlock();
    QWidget* footer();

    AppModel& model_;
    AppCommands& commands_;
    Now now_;
    QVBoxLayout* outer_;
    QPointer<QWidget> content_;
    QPointer<BrandLabel> checked_;
    QTimer* tick_;
    MenuBarPresenter::MainSection section_ = MenuBarPresenter::MainSection::loading;
    QStringList shown_;
    bool dirty_ = false;
    bool installing_ = false;
};

}  // namespace vt
