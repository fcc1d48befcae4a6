#pragma once

#include "theme/BrandButton.h"

#include <QUrl>

namespace vt {

// A secondary button that opens the extension's page in one browser's store:
// the browser's logo, the title and a small arrow, with the store named in
// its help text.
class StoreLink : public BrandButton {
    Q_OBJECT
public:
    StoreLink(const QString& title, const QString& logo, const QUrl& url, QWidget* parent = nullptr);

    const QString& title() const { return title_; }
    const QString& logo() const { return logo_; }
    const QUrl& url() const { return url_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString title_;
    QString logo_;
    QUrl url_;
};

}  // namespace vt
