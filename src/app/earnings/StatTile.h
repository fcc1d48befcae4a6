#pragma once

#include <QAbstractButton>

#include <functional>

class QVariantAnimation;
class QVBoxLayout;

namespace vt {

class BrandLabel;

// A clickable figure card: caption, large figure, one-line note and a symbol.
// Under the pointer (or when emphasised) the border is strong; under the
// pointer it also lifts by one pixel and casts a faint shadow, easing in and
// out over 0.12 s (at once with reduced motion).
class StatTile : public QAbstractButton {
    Q_OBJECT
public:
    StatTile(const QString& title, const QString& value, const QString& note, const QString& symbol,
             bool emphasised, std::function<void()> action, QWidget* parent = nullptr);
    bool emphasised() const { return emphasised_; }
    bool hovering() const { return hovering_; }
    bool highlighted() const { return hovering_ || emphasised_; }
    // Pixels the card is raised by now (1 under the pointer, else 0, in
    // between while the hover eases).
    qreal lift() const { return hoverShown_; }
    // How far the hover look has come: 0 resting, 1 fully hovered.
    qreal hoverProgress() const { return hoverShown_; }
    QString value() const;
    QString note() const;
    // New figures for the same tile; hover and focus stay as they are.
    void setFigures(const QString& value, const QString& note, bool emphasised);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setHovering(bool hovering);
    void showHover(qreal progress);

    QString title_;
    bool emphasised_;
    bool hovering_ = false;
    qreal hoverShown_ = 0;
    QVariantAnimation* hoverEase_;
    BrandLabel* value_;
    BrandLabel* note_;
    QVBoxLayout* layout_;
};

}  // namespace vt
