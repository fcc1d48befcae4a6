#pragma once

#include "theme/Brand.h"

#include <QWidget>

namespace vt {

// One line of text that fits whatever width it gets by leaving out the
// middle ("~/Library/…/session.jsonl"); the full text is its tooltip and
// accessible name.
class ElidedLabel : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)
public:
    explicit ElidedLabel(const QString& text = {}, qreal px = 13, int weight = QFont::Normal,
                         const BrandColor& color = Brand::ink, QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);
    void setColor(const BrandColor& color);
    void setElideMode(Qt::TextElideMode mode);
    // The text as drawn at the current width.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refreshTooltip();
    QString text_;
    BrandColor color_;
    Qt::TextElideMode mode_ = Qt::ElideMiddle;
};

} // namespace vt
