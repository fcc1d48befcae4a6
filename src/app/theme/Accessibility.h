#pragma once

#include "theme/ButtonAccessible.h"

#include <QAccessible>
#include <QString>

#include <functional>

class QAbstractButton;
class QLineEdit;
class QAbstractItemView;
class QWidget;

namespace vt {

class TickRows;

// Accessibility the platform's widgets do not give painted controls:
// decorative widgets that assistive technology skips, and a role and a
// value text on a widget. What sets an interface (a role, a button, a
// combined row, tick rows) is called while the widget is built, before it
// shows: a widget keeps the interface it showed with, since a screen reader
// holds it across every action; states and values change on it in place.
class Accessibility {
public:
    // Hidden: no name and the role "none".
    static void hide(QWidget* widget);
    static bool isHidden(const QWidget* widget);
    static void setRole(QWidget* widget, QAccessible::Role role);
    // A widget that is no button but acts on Space (a clickable row): seen
    // as `role` with a press action that does what Space does.
    static void setPressable(QWidget* widget, QAccessible::Role role);
    // One element with a name whose children are not read out.
    static void setLeaf(QWidget* widget, QAccessible::Role role, const QString& name);
    // The value read out after the name ("40 percent").
    static void setValue(QWidget* widget, const QString& value);
    static QString value(const QWidget* widget);
    // A value that is a number in a range (a progress bar): `current` from
    // `minimum` to `maximum`, read through the value interface, with `text`
    // as its value text. Screen readers on Linux read a progress bar's
    // number, as a percentage of its range, not the text.
    static void setRangeValue(QWidget* widget, double current, double minimum, double maximum, const QString& text);
    // Something that opens and closes (a row with details): expandable, and
    // expanded while open; tells assistive technology when that changes
    // (through AtspiStateEvent too, which a screen reader hears).
    static void setExpanded(QWidget* widget, bool expanded);
    // A painted button seen as `role` whose every action is a click (see
    // ButtonAccessible); called from its constructor.
    static void setButton(QAbstractButton* button, QAccessible::Role role, ButtonAccessible::Kind kind);
    // Tells assistive technology that a selected or checked state changed.
    static void notifyStateChanged(QWidget* widget, bool selection);
    // A row read as one element seen as `role`: unless it has a name of its
    // own, its name joins the texts of what it shows (visible, not hidden
    // from accessibility), in reading order, with ", ". Controls inside it
    // (buttons, fields) stay its children and add nothing to the name.
    static void setCombined(QWidget* widget, QAccessible::Role role);
    // The name a combined row reads as now.
    static QString combinedText(const QWidget* widget);
    // A popup window (a tray panel) that assistive technology finds among
    // the application's windows while it shows: Qt leaves popups out of the
    // application's children, so that AT-SPI could not reach it.
    static void publishWindow(QWidget* popup);
    // A field's clear button (QLineEdit::setClearButtonEnabled) is an
    // unnamed icon: give it a name and the same tooltip.
    static void nameClearButton(QLineEdit* field, const QString& name);
    // A list whose rows are ticked rather than selected: each row one
    // checkable element whose actions call `press` (see TickRows). Call
    // TickRows::watch after each setModel.
    static TickRows* setTickRows(QAbstractItemView* view, std::function<void(int row)> press);
    // A message that comes and goes by itself (a toast): seen as a
    // notification, which a screen reader speaks when it shows.
    static void setNotification(QWidget* widget);
    // Shows a shown notification again to assistive technology, so that a
    // screen reader speaks its new text.
    static void announce(QWidget* widget);
    // Installs the interfaces above; done when the application starts.
    static void install();

private:
    static void installFactory();
    static void forgetInterface(QWidget* widget);
};

} // namespace vt
