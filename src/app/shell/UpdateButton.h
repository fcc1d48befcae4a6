#pragma once

#include "update/ReleaseInfo.h"

#include <QWidget>

class QStackedLayout;

namespace vt {

class AppModel;
class BrandButton;
class BrandLabel;
class PayoutBar;

// Starts installing a release and then shows how far it got, following
// model.updatePhase: "Update now" (with "Opens the download" when this build
// cannot replace itself), the download bar and percentage, or the spinner
// while installing. Also used by the tray panel.
class UpdateButton final : public QWidget {
    Q_OBJECT
public:
    UpdateButton(AppModel& model, ReleaseInfo update, QWidget* parent = nullptr);

    // Which of the three faces is showing (0 idle, 1 downloading, 2 installing).
    int face() const;
    QString progressText() const;
    bool opensDownloadShown() const;
    BrandButton* button() const { return button_; }

private:
    void present();
    void checkReplaceable();

    AppModel& model_;
    ReleaseInfo update_;
    QStackedLayout* faces_;
    BrandButton* button_;
    BrandLabel* opensDownload_;
    PayoutBar* bar_;
    BrandLabel* percent_;
};

}  // namespace vt
