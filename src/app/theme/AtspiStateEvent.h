#pragma once

class QString;
class QWidget;

namespace vt {

// A state change that Qt 6.4's AT-SPI bridge does not pass on (it sends
// "checked", "active" and "enabled" changes only): sent on the bridge's own
// connection to the accessibility bus, as the bridge sends the others, so that
// a screen reader hears it and its copy of the element's states stays true.
// Does nothing while no assistive technology is listening.
class AtspiStateEvent {
public:
    static void publish(QWidget* widget, const QString& state, bool on);
    // A property's new text ("accessible-description"), carried in the
    // event itself: the bridge's own event carries the element instead,
    // which a screen reader cannot say.
    static void publishText(QWidget* widget, const QString& property, const QString& text);
};

}  // namespace vt
