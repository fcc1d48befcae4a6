#pragma once

#include <QPointer>
#include <QString>
#include <Qt>

class QWidget;

namespace vt {

// Keeps the keyboard focus on the control that acted while what is around
// it is rebuilt, hidden or disabled. Made before the change, it notes the
// focused control inside `scope` and, given `parkOn`, parks the focus there
// meanwhile (the page), so that Qt does not hand it on to the next control
// down the page, which would scroll there. `restore()` puts it back: on the
// same control while it is shown and enabled; else on the control that now
// stands in its place (same kind, and same object name or accessible name);
// else on the nearest shown, enabled control of its group (its parent), then
// of the scope, by tab order; never on nothing. A focus the keyboard brought
// comes back with its ring; a clicked one without. While a dialog over the
// window is active, this works on the control the window gives the focus
// back to when the dialog closes. A park that takes no focus of its own
// takes it by click while it holds it, and gets its own policy back once
// the focus has moved on.
class FocusKeeper {
public:
    explicit FocusKeeper(QWidget* scope, QWidget* parkOn = nullptr);
    ~FocusKeeper();
    FocusKeeper(const FocusKeeper&) = delete;
    FocusKeeper& operator=(const FocusKeeper&) = delete;

    // Whether a control inside the scope held the focus when this was made.
    bool holds() const { return held_; }
    // Whether no control of the scope's window held it: the window itself
    // did (as it does at launch), or nothing.
    bool unplaced() const { return unplaced_; }
    // Puts the focus back as above, looking for a stand-in inside `within`
    // (the new content, when the scope itself was replaced) or else the
    // scope; does nothing when the focus was not inside the scope, or when
    // something outside took it since (another window, a field the user
    // moved to).
    void restore(QWidget* within = nullptr);

    // The scope (a block of content) is being replaced by `next`, shown
    // already: the focus goes straight to the same control made anew in it
    // (same kind, and same object name or accessible name), else to its
    // first control, as it came. False when `next` has neither: the focus
    // then waits on `next` itself when it has an accessible name (a
    // skeleton's "Loading…"), else on `parkOn`, and this may be asked again
    // of the block that replaces `next`. Does nothing (true) when the focus
    // was not in the scope, or something outside took it.
    bool replaced(QWidget* next, QWidget* parkOn);
    // Whether the focus still waits where replaced() left it.
    bool waiting() const;

    // After `control` acted and may now be hidden or disabled: the focus
    // stays on it, or moves to the nearest usable control of its group.
    static void keepNear(QWidget* control, Qt::FocusReason reason);
    // Before `control` is hidden with the focus: the control that takes it
    // then, the tab stop after it under `root` in reading order (else the
    // one before it); null when there is none.
    static QWidget* successor(QWidget* root, QWidget* control);
    // The reason to give the focus back with: one the keyboard brought (its
    // ring shows) comes back with its ring, a clicked one without.
    static Qt::FocusReason reasonFor(const QWidget* focused);

    // Gives the focus to the first control of `area` (shown in place of the
    // scope: another page), with its ring unless the last input was the
    // pointer's, when the focus was inside
    // the scope or on no control of the window; does nothing when it was on
    // another control, or when something else took it since. In a window
    // that is not the active one, the control gets the focus when the
    // window is active again: another window's focus is never taken.
    void enter(QWidget* area);
    // The first control of `area` by reading order takes the focus; false
    // when there is none.
    static bool enterFirst(QWidget* area, Qt::FocusReason reason);

private:
    // Parks the focus on `park` (given a focus policy while it holds it).
    void hold(QWidget* park);
    // The focused control made anew inside `area`, if it is there.
    QWidget* remade(QWidget* area) const;
    QWidget* standIn(QWidget* within) const;
    // Whether the focus on `widget` is still the one this keeps: on the
    // park, the scope or `area`.
    bool ours(const QWidget* widget, const QWidget* area) const;
    void releasePark();

    QPointer<QWidget> scope_;
    QPointer<QWidget> window_;
    QPointer<QWidget> park_;
    QPointer<QWidget> focused_;
    QPointer<QWidget> group_;
    QString kind_;
    QString name_;
    QString objectName_;
    int order_ = -1;
    Qt::FocusReason reason_ = Qt::OtherFocusReason;
    bool held_ = false;
    bool unplaced_ = false;
    bool parkPolicyChanged_ = false;
};

} // namespace vt
