#pragma once

#include "model/SidebarItem.h"

#include <QAbstractButton>

#include <optional>

namespace vt {

class HoverFade;

// One page button of the sidebar: a full row (symbol, title, count badge)
// or, compact, a 44 x 36 icon cell with the count over its corner. The
// selected page has a soft yellow fill and an ink bar along its leading edge.
// Assistive technology sees a page tab, selected while its page is shown,
// whose one action switches to the page.
class SidebarButton final : public QAbstractButton {
    Q_OBJECT
    Q_PROPERTY(bool selected READ selected)
public:
    static constexpr int compactCellWidth = 44;
    static constexpr int compactCellHeight = 36;
    // Room above a compact cell for its badge, which sits 4 px above it.
    static constexpr int compactBadgeRoom = 4;

    SidebarButton(SidebarItem item, bool compact, QWidget* parent = nullptr);

    SidebarItem item() const { return item_; }
    bool compact() const { return compact_; }
    void setSelected(bool selected);
    bool selected() const { return selected_; }
    void setBadge(std::optional<int> badge);
    std::optional<int> badge() const { return badge_; }
    // The badge text as drawn ("" without a badge).
    QString badgeText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Return and Enter switch to the page, as Space does.
    void keyPressEvent(QKeyEvent* event) override;

private:
    QRectF cellRect() const;
    // The compact badge, over the cell's top trailing corner.
    QRectF compactBadgeRect() const;
    void updateCompactMask();

    SidebarItem item_;
    bool compact_;
    bool selected_ = false;
    std::optional<int> badge_;
    HoverFade* hover_;
};

}  // namespace vt
