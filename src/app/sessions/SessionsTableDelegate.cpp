/*
 * Paints the cells of the sessions table column by column, from the row the table model holds.
 * paint lets the style draw the background, gives the inset rectangle to the column's own painter,
 * and ends with the cell's share of the focus ring. Badges and progress bars are set up on two
 * widgets kept off screen, rendered to a pixmap and reused from QPixmapCache, while laid-out texts
 * are kept in texts_. Each cache key must therefore name whatever changes the look, or a stale
 * picture would be drawn. spinnerArea shares its geometry with the painting code, so the two have
 * to change together.
 */
#include "sessions/SessionsTableDelegate.h"

#include "sessions/CheckingSpinnerClock.h"
#include "sessions/SessionToneColor.h"
#include "sessions/SessionsPresenter.h"
#include "sessions/SessionsStrings.h"
#include "sessions/SessionsTableModel.h"
#include "theme/Appearance.h"
#include "theme/Badge.h"
#include "theme/Brand.h"
#include "theme/FocusRing.h"
#include "theme/Fonts.h"
#include "theme/PayoutBar.h"
#include "theme/Spinner.h"
#include "theme/Symbols.h"
#include "theme/TabularDigits.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainter>
#include <QPixmapCache>

#include <cmath>

namespace vt {

namespace {
// All sizes here are in logical pixels; the device's ratio comes in only where a pixmap is made.
constexpr qreal titlePx = 13.5;
constexpr qreal subtitlePx = 11.5;
constexpr qreal statusPx = 12.5;
constexpr qreal checkingPx = 12;
constexpr int checkingSpinner = 10;  // the mini control size
constexpr int lineSpacing = 2;
constexpr int partSpacing = 6;
constexpr int symbolGap = 4;
constexpr int barHeight = 8;
constexpr int barMaxWidth = 110;
// The cell's content, inside its insets.
QRect contentOf(const QRect& cell) {
    return cell.adjusted(SessionsTableDelegate::cellInset, 3, -SessionsTableDelegate::cellInset, -3);
}

// The checking spinner at the left of a badge's place.
QRectF spinnerIn(const QRect& rect) {
    return QRectF(rect.left(), rect.center().y() - checkingSpinner / 2.0, checkingSpinner, checkingSpinner);
}
}  // namespace

SessionsTableDelegate::SessionsTableDelegate(const SessionsTableModel& model, QObject* parent)
    : QStyledItemDelegate(parent),
      model_(model),
      badge_(std::make_unique<Badge>(QString(), QString(), Brand::mutedText, Brand::muted)),
      bar_(std::make_unique<PayoutBar>(0, barHeight)) {
    // Neither widget is given a parent, so each would be a window of its own if shown. They serve
    // only as sources for snapshot.
    badge_->setAttribute(Qt::WA_DontShowOnScreen);
    bar_->setAttribute(Qt::WA_DontShowOnScreen);
}

// Defined here, where Badge and PayoutBar are complete types, as destroying them through their
// owning pointers requires.
SessionsTableDelegate::~SessionsTableDelegate() = default;

QSize SessionsTableDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // Only the width comes from the base class; one fixed height keeps the rows even whatever
    // their cells hold.
    size.setHeight(rowHeight);
    return size;
}

void SessionsTableDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    // Selection and alternate shading come from the style; the cell draws the rest.
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    // This primitive draws the panel alone, without the item's text, which would otherwise show
    // beneath what the cell paints itself.
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &background, painter, widget);
    // The row is checked before model_.row is asked for it; a cell beyond the rows keeps just its
    // background.
    if (!index.isValid() || index.row() >= model_.rowCount()) return;

    const SessionRow& row = model_.row(index.row());
    const QRect rect = contentOf(option.rect);
    // The view uses one painter for many cells, so the hints, clip, font and pen set below must
    // not outlast this one.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setRenderHint(QPainter::TextAntialiasing, true);
    // Clips to the full cell, not the inset content, so smoothed edges may reach into the inset
    // but not into the neighbouring cell.
    painter->setClipRect(option.rect);
    switch (index.column()) {
    case SessionsTableModel::sessionColumn: paintSession(*painter, rect, row); break;
    case SessionsTableModel::eligibilityColumn: paintBadge(*painter, rect, SessionCells::eligibility(row, model_.pricing())); break;
    case SessionsTableModel::estimateColumn: paintEstimate(*painter, rect, row); break;
    case SessionsTableModel::activeColumn:
        paintText(*painter, rect, index.data().toString(), statusPx, QFont::Normal, Brand::mutedText.color());
        break;
    case SessionsTableModel::statusColumn: paintStatus(*painter, rect, row); break;
    default: break;
    }
    painter->restore();
    // Comes after restore, so the ring lies over the content and sets a clip of its own.
    paintFocusRing(*painter, option, index);
}

