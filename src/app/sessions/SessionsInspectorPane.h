#pragma once

#include <QWidget>

class QAbstractButton;
class QVariantAnimation;

namespace vt {

class SessionInspector;

// The pane beside the sessions table that holds the inspector: a 1-px
// divider, the inspector, and its close button at the top trailing corner.
// It slides open and shut (at once under reduced motion or while the page
// is not on screen).
class SessionsInspectorPane : public QWidget {
    Q_OBJECT
public:
    explicit SessionsInspectorPane(QWidget* parent = nullptr);

    SessionInspector* inspector() const { return inspector_; }
    QAbstractButton* closeButton() const { return close_; }
    // Open, or opening; false while sliding shut.
    bool isOpen() const { return open_; }
    void slide(bool open);
    // Keeps the close button in its corner after the inspector changed.
    void placeCloseButton();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    SessionInspector* inspector_;
    QAbstractButton* close_;
    QVariantAnimation* slide_;
    bool open_ = false;
};

}  // namespace vt
