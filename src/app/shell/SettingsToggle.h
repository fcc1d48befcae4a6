#pragma once

#include <QWidget>

#include <optional>

class QGraphicsOpacityEffect;

namespace vt {

class SwitchToggle;

// One switch row of the settings window: the title (13 medium) with an
// optional detail (12, muted) beside a switch. The switch's accessible name
// is the title unless one is given.
class SettingsToggle final : public QWidget {
    Q_OBJECT
public:
    SettingsToggle(const QString& title, std::optional<QString> detail, QWidget* parent = nullptr);

    QString title() const { return title_; }
    SwitchToggle* toggle() const { return switch_; }
    bool isOn() const;
    // Shows a value without reporting it as the user's change.
    void setOn(bool on);
    void setAccessibleLabel(const QString& label);
    // An unavailable row ignores clicks and is drawn at the given opacity;
    // its value stays.
    void setAvailable(bool available, double opacity);
    double opacity() const;

signals:
    // The user flipped the switch.
    void userToggled(bool on);

private:
    QString title_;
    SwitchToggle* switch_;
    QGraphicsOpacityEffect* fade_;
};

}  // namespace vt
