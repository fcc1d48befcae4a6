#pragma once

#include "service/PayoutOverview.h"

#include <QCoroTask>
#include <QWidget>

#include <map>
#include <vector>

class QKeyEvent;
class QLineEdit;
class QTimer;
class QVBoxLayout;
class QHBoxLayout;

namespace vt {

class Announcer;
class AppModel;
class BrandButton;
class BrandLabel;
class Chip;
class ChipGroup;

// "Payout details": the name on the gift card (shown with Change, or an
// editor) and the threshold chips. The card keeps its editing state and the
// typed name while the page hands it newer overviews.
class PayoutSettingsCard : public QWidget {
    Q_OBJECT
public:
    PayoutSettingsCard(AppModel& model, PayoutOverview overview, QWidget* parent = nullptr);
    ~PayoutSettingsCard() override;

    // Also re-reads the model's saving flag and display currency.
    void setOverview(PayoutOverview overview);

    QString name() const;
    void setName(const QString& name);
    bool editing() const { return editing_; }
    bool editorShown() const;

    // The Save button's and Return's action; nothing for a name too short.
    void save();
    // Change: starts editing the saved name. Cancel (and Escape in the
    // editor): stops editing, the saved name unchanged.
    void change();
    void cancel();
    // A chip's action: sends the threshold unless it is the one in force.
    void choose(int64_t cents);

    QLineEdit* nameField() const { return field_; }
    BrandButton* saveButton() const { return save_; }
    BrandButton* cancelButton() const { return cancel_; }
    BrandButton* changeButton() const { return change_; }
    BrandLabel* savedName() const { return saved_; }
    const std::vector<Chip*>& chips() const { return chips_; }
    BrandLabel* thresholdNote() const { return note_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCoro::Task<> saveName(QString trimmed);
    void present();
    void presentChips();
    // The threshold in force.
    int64_t threshold() const;
    void fillField();
    void rebuildChips();
    // The chip with the keyboard focus; null when none of the row has it.
    Chip* focusedChip() const;
    // Said to a screen reader when a save ends with the focus in the row.
    void sayThresholdOutcome();
    // Said once the row has been quiet a while after changes in quick
    // succession: the threshold in force.
    void sayBurstOutcome();
    void refuseWhileSaving(Chip* chip, const QKeyEvent* key);
    bool holdsKeysFor(const QWidget* focus) const;

    AppModel& model_;
    PayoutOverview overview_;
    bool editing_ = false;

    QWidget* editor_;
    QLineEdit* field_;
    BrandButton* save_;
    BrandButton* cancel_;
    QWidget* display_;
    BrandLabel* saved_;
    BrandButton* change_;
    QHBoxLayout* chipRow_;
    std::vector<Chip*> chips_;
    ChipGroup* chipGroup_;
    BrandLabel* note_;
    Announcer* announcer_;
    // Whether the chips were last shown with a save on its way, and the
    // title of the chip that waited for it.
    bool chipsSaving_ = false;
    QString waitedFor_;
    // Changes saved since the row was last quiet, and the wait for quiet.
    int burst_ = 0;
    QTimer* quiet_;
    // The keys pressed in the row and not yet released, each with whether
    // its refusal has been said during this hold.
    std::map<int, bool> heldKeys_;
};

}  // namespace vt
