#pragma once

#include <QWidget>

class QVBoxLayout;

namespace vt {

// The card container: content inset by padding on every edge over a
// Brand::card rounded rectangle with a 1-px inner border (Brand::ink at
// 55 % when highlighted, else Brand::border). No clipping, no shadow.
class Card : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int padding READ padding WRITE setPadding)
    Q_PROPERTY(bool highlighted READ highlighted WRITE setHighlighted)
public:
    explicit Card(QWidget* parent = nullptr);
    // Wraps content (reparented into the card).
    Card(QWidget* content, int padding, bool highlighted = false, QWidget* parent = nullptr);

    int padding() const { return padding_; }
    void setPadding(int padding);
    bool highlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted);

    // The layout holding the content; its margins are the padding.
    QVBoxLayout* contentLayout() const { return layout_; }
    void setContent(QWidget* content);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* layout_;
    int padding_ = 16;
    bool highlighted_ = false;
};

} // namespace vt
