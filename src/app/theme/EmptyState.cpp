/*
 * Builds a static block, all of it in the constructor: the member widgets are created without a
 * parent, then the layouts place them and hand them to this widget. The symbol sits in a painted
 * tile that is kept from accessibility, and the block itself is a group named by its title.
 */
#include "theme/EmptyState.h"

#include "theme/Accessibility.h"
#include "theme/Brand.h"
#include "theme/BrandLabel.h"
#include "theme/BrandPainter.h"
#include "theme/Fonts.h"
#include "theme/Layouts.h"
#include "theme/SymbolIcon.h"

#include <QPainter>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace vt {

namespace {
constexpr int tileSide = 48;
constexpr qreal iconPx = 22;
constexpr int messageMaxWidth = 360;

// The icon's tile: Brand::yellowSoft in a 4-px rounded square with a border.
class IconTile : public QWidget {
public:
    // Adding the icon to the tile's layout makes the tile its parent, so the tile deletes it.
    explicit IconTile(SymbolIcon* icon) {
        setFixedSize(tileSide, tileSide);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(icon, 0, Qt::AlignCenter);
        Accessibility::hide(this);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QRectF r(rect());
        BrandPainter::fill(p, r, BrandPainter::cornerRadius, Brand::yellowSoft.color());
        BrandPainter::strokeInside(p, r, BrandPainter::cornerRadius, Brand::border.color());
    }
};
} // namespace

EmptyState::EmptyState(const QString& symbol, const QString& title, const QString& message, QWidget* action,
                       QWidget* parent)
    : QWidget(parent),
      icon_(new SymbolIcon(symbol, iconPx, Brand::ink)),
      title_(BrandLabel::headline(title, 17)),
      message_(new BrandLabel(message, 13, QFont::Normal, Brand::mutedText)) {
    icon_->setFixedSize(tileSide, tileSide);
    message_->setWordWrap(true);
    message_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    message_->setMaximumWidth(messageMaxWidth);
    Layouts::wrappingPolicy(*message_, QSizePolicy::Expanding, QSizePolicy::Preferred);
    title_->setAlignment(Qt::AlignHCenter);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 28, 28, 28);
    layout->setSpacing(10);
    layout->addWidget(new IconTile(icon_), 0, Qt::AlignHCenter);
    layout->addWidget(title_, 0, Qt::AlignHCenter);
    // The message takes up to 360 of the width, centred between stretches.
    auto* messageRow = new QHBoxLayout;
    // With weights 1:100:1 the message takes nearly all the width until it reaches its maximum,
    // then the stretches share the rest: in a row 744 wide it gets 360 and each side 192.
    messageRow->addStretch(1);
    messageRow->addWidget(message_, 100);
    messageRow->addStretch(1);
    layout->addLayout(messageRow);
    // Without an action no row is added, so no empty gap stays below the message. An action sits
    // 14 below it (spacing 10 plus margin 4) and becomes a child of this block.
    if (action) {
        auto* actionRow = new QVBoxLayout;
        actionRow->setContentsMargins(0, 4, 0, 0);
        actionRow->addWidget(action, 0, Qt::AlignHCenter);
        layout->addLayout(actionRow);
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    Accessibility::setRole(this, QAccessible::Grouping);
    setAccessibleName(title);
}

} // namespace vt
