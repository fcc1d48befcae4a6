#pragma once

#include <QObject>
#include <QPointer>

#include <QMessageBox>
class QWidget;

namespace vt {

class AppModel;

// "Update Vellumtide": shown over the main window while model.updateRequired
// holds the service's message. Either answer dismisses it, and dismissing
// clears the message; "Download the latest version" also opens the service's
// download page. Window-modal and asynchronous: nothing waits on it.
class UpdateRequiredAlert final : public QObject {
    Q_OBJECT
public:
    UpdateRequiredAlert(AppModel& model, QWidget* window);

    QMessageBox* box() const { return box_; }
    // The download page under the service origin.
    static QString downloadAddress(const std::string& origin);

private:
    void present();
    void showWords(const QString& message);
    void dismissed(bool download);

    AppModel& model_;
    QWidget* window_;
    QPointer<QMessageBox> box_;
};

}  // namespace vt
