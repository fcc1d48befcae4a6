#include "theme/ChipGroup.h"

#include <QAbstractButton>
#include <QKeyEvent>

#include <algorithm>

namespace vt {

ChipGroup::ChipGroup(QObject* parent) : QObject(parent) {}

// The step an arrow key takes through the row: back for Left and Up,
// forward for Right and Down (Left and Right mirrored right to left); 0 for
// any other key, or an arrow with a modifier.
int ChipGroup::stepFor(const QKeyEvent* key, const QWidget* chip) {
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return 0;
    const int mirror = chip->isRightToLeft() ? -1 : 1;
    switch (key->key()) {
        case Qt::Key_Up: return -1;
        case Qt::Key_Down: return 1;
        case Qt::Key_Left: return -mirror;
        case Qt::Key_Right: return mirror;
        default: return 0;
    }
}

void ChipGroup::add(QAbstractButton* chip) {
    chips_.emplace_back(chip);
    chip->installEventFilter(this);
    connect(chip, &QAbstractButton::toggled, this, &ChipGroup::checkedChanged);
    connect(chip, &QAbstractButton::pressed, this, [this, chip] { pressed(chip); });
    connect(chip, &QAbstractButton::clicked, this, [this, chip] { clicked(chip); });
    // A turn later: the chip is told destroyed while it is still being
    // destroyed (a QWidget no more a button, its pointers not yet cleared),
    // and placeTabStop() drops it once its pointer reads null.
    connect(chip, &QObject::destroyed, this,
            [this] { QMetaObject::invokeMethod(this, &ChipGroup::placeTabStop, Qt::QueuedConnection); });
    placeTabStop();
}

void ChipGroup::clear() {
    for (const QPointer<QAbstractButton>& chip : chips_) {
        if (!chip) continue;
        chip->removeEventFilter(this);
        disconnect(chip, nullptr, this, nullptr);
    }
    chips_.clear();
    clicked_.clear();
}

void ChipGroup::checkedChanged() {
    // The owner has shown its choice: the checked states are current again.
    choiceShown();
}

void ChipGroup::choiceShown() {
    clicked_.clear();
    placeTabStop();
}

void ChipGroup::pressed(const QAbstractButton* chip) {
    pressedChosen_ = chosen(chip);
}

void ChipGroup::clicked(QAbstractButton* chip) {
    // A chip that was not the choice is now, whether or not its owner has
    // shown it yet (a chip checked already shows no change to wait for). A
    // click on the choice may undo it or not: the checked states tell.
    clicked_ = pressedChosen_ ? nullptr : chip;
}

bool ChipGroup::chosen(const QAbstractButton* chip) const {
    return clicked_ ? chip == clicked_ : chip->isChecked();
}

bool ChipGroup::usable(const QAbstractButton* chip) {
    return chip && chip->isEnabled() && !chip->isHidden();
}

QAbstractButton* ChipGroup::tabStop() const {
    for (const QPointer<QAbstractButton>& chip : chips_)
        if (usable(chip) && chip->isChecked()) return chip;
    for (const QPointer<QAbstractButton>& chip : chips_)
        if (usable(chip)) return chip;
    return nullptr;
}

void ChipGroup::placeTabStop() {
    std::erase_if(chips_, [](const QPointer<QAbstractButton>& chip) { return chip.isNull(); });
    // As Qt does for a radio group: the other chips keep every way to the
    // focus but Tab (the arrows, a click where they take one).
    const QAbstractButton* stop = tabStop();
    for (const QPointer<QAbstractButton>& chip : chips_) {
        const int policy = chip->focusPolicy();
        const int wanted = chip == stop ? policy | Qt::TabFocus : policy & ~Qt::TabFocus;
        if (wanted != policy) chip->setFocusPolicy(static_cast<Qt::FocusPolicy>(wanted));
    }
}

bool ChipGroup::move(QAbstractButton* from, int step) {
    const auto at = std::find(chips_.begin(), chips_.end(), from);
    if (at == chips_.end()) return false;
    const std::ptrdiff_t size = static_cast<std::ptrdiff_t>(chips_.size());
    for (std::ptrdiff_t i = (at - chips_.begin()) + step; i >= 0 && i < size; i += step) {
        const QPointer<QAbstractButton> target = chips_[static_cast<std::size_t>(i)];
        if (!usable(target)) continue;
        // The focus first: an owner may ask which chip has it when the click
        // runs (to keep it there while the choice is saved).
        target->setFocus(step < 0 ? Qt::BacktabFocusReason : Qt::TabFocusReason);
        // The choice already: clicking some chips would undo it.
        if (!chosen(target)) target->click();
        return true;
    }
    return false;
}

bool ChipGroup::eventFilter(QObject* watched, QEvent* event) {
    // Not a button any more: a chip on its way out.
    auto* chip = qobject_cast<QAbstractButton*>(watched);
    if (!chip) return false;
    switch (event->type()) {
        case QEvent::KeyPress: {
            const int step = stepFor(static_cast<QKeyEvent*>(event), chip);
            if (step == 0) return false;
            // At either end the key does nothing: the focus stays in the
            // row, as it does at the ends of Qt's radio groups.
            move(chip, step);
            event->accept();
            return true;
        }
        case QEvent::EnabledChange:
        case QEvent::ShowToParent:
        case QEvent::HideToParent:
            placeTabStop();
            return false;
        default:
            return false;
    }
}

}  // namespace vt
