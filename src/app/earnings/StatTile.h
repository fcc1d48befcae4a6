#pragma once

#include <QAbstractButton>

#include <functional>

class QVBoxLayout;

namespace vt {

class BrandLabel;

// A clickable figure card: caption, large figure, one-line note and a symbol.
// Under the pointer (or when emphasised) the border is strong; under the
// pointer it also lifts by one pixel and casts a faint shadow.
class StatTile : public QAbstractButton {
    Q_OBJECT
public:
    StatTile(const QString& title, const QString& value, const QString& note, const QString& symbol,
             bool emphasised, std::function<void()> action, QWidget* parent = nullptr);
    bool emphasised() const { return emphasised_; }
    bool hovering() const { return hovering_; }
    bool highlighted() const { return hovering_ || emphasised_; }
    // Pixels the card is raised by now (1 under the pointer, else 0).
    int lift() const { return hovering_ ? 1 : 0; }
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

    QString title_;
    bool emphasised_;
    bool hovering_ = false;
    BrandLabel* value_;
    BrandLabel* note_;
    QVBoxLayout* layout_;
};

}  // namespace vt
