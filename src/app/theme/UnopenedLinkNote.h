#pragma once

#include <QPointer>
#include <QUrl>
#include <QWidget>

namespace vt {

class Announcer;
class BrandButton;
class SelectableWrapText;

// Told when the desktop could not open a web link: a card floating just
// under the link, over the page, with a warning, the address as text the
// user can select, "Copy address" and "Close". It stays until closed (Close, Escape)
// or until another link's failure takes its place, and is said aloud as it
// shows. A link that held the keyboard focus hands it to "Copy address";
// closing the note gives it back to the link.
class UnopenedLinkNote final : public QWidget {
    Q_OBJECT
public:
    static inline const QString message =
        QStringLiteral("Couldn't open the link in your browser. Copy its address and open it there.");
    static inline const QString copy = QStringLiteral("Copy address");
    static inline const QString copied = QStringLiteral("Address copied.");
    static inline const QString close = QStringLiteral("Close");

    // Shows the note for `url` in the window of `link` (the control that
    // tried to open it), in place of any note already there.
    static UnopenedLinkNote* present(QWidget* link, const QUrl& url);
    // The note shown in `window`, if any.
    static UnopenedLinkNote* in(const QWidget* window);

    QString address() const;
    BrandButton* copyButton() const { return copy_; }
    BrandButton* closeButton() const { return close_; }
    Announcer* voice() const { return voice_; }

    // Closes the note; the focus goes back to the link when it was inside.
    void dismiss();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    UnopenedLinkNote(QWidget* window, QWidget* link, const QUrl& url);
    void place();

    QPointer<QWidget> link_;
    SelectableWrapText* address_;
    BrandButton* copy_;
    BrandButton* close_;
    Announcer* voice_;
};

}  // namespace vt
