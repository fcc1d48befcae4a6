#pragma once

#include <QWidget>

class QVBoxLayout;

namespace vt {

class BrandLabel;
class SymbolIcon;

// The block a page shows when it has nothing to show: a 48 x 48
// Brand::yellowSoft icon tile, a 17 px heading, a centred message at most
// 360 wide and an optional action, inset 28, centred in the full width.
class EmptyState : public QWidget {
    Q_OBJECT
public:
    EmptyState(const QString& symbol, const QString& title, const QString& message, QWidget* action = nullptr,
               QWidget* parent = nullptr);

    SymbolIcon* icon() const { return icon_; }
    BrandLabel* titleLabel() const { return title_; }
    BrandLabel* messageLabel() const { return message_; }

private:
    SymbolIcon* icon_;
    BrandLabel* title_;
    BrandLabel* message_;
};

} // namespace vt
