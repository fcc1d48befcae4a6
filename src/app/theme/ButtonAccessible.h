#pragma once

#include <QAccessibleWidget>

#include <optional>

class QAbstractButton;

namespace vt {

// How assistive technology sees a painted button. Whatever action a screen
// reader offers runs the button's click, so it does exactly what a click
// does: a button whose selection belongs to its owner (a sidebar item, a
// filter chip) is never ticked behind its owner's back. Made once, when the
// button is built: the state is read anew on every question, so a change
// (waiting, checked, selected) changes what it answers, never the object.
//  - Push kind: a plain push button; the press action.
//  - Press kind: the press action; the state carries "selectable" and, while
//    the button's `selected` property (else its checked state) holds,
//    "selected".
//  - Toggle kind: a check box or switch; the toggle action, and "checkable"
//    and "checked" from the button.
//  - Choice kind: one of a few options of which one is the current choice
//    (a filter chip, a threshold): the press action, and "checkable",
//    "checked" and "selected" while it is the choice, which screen readers
//    speak for a radio button ("selected", "not selected"), not for a
//    push button.
// A button waiting for its own action to end (its `waiting` property, see
// WaitingButton) is "busy" and unavailable meanwhile.
// A value text that is a whole number (a sidebar item's badge) is also
// given as a value, which is all of it that Qt's AT-SPI bridge publishes.
class ButtonAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    enum class Kind { Push, Press, Toggle, Choice };

    ButtonAccessible(QAbstractButton* button, QAccessible::Role role, Kind kind);

    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString& actionName) const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QVariant currentValue() const override;
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return currentValue(); }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return 1; }

private:
    QAbstractButton* button() const;
    bool selected() const;
    bool waiting() const;
    bool usable() const;
    std::optional<int> number() const;
    Kind kind_;
};

} // namespace vt
