#pragma once

#include "update/ReleaseInfo.h"

#include <QAbstractButton>
#include <QWidget>

namespace vt {

class AppModel;
class UpdateButton;

// The sidebar's offer of a newer release: a highlighted card with the
// version, the notes and the update button, or, in the compact sidebar, one
// icon button that turns into an hourglass while installing.
class UpdateNotice final : public QWidget {
    Q_OBJECT
public:
    UpdateNotice(AppModel& model, ReleaseInfo update, bool compact, QWidget* parent = nullptr);

    bool compact() const { return compact_; }
    QString versionText() const;
    // The compact button (nullptr in the full form).
    QAbstractButton* compactButton() const { return compactButton_; }
    UpdateButton* updateButton() const { return updateButton_; }

private:
    class CompactButton;
    bool compact_;
    QString versionText_;
    QAbstractButton* compactButton_ = nullptr;
    UpdateButton* updateButton_ = nullptr;
};

}  // namespace vt
