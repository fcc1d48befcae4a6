#pragma once

#include <QObject>

namespace vt {

// One switch for every animation: when on, animations jump to their end.
// VT_REDUCE_MOTION=1 turns it on (tests, screenshots); otherwise it follows
// the desktop's enable-animations setting (read by Appearance).
class ReduceMotion : public QObject {
    Q_OBJECT
public:
    static ReduceMotion& instance();
    static bool isOn();

    void setOn(bool on);
    // The desktop's wish; ignored while VT_REDUCE_MOTION is set.
    void setFromDesktop(bool on);
    // Duration to use for an animation of the given length (0 when on).
    static int duration(int milliseconds);

signals:
    void changed(bool on);

private:
    ReduceMotion();
    bool forcedByEnvironment_ = false;
};

} // namespace vt
