#pragma once

#include <QAbstractButton>
#include <QUrl>

#include <functional>

namespace vt {

// A text link: 13 px medium Brand::ink, underlined under the pointer, with
// an optional trailing symbol. A click opens its web address through the
// opener, which refuses anything but http and https with a host; an address
// the desktop could not open is told under the link (UnopenedLinkNote).
class LinkButton : public QAbstractButton {
    Q_OBJECT
    Q_PROPERTY(QUrl url READ url WRITE setUrl)
public:
    using Opener = std::function<void(const QUrl&)>;

    explicit LinkButton(const QString& text = {}, const QUrl& url = {}, QWidget* parent = nullptr);

    QUrl url() const { return url_; }
    void setUrl(const QUrl& url);
    void setSymbol(const QString& symbol);
    QString symbol() const { return symbol_; }

    // Whether a link may be opened: http or https with a host.
    static bool isOpenable(const QUrl& url);
    // Replaces the way links are opened (the desktop by default); tests use it.
    static void setOpener(Opener opener);
    // Opens `url` for `link`, the control the user used, in whose window a
    // failure to open is told (nothing is told without one).
    static void open(const QUrl& url, QWidget* link = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QUrl url_;
    QString symbol_;
};

} // namespace vt
