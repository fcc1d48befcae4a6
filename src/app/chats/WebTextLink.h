#pragma once

#include "theme/Brand.h"

#include <QAbstractButton>

namespace vt {

// A text link to a web page, with an optional leading symbol; underlined
// under the pointer. A click hands the address, as given, to the desktop's
// one gate for web links.
class WebTextLink : public QAbstractButton {
    Q_OBJECT
public:
    WebTextLink(const QString& title, const QString& address, const QString& symbol = {}, qreal px = 12.5,
                QWidget* parent = nullptr);

    const QString& address() const { return address_; }
    const QString& symbol() const { return symbol_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString address_;
    QString symbol_;
    qreal px_;
    bool hovering_ = false;
};

}  // namespace vt
