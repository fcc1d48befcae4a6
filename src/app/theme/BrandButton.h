#pragma once

#include <QAbstractButton>

class QVariantAnimation;

namespace vt {

class WaitingButton;

// The application's one button look. primary: Brand::ink fill,
// Brand::inkReverse text, a 2-px Brand::yellow bar along the bottom;
// secondary: Brand::card fill, Brand::ink text, 1-px Brand::border. Label
// 13 px semibold, insets 12/6, never truncated. Pressed: 82 % opacity and
// 98.5 % scale (0.12 s ease-out); disabled: 45 % opacity.
class BrandButton : public QAbstractButton {
    Q_OBJECT
    Q_PROPERTY(Kind kind READ kind WRITE setKind)
    Q_PROPERTY(QString symbol READ symbol WRITE setSymbol)
    Q_PROPERTY(bool waiting READ waiting WRITE setWaiting)
public:
    enum class Kind { Primary, Secondary };
    Q_ENUM(Kind)

    static constexpr double disabledOpacity = 0.45;
    static constexpr double pressedOpacity = 0.82;
    static constexpr double pressedScale = 0.985;

    explicit BrandButton(const QString& text = {}, Kind kind = Kind::Secondary, QWidget* parent = nullptr);

    Kind kind() const { return kind_; }
    void setKind(Kind kind);
    // Optional symbol drawn before the text.
    QString symbol() const { return symbol_; }
    void setSymbol(const QString& symbol);
    // Busy: a small spinner before the text (the owner also disables the
    // button and sets its busy text).
    bool busy() const { return busy_; }
    void setBusy(bool busy);
    // Waiting for its own action to end: drawn as disabled, read as busy and
    // unavailable, and deaf to clicks and keys, but it keeps the keyboard
    // focus, where a disabled button would hand it on down the window (see
    // WaitingButton).
    bool waiting() const;
    void setWaiting(bool waiting);

    // The opacity the button is drawn with now (tests read it).
    double currentOpacity() const;
    double currentScale() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    // The keyboard focus ring over the finished button (subclasses that
    // paint their own label call it last).
    void paintFocusRing(QPainter& painter) const;

private:
    void animatePress(bool down);
    Kind kind_;
    QString symbol_;
    bool busy_ = false;
    qreal spinAngle_ = 0;
    double press_ = 0.0;  // 0 released .. 1 pressed
    QVariantAnimation* pressAnimation_;
    QVariantAnimation* spin_;
    WaitingButton* waiting_;
};

} // namespace vt
