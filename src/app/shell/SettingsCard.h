#pragma once

#include <QWidget>

class QVBoxLayout;

namespace vt {

// A titled card of the settings window: the title as an eyebrow, inset 4,
// over a card (padding 16) whose rows stand 12 apart.
class SettingsCard final : public QWidget {
    Q_OBJECT
public:
    explicit SettingsCard(const QString& title, QWidget* parent = nullptr);

    QString title() const { return title_; }
    // The layout the card's rows go into.
    QVBoxLayout* body() const { return body_; }

private:
    QString title_;
    QVBoxLayout* body_;
};

}  // namespace vt
