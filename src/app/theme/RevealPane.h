#pragma once

#include <QWidget>

class QGraphicsOpacityEffect;
class QVariantAnimation;

namespace vt {

// Holds a pane under a row and opens or closes it: the height grows from
// nothing to the pane's own while the pane fades in, on a spring of 0.2 s
// response without overshoot (at once with reduced motion); closing runs
// the other way.
class RevealPane : public QWidget {
    Q_OBJECT
public:
    static constexpr int springResponse = 200;

    RevealPane(QWidget* content, bool open, QWidget* parent = nullptr);

    void setOpen(bool open);
    bool isOpen() const { return open_; }
    // 0 closed, 1 open, in between while moving.
    qreal openness() const { return openness_; }
    QWidget* content() const { return content_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // Closing has ended: the pane is shut and hidden.
    void closed();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyOpenness(qreal openness);
    int contentHeight() const;

    QWidget* content_;
    QGraphicsOpacityEffect* fade_;
    QVariantAnimation* motion_;
    bool open_;
    qreal openness_;
};

}  // namespace vt
