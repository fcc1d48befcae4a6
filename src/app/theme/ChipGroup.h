#pragma once

#include <QObject>
#include <QPointer>

#include <vector>

class QAbstractButton;
class QKeyEvent;
class QWidget;

namespace vt {

// A row of chips that assistive technology sees as radio buttons, made to
// act as one radio group from the keyboard, as Qt's auto-exclusive radio
// buttons do: the row is one Tab stop, the checked chip (else the first
// usable one), so that Tab, Shift+Tab and a page's first focus land there;
// Left/Up and Right/Down move the focus to the previous or next usable chip
// and click it, so the choice follows as a click would, and stop at the
// ends; Space stays with the chip. The choice itself belongs to the owner:
// the group reads each chip's checked state and never sets it. An owner
// may check a clicked chip a turn later (when it next presents): until a
// chip's checked state changes (or the owner says its choice is shown),
// the unchecked chip clicked last (by arrow, Space or pointer) stands for
// the choice, so that keys in quick succession go on from where the
// previous one went, not from the stale check.
class ChipGroup : public QObject {
    Q_OBJECT
public:
    explicit ChipGroup(QObject* parent = nullptr);

    // Chips join in reading order.
    void add(QAbstractButton* chip);
    // Forgets every chip (before a row is rebuilt); their focus policies stay.
    void clear();

    // The chip that takes the focus from outside the row.
    QAbstractButton* tabStop() const;
    // The owner has shown its choice as it stands, also when no checked
    // state changed (a change it refused or that failed): the keys go on
    // from the checked chip again.
    void choiceShown();

    // The step an arrow key takes through the row from `chip`: -1 back, 1
    // forward, 0 for any other key.
    static int stepFor(const QKeyEvent* key, const QWidget* chip);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static bool usable(const QAbstractButton* chip);
    void placeTabStop();
    // Moves the choice from `from` by `step` chips; false when there is no
    // usable chip that way.
    bool move(QAbstractButton* from, int step);

    // Whether `chip` is the choice, as far as the keys are concerned.
    bool chosen(const QAbstractButton* chip) const;
    void checkedChanged();
    void pressed(const QAbstractButton* chip);
    void clicked(QAbstractButton* chip);

    std::vector<QPointer<QAbstractButton>> chips_;
    // The chip last clicked while it was not the choice, until a checked
    // state changes (then the states are current); and whether the chip
    // being pressed was the choice.
    QPointer<QAbstractButton> clicked_;
    bool pressedChosen_ = false;
};

}  // namespace vt
