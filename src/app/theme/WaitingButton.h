#pragma once

class QEvent;
class QWidget;

namespace vt {

// What a button waiting for its own action to end has in common (a chip
// whose choice is being saved, a Refresh whose load runs): it keeps the
// keyboard focus, where a disabled button would hand it on down the window,
// but clicks and the keys that press it do nothing, and assistive
// technology is told it cannot be used meanwhile.
class WaitingButton {
public:
    // Whether `event` would press the button: a click, or Space, Return,
    // Enter or Select. Tab and the arrows still move on.
    static bool presses(const QEvent* event);
    // After the waiting state of `button` changed: no hover while waiting,
    // a repaint, and the state change told to assistive technology.
    static void changed(QWidget* button, bool waiting);
};

}  // namespace vt
