/*
 * Answers a screen reader's questions about a button by reading the button each time; the kind is
 * all that is stored here. The waiting flag and the enabled state meet in usable(), which decides
 * the disabled state, the actions offered and whether doAction() runs, so what is announced and
 * what works agree. A whole number in the value text decides both whether the value interface is
 * offered and what it reports.
 */
#include "theme/ButtonAccessible.h"

#include "theme/Accessibility.h"
#include "theme/WaitingButton.h"

#include <QAbstractButton>

namespace vt {

ButtonAccessible::ButtonAccessible(QAbstractButton* button, QAccessible::Role role, Kind kind)
    : QAccessibleWidget(button, role), kind_(kind) {}

QAbstractButton* ButtonAccessible::button() const {
    return static_cast<QAbstractButton*>(widget());
}

bool ButtonAccessible::waiting() const {
    return button()->property("waiting").toBool();
}

// A button that waits for its action to end keeps the focus but cannot be
// used meanwhile.
bool ButtonAccessible::usable() const {
    return button()->isEnabled() && !waiting();
}

bool ButtonAccessible::selected() const {
    // An invalid variant means the button has no such property, and its checked state answers
    // instead. A property that reads false still wins over a checked button.
    const QVariant property = button()->property("selected");
    return property.isValid() ? property.toBool() : button()->isChecked();
}

QString ButtonAccessible::text(QAccessible::Text t) const {
    if (t == QAccessible::Value) return Accessibility::value(button());
    if (t == QAccessible::Name) {
        const QString name = button()->accessibleName();
        if (!name.isEmpty()) return name;
        QString shown = button()->text();
        // The ampersand marks the mnemonic and is not spoken: "&Save" reads as "Save".
        return shown.remove(QLatin1Char('&'));
    }
    if (t == QAccessible::Description && waiting()) {
        // Screen readers say nothing of the busy state: its word is said
        // with the description, also as the wait begins.
        const QString own = QAccessibleWidget::text(t);
        return own.isEmpty() ? WaitingButton::busyWord() : own + QStringLiteral(", ") + WaitingButton::busyWord();
    }
    return QAccessibleWidget::text(t);
}

QAccessible::State ButtonAccessible::state() const {
    QAccessible::State s = QAccessibleWidget::state();
    if (kind_ == Kind::Toggle || (kind_ == Kind::Push && button()->isCheckable())) {
        s.checkable = true;
        s.checked = button()->isChecked();
    } else if (kind_ != Kind::Push) {
        s.selectable = true;
        s.selected = selected();
    }
    if (kind_ == Kind::Choice) {
        s.checkable = true;
        s.checked = selected();
        // One of a radio group: the arrows reach it where Tab does not.
        s.focusable = true;
    }
    if (button()->isDown()) s.pressed = true;
    if (!usable()) s.disabled = true;
    if (waiting()) s.busy = true;
    return s;
}

QStringList ButtonAccessible::actionNames() const {
    if (!usable()) return {};
    return {kind_ == Kind::Toggle ? toggleAction() : pressAction()};
}

void ButtonAccessible::doAction(const QString& actionName) {
    if (!usable()) return;
    // Both names are taken for every kind, so a press asked of a toggle also clicks it. Usability
    // is tested again here because a wait may have begun since the actions were listed.
    if (actionName == pressAction() || actionName == toggleAction()) button()->click();
}

QStringList ButtonAccessible::keyBindingsForAction(const QString&) const {
    return {};
}

std::optional<int> ButtonAccessible::number() const {
    bool ok = false;
    // The whole text has to parse: "12" gives 12, while "12 new" or an empty text gives no number.
    const int value = Accessibility::value(button()).toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

void* ButtonAccessible::interface_cast(QAccessible::InterfaceType type) {
    // Null tells Qt that there is no value to read. The cast matters: the value interface is the
    // second base, at another address than the first, and a void pointer could not be adjusted
    // afterwards.
    if (type == QAccessible::ValueInterface)
        return number() ? static_cast<QAccessibleValueInterface*>(this) : nullptr;
    return QAccessibleWidget::interface_cast(type);
}

QVariant ButtonAccessible::currentValue() const {
    const auto value = number();
    return value ? QVariant(*value) : QVariant();
}

} // namespace vt
