#pragma once

#include <QObject>
#include <QPointer>

#include <vector>

class QAbstractButton;

namespace vt {

// A row of chips that assistive technology sees as radio buttons, made to
// act as one radio group from the keyboard, as Qt's auto-exclusive radio
// buttons do: the row is one Tab stop, the checked chip (else the first
// usable one), so that Tab, Shift+Tab and a page's first focus land there;
// Left/Up and Right/Down move the focus to the previous or next usable chip
// and click it, so the choice follows as a click would, and stop at the
// ends; Space stays with the chip. The choice itself belongs to the owner:
// the group reads each chip's checked state and never sets it.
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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static bool usable(const QAbstractButton* chip);
    void placeTabStop();
    // Moves the choice from `from` by `step` chips; false when there is no
    // usable chip that way.
    bool move(QAbstractButton* from, int step);

    std::vector<QPointer<QAbstractButton>> chips_;
};

}  // namespace vt
