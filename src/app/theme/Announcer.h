#pragma once

#include <QWidget>

namespace vt {

// Something said to a screen reader alone, such as a count that changed
// while the focus stayed where it was: a notification that draws nothing and
// shows anew each time it is given a text, which is what screen readers speak
// (Qt 6.4's AT-SPI bridge drops announcements and alerts). Silent while its
// page is not shown or its window is not the active one: a screen reader
// would speak it over the window the user is in.
class Announcer : public QWidget {
    Q_OBJECT
public:
    explicit Announcer(QWidget* parent);

    void say(const QString& text);
    // The last text said.
    QString text() const { return accessibleName(); }
    // Called as its page goes: a screen reader behind with its events (a
    // loaded machine) asks for the text of the last showing only after the
    // page has gone, and a gone notification reads as an empty one. It stays
    // a while under the window, hidden and silent, with that text. Only the
    // newest of each `kind` (one per page, or per part of a page that speaks
    // for itself) stays: it replaces the one kept before, so that switching
    // pages leaves no pile under the window for a screen reader to walk. One
    // that never spoke goes with its page.
    void outliveParent(const QString& kind);

protected:
    void hideEvent(QHideEvent* event) override;
};

}  // namespace vt
