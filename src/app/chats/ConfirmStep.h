#pragma once

#include "chats/ConfirmPresenter.h"

#include <QWidget>

namespace vt {

class AppModel;
class BrandButton;
class BrandLabel;
class CheckBox;

// Step 4: what an upload does, the review confirmation (the model's
// chatReviewed, both ways), the warning about flagged conversations and Send
// (waiting, with its reason shown, while an export is read).
class ConfirmStep : public QWidget {
    Q_OBJECT
public:
    explicit ConfirmStep(AppModel& model, QWidget* parent = nullptr);

    void present();

    CheckBox* reviewedBox() const { return reviewed_; }
    BrandLabel* reviewedLabel() const { return reviewedLabel_; }
    BrandLabel* warning() const { return warning_; }
    BrandButton* sendButton() const { return send_; }
    // Why Send can't be pressed now, when that is not plain to see.
    BrandLabel* sendReason() const { return sendReason_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AppModel& model_;
    CheckBox* reviewed_;
    BrandLabel* reviewedLabel_;
    BrandLabel* warning_;
    BrandButton* send_;
    BrandLabel* sendReason_;
};

}  // namespace vt
