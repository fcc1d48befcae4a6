#pragma once

#include "chats/ConfirmPresenter.h"

#include <QWidget>

namespace vt {

class AppModel;
class BrandButton;
class BrandLabel;
class CheckBox;

// Step 4: what an upload does, the review confirmation (the model's
// chatReviewed, both ways), the warning about flagged conversations and Send.
class ConfirmStep : public QWidget {
    Q_OBJECT
public:
    explicit ConfirmStep(AppModel& model, QWidget* parent = nullptr);

    void present();

    CheckBox* reviewedBox() const { return reviewed_; }
    BrandLabel* reviewedLabel() const { return reviewedLabel_; }
    BrandLabel* warning() const { return warning_; }
    BrandButton* sendButton() const { return send_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AppModel& model_;
    CheckBox* reviewed_;
    BrandLabel* reviewedLabel_;
    BrandLabel* warning_;
    BrandButton* send_;
};

}  // namespace vt
