#pragma once

#include "theme/BrandColor.h"

#include <QTextEdit>

namespace vt {

// A read-only text the user can select and copy, wrapped at word boundaries
// where it can and anywhere inside a run too long for the line (a file path).
// Only the layout breaks the text: a copy gives it back unchanged. It is as
// tall as its lines and never scrolls.
class SelectableWrapText : public QTextEdit {
    Q_OBJECT
public:
    SelectableWrapText(const QString& text, qreal px, const BrandColor& color, QWidget* parent = nullptr);

    void setPlainValue(const QString& text);
    QString plainValue() const { return toPlainText(); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    // It never scrolls: the wheel scrolls the pane around it.
    void wheelEvent(QWheelEvent* event) override;

private:
    void applyColor();
    void fitHeight();

    BrandColor color_;
};

}  // namespace vt
