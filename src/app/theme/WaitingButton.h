#pragma once

#include <QObject>
#include <QString>

class QAbstractButton;
class QEvent;

namespace vt {

// The waiting state of a button whose own action is under way (a Refresh
// whose load runs, a chip whose choice is being saved), kept in one place for
// every button that can wait. While waiting the button keeps the keyboard
// focus, where a disabled button would hand it on down the window, but clicks
// and the keys that press it do nothing; assistive technology reads it as
// busy and unavailable ("busy" also in its description, which screen
// readers say), through the interface the button was given when it
// was built (see ButtonAccessible), which a change of state never replaces:
// a screen reader holding the focused button keeps it across the wait.
class WaitingButton : public QObject {
    Q_OBJECT
public:
    // Watches `button`'s events; owned by it.
    explicit WaitingButton(QAbstractButton* button);

    bool waiting() const { return waiting_; }
    // Sets the state: no hover while waiting, a repaint, and the change told
    // to assistive technology. False when it was already so.
    bool set(bool waiting);

    // Whether `event` would press the button: a click, or Space, Return,
    // Enter or Select. Tab and the arrows still move on.
    static bool presses(const QEvent* event);
    // What the button's description says while it waits.
    static QString busyWord();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void publish() const;
    QAbstractButton* button_;
    bool waiting_ = false;
};

}  // namespace vt