// The keyboard's row carries the focus ring across all its cells: each cell
// paints its own piece of the one ring around the whole row.
void SessionsTableDelegate::paintFocusRing(QPainter& p, const QStyleOptionViewItem& option,
                                           const QModelIndex& index) const {
    // The cast also gives null when the option carries no widget, and then no ring is drawn.
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    if (!view || !FocusRing::shows(view) || view->currentIndex().row() != index.row()) return;
    // The rectangle spans the viewport, and the clip picks out this cell's part. A cell from x 200
    // to 299 in a viewport 500 wide shows only the top and bottom edges there, so no upright lines
    // appear between cells.
    const QRect row(0, option.rect.top(), view->viewport()->width(), option.rect.height());
    p.save();
    p.setClipRect(option.rect);
    FocusRing::paint(p, QRectF(row), 0);
    p.restore();
}

qreal SessionsTableDelegate::pixelRatio(const QPainter& p) {
    return p.device() ? p.device()->devicePixelRatioF() : 1.0;
}

QPixmap SessionsTableDelegate::snapshot(QWidget& widget, const QPainter& p) {
    const qreal ratio = pixelRatio(p);
    // Made in device pixels and then marked with the ratio: at ratio 2 a widget of 60 by 18 gives
    // a pixmap of 120 by 36 that still draws as 60 by 18.
    QPixmap pixmap(widget.size() * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    // DrawChildren without DrawWindowBackground leaves the transparent fill in place, so the row's
    // shading shows around rounded corners.
    widget.render(&pixmap, QPoint(), QRegion(), QWidget::DrawChildren);
    return pixmap;
}

// Draws one line, shortened with an ellipsis to fit rect, and returns the width it took so that
// callers can place what follows.
int SessionsTableDelegate::paintText(QPainter& p, const QRect& rect, const QString& text, qreal px, int weight,
                                     const QColor& color) const {
    const QFont font = Fonts::font(px, weight);
    p.setFont(font);
    p.setPen(color);
    // Gives keys such as "12.5:400:90:Ready". The colour is left out because the static text is
    // drawn with the painter's current pen. The text comes last, so colons inside it cannot be
    // mistaken for separators.
    const QString key = QString::number(px) + QLatin1Char(':') + QString::number(weight) + QLatin1Char(':') +
                        QString::number(rect.width()) + QLatin1Char(':') + text;
    QStaticText* laidOut = texts_.object(key);
    if (!laidOut) {
        laidOut = new QStaticText(QFontMetrics(font).elidedText(text, Qt::ElideRight, rect.width()));
        // Titles come from sessions and may contain markup; as plain text it is shown letter for
        // letter.
        laidOut->setTextFormat(Qt::PlainText);
        laidOut->prepare(QTransform(), font);
        texts_.insert(key, laidOut);
    }
    // Centred on the line's height, as drawText would.
    const qreal top = rect.top() + (rect.height() - QFontMetricsF(font).height()) / 2;
    p.drawStaticText(QPointF(rect.left(), top), *laidOut);
    // Rounded up, so a text 41.2 wide counts as 42 and the next part does not touch it.
    return static_cast<int>(std::ceil(laidOut->size().width()));
}

// The second line is as high as the taller of subtitle and badge, even with no badge on it, so the
// title stays put when badges move into this column.
SessionsTableDelegate::SessionLines SessionsTableDelegate::sessionLines(const QRect& rect) const {
    const int titleHeight = QFontMetrics(Fonts::font(titlePx, Fonts::medium)).height();
    const int secondHeight =
        std::max(QFontMetrics(Fonts::font(subtitlePx)).height(), badge_->sizeHint().height());
    // Centres both lines as one block: in a rect 46 high, with lines of 17 and 18, (46 - 17 - 2 -
    // 18) / 2 leaves 4 above the title.
    const int top = rect.top() + (rect.height() - titleHeight - lineSpacing - secondHeight) / 2;
    return {QRect(rect.left(), top, rect.width(), titleHeight),
            QRect(rect.left(), top + titleHeight + lineSpacing, rect.width(), secondHeight)};
}

// Finds where paintBadge puts the ring: on the second line in the session column, otherwise in the
// cell's whole content. The extra pixel on each side takes in smoothed edges, and the result never
// leaves the cell.
QRect SessionsTableDelegate::spinnerArea(const QRect& cell, int column) const {
    const QRect rect = contentOf(cell);
    const QRect place = column == SessionsTableModel::sessionColumn ? sessionLines(rect).second : rect;
    return spinnerIn(place).toAlignedRect().adjusted(-1, -1, 1, 1) & cell;
}

void SessionsTableDelegate::paintSession(QPainter& p, const QRect& rect, const SessionRow& row) const {
    const SessionLines lines = sessionLines(rect);
    paintText(p, lines.title, SessionsPresenter::displayTitle(row), titlePx, Fonts::medium, Brand::ink.color());
    QRect second = lines.second;
    if (model_.inspecting()) {
        const int used = paintBadge(p, second, SessionCells::eligibility(row, model_.pricing()));
        // Moves the subtitle past the badge: one 60 wide shifts its left edge by 66, and the right
        // edge stays, so the text is shortened sooner.
        second.setLeft(second.left() + used + partSpacing);
    }
    paintText(p, second, SessionsPresenter::rowSubtitle(row), subtitlePx, QFont::Normal, Brand::mutedText.color());
}

// Without a clock the ring is drawn at angle 0 and stands still.
void SessionsTableDelegate::paintSpinner(QPainter& p, const QRect& rect) const {
    // The ring turns in whole steps: each one is drawn once per appearance.
    const qreal angle = spinnerClock_ ? spinnerClock_->angle() : 0;
    const qreal ratio = pixelRatio(p);
    const QString key =
        QStringLiteral("vt-checking-spinner:%1:%2:%3").arg(angle).arg(Appearance::isDark()).arg(ratio);
    QPixmap pixmap;
    if (!QPixmapCache::find(key, &pixmap)) {
        pixmap = QPixmap(QSize(checkingSpinner, checkingSpinner) * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter ring(&pixmap);
        Spinner::paint(ring, QRectF(0, 0, checkingSpinner, checkingSpinner), angle, Brand::mutedText.color());
        // Painting has to end before the pixmap is shared with the cache.
        ring.end();
        QPixmapCache::insert(key, pixmap);
    }
    p.drawPixmap(spinnerIn(rect).topLeft(), pixmap);
}

int SessionsTableDelegate::paintBadge(QPainter& p, const QRect& rect, const SessionCells::Badge& badge) const {
    // Not kept as a badge picture, since its ring changes with every step while its text does not.
    if (badge.checking) {
        paintSpinner(p, rect);
        const int textLeft = rect.left() + checkingSpinner + partSpacing;
        const int width = paintText(p, QRect(textLeft, rect.top(), rect.right() - textLeft, rect.height()), badge.text,
                                    checkingPx, QFont::Normal, Brand::mutedText.color());
        // Counts the ring and the gap too: 10 + 6 + a text of 55 gives 71, measured from rect's
        // left edge as for a drawn badge.
        return checkingSpinner + partSpacing + width;
    }
    // A table repaints many badges; each look is drawn once per appearance.
    const QString key = QStringLiteral("vt-session-badge:%1:%2:%3:%4:%5:%6:%7")
                            .arg(badge.text, badge.symbol)
                            .arg(static_cast<int>(badge.foreground))
                            .arg(badge.background ? static_cast<int>(*badge.background) : -1)
                            .arg(badge.edged)
                            .arg(Appearance::isDark())
                            .arg(pixelRatio(p));
    QPixmap pixmap;
    if (!QPixmapCache::find(key, &pixmap)) {
        badge_->setText(badge.text);
        badge_->setSymbol(badge.symbol);
        applySessionBadgeColors(*badge_, badge);
        // The widget sits in no layout, so it must be fitted to its new text and symbol by hand
        // before the snapshot.
        badge_->resize(badge_->sizeHint());
        pixmap = snapshot(*badge_, p);
        QPixmapCache::insert(key, pixmap);
    }
    const QSize size = pixmap.deviceIndependentSize().toSize();
    // QRect::center rounds down for even heights, which the 1 makes up for: in a rect from 0 that
    // is 24 high the centre is 11, and a badge of 18 lands at 3, with 3 free above and below.
    const QPoint at(rect.left(), rect.center().y() - size.height() / 2 + 1);
    p.drawPixmap(at, pixmap);
    return size.width();
}

void SessionsTableDelegate::paintEstimate(QPainter& p, const QRect& rect, const SessionRow& row) const {
    using Style = SessionCells::Estimate::Style;
    const SessionCells::Estimate cell = SessionCells::estimate(row, model_.display(), model_.pricing());
    const QColor color = sessionToneColor(cell.tone).color();
    switch (cell.style) {
    case Style::amount: {
        // Figures on equal advances line up down the column.
        p.setPen(color);
        TabularDigits::draw(p, QRectF(rect), Qt::AlignLeft | Qt::AlignVCenter, Fonts::font(13, Fonts::semibold),
                            cell.text);
        break;
    }
    // Worded estimates go through paintText, so they are shortened to the column and cached,
    // unlike the amounts above.
    case Style::small: paintText(p, rect, cell.text, 12, QFont::Normal, color); break;
    case Style::plain: paintText(p, rect, cell.text, 13, QFont::Normal, color); break;
    }
}

void SessionsTableDelegate::paintStatus(QPainter& p, const QRect& rect, const SessionRow& row) const {
    using Kind = SessionCells::Status::Kind;
    const SessionCells::Status status = SessionCells::status(row.state);
    const QColor color = sessionToneColor(status.tone).color();
    switch (status.kind) {
    case Kind::text: paintText(p, rect, status.text, statusPx, QFont::Normal, color); break;
    case Kind::label: {
        const qreal symbolPx = statusPx + 1;
        Symbols::draw(p, QRectF(rect.left(), rect.top(), symbolPx, rect.height()), status.symbol, symbolPx, color);
        // The symbol's width is cut to whole pixels: 13.5 becomes 13, and with the gap of 4 the
        // text starts 17 from the left.
        const int textLeft = rect.left() + static_cast<int>(symbolPx) + symbolGap;
        paintText(p, QRect(textLeft, rect.top(), rect.right() - textLeft, rect.height()), status.text, statusPx,
                  QFont::Normal, color);
        break;
    }
    case Kind::bar: {
        // Progress reports arrive many times a second: bars are kept per whole percent.
        const int width = std::min(barMaxWidth, rect.width());
        // Cut down to whole percents: a progress of 0.427 gives 42, and later reports up to 0.43
        // reuse the same picture.
        const int percent = static_cast<int>(PayoutBar::clamped(status.progress) * 100);
        const QString key = QStringLiteral("vt-session-bar:%1:%2:%3:%4")
                                .arg(width)
                                .arg(percent)
                                .arg(Appearance::isDark())
                                .arg(pixelRatio(p));
        QPixmap pixmap;
        if (!QPixmapCache::find(key, &pixmap)) {
            // Set from the rounded percent, not the exact progress, so the stored picture does not
            // depend on which report came first.
            bar_->setFraction(percent / 100.0);
            bar_->resize(width, barHeight);
            pixmap = snapshot(*bar_, p);
            QPixmapCache::insert(key, pixmap);
        }
        // Centres the bar in the column: 110 wide in a rect of 150, it leaves 20 on each side. In
        // a narrower column the bar fills the width and the margin is 0.
        const QPoint at(rect.left() + (rect.width() - width) / 2, rect.center().y() - barHeight / 2);
        p.drawPixmap(at, pixmap);
        break;
    }
    }
}

}  // namespace vt
