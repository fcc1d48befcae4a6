/*
 * Lays out and paints the conversation rows, and answers their tooltips. The row height comes from
 * rowHeight() and the status position from statusRect(), and painting, size hints and tooltip hits
 * go through these, so what is drawn and what is hovered agree. Fonts and line heights are
 * measured once in the constructor. A single hidden progress bar serves all rows: paint() sets its
 * fraction and renders it into the row being drawn.
 */
#include "chats/ConversationDelegate.h"

#include "chats/ConversationListModel.h"
#include "theme/Brand.h"
#include "theme/BrandPainter.h"
#include "theme/FocusRing.h"
#include "theme/Fonts.h"
#include "theme/PayoutBar.h"
#include "theme/Symbols.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include <cmath>

namespace vt {

namespace P = ConversationPresenter;
using Kind = P::Status::Kind;

namespace {
constexpr int hPad = 12;
constexpr int vPad = 10;
constexpr int checkSide = 15;
constexpr int gap = 10;
constexpr int lineGap = 2;
constexpr int minStatusGap = 8;
constexpr int barWidth = 90;
constexpr int barHeight = 6;
constexpr qreal statusPx = 12;
constexpr int statusSymbolGap = 4;
constexpr double dimmedOpacity = 0.6;
constexpr double dimmedCheckOpacity = 0.35;
constexpr double hoverOpacity = 0.6;

// Null for an invalid index or another kind of model; callers then fall back to the base class or
// draw nothing.
const ConversationListModel* listModel(const QModelIndex& index) {
    return qobject_cast<const ConversationListModel*>(index.model());
}
}  // namespace

// The heights are measured from the font members, so the fonts must stay declared before them in
// the class.
ConversationDelegate::ConversationDelegate(QWidget* view)
    : QStyledItemDelegate(view),
      titleFont_(Fonts::font(13.5, Fonts::medium)),
      lineFont_(Fonts::font(11.5)),
      statusFont_(Fonts::font(statusPx)),
      titleHeight_(QFontMetrics(titleFont_).height()),
      lineHeight_(QFontMetrics(lineFont_).height()) {
    // The view owns the bar as its child, and the QPointer turns null if the view deletes it
    // first. It stays hidden because it is only a source for render().
    bar_ = new PayoutBar(0, barHeight, view);
    bar_->resize(barWidth, barHeight);
    bar_->hide();
}

ConversationDelegate::~ConversationDelegate() = default;

// Must add up the same lines that paint() draws. With a title height of 18 and a line height of
// 15, a plain row is 20 + 18 + 2 + 15 = 55, and flags or a preview add 17 each.
int ConversationDelegate::rowHeight(bool hasFlags, bool hasPreview) const {
    int lines = titleHeight_ + lineGap + lineHeight_;  // title and details
    if (hasFlags) lines += lineGap + lineHeight_;
    if (hasPreview) lines += lineGap + lineHeight_;
    return 2 * vPad + std::max(lines, checkSide);
}

QSize ConversationDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = listModel(index);
    if (!model) return QStyledItemDelegate::sizeHint(option, index);
    const ChatRow& chat = model->chat(index.row());
    return {option.rect.width(), rowHeight(!chat.flags.empty(), !chat.preview.empty())};
}

// Symbol, gap and text, plus one spare pixel: a text 50 wide needs 12 + 4 + 50 + 1 = 67. A running
// send has the bar's fixed width instead.
int ConversationDelegate::statusWidth(const P::Status& status) const {
    switch (status.kind) {
        case Kind::none: return 0;
        case Kind::sending: return barWidth;
        default: break;
    }
    return static_cast<int>(std::ceil(statusPx)) + statusSymbolGap +
           QFontMetrics(statusFont_).horizontalAdvance(status.text) + 1;
}

QRect ConversationDelegate::statusRect(const QRect& row, const P::Status& status) const {
    const int width = statusWidth(status);
    if (width == 0) return {};
    const int height = status.kind == Kind::sending ? barHeight : std::max(QFontMetrics(statusFont_).height(), 12);
    // Aligned to the top, centred on the title's line.
    const int top = row.top() + vPad + (titleHeight_ - height) / 2;
    // QRect::right() is the last pixel inside, hence the + 1. In a row from 0 to 399 the bar
    // starts at 399 - 12 - 90 + 1 = 298 and ends at 387, leaving 12 pixels free.
    return {row.right() - hPad - width + 1, top, width, height};
}

void ConversationDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    const auto* model = listModel(index);
    if (!model) return;
    const ConversationListModel::Row row = model->row(index.row());
    const QRect r = option.rect;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setRenderHint(QPainter::TextAntialiasing, true);

    // The selection fill wins over the hover fill, so a selected row looks the same under the
    // pointer.
    if (row.selected) {
        painter->fillRect(r, Brand::yellowSoft.color());
    } else if (option.state & QStyle::State_MouseOver) {
        painter->fillRect(r, Brand::muted.color(hoverOpacity));
    }
    if (index.row() > 0) painter->fillRect(QRect(r.left(), r.top(), r.width(), 1), Brand::border.color());
    if ((option.state & QStyle::State_HasFocus) && FocusRing::shows(option.widget))
        FocusRing::paint(*painter, QRectF(r), 0);

    const double opacity = row.dimmed ? dimmedOpacity : 1.0;
    const QRect content = r.adjusted(hPad, vPad, -hPad, -vPad);

    // The box fades more than the text: in a dimmed row 0.6 * 0.35 = 0.21, against 0.6 for
    // everything drawn after it.
    painter->setOpacity(opacity * (row.dimmed ? dimmedCheckOpacity : 1.0));
    Symbols::draw(*painter, QRectF(content.left(), content.top() + (titleHeight_ - checkSide) / 2.0, checkSide, checkSide),
                  row.selected ? QStringLiteral("checkmark.square.fill") : QStringLiteral("square"), checkSide,
                  Brand::ink.color());
    painter->setOpacity(opacity);

    const QRect status = statusRect(r, row.status);
    const int textLeft = content.left() + checkSide + gap;
    // Every line stops short of the status, not just the title beside it. With the status at 298
    // the text runs from 12 + 15 + 10 = 37 to 290; a very narrow row is held at width 0.
    const int textRight = status.isEmpty() ? content.right() : status.left() - minStatusGap;
    const int textWidth = std::max(0, textRight - textLeft);
    int y = content.top();
    // Each call moves y down past its line, so the order of the calls below is the order on
    // screen, and a skipped line leaves no gap.
    const auto drawLine = [&](const QString& text, const QFont& font, int height, const QColor& color) {
        painter->setFont(font);
        painter->setPen(color);
        const QString shown = QFontMetrics(font).elidedText(text, Qt::ElideRight, textWidth);
        painter->drawText(QRect(textLeft, y, textWidth, height), Qt::AlignLeft | Qt::AlignVCenter, shown);
        y += height + lineGap;
    };
    drawLine(QString::fromStdString(row.chat->title), titleFont_, titleHeight_, Brand::ink.color());
    if (!row.flags.isEmpty()) drawLine(row.flags, lineFont_, lineHeight_, Brand::danger.color());
    if (!row.preview.isEmpty()) drawLine(row.preview, lineFont_, lineHeight_, Brand::mutedText.color());
    drawLine(row.details, lineFont_, lineHeight_, Brand::mutedText.color());

    if (row.status.kind == Kind::sending && bar_) {
        // The bar is shared between rows, so its fraction has to be set right before each render.
        bar_->setFraction(row.status.progress);
        painter->translate(status.topLeft());
        // Without DrawWindowBackground the row's own fill stays visible behind the bar.
        bar_->render(painter, QPoint(), QRegion(), QWidget::DrawChildren);
        painter->translate(-status.topLeft());
    } else if (!status.isEmpty()) {
        const QColor color = row.status.kind == Kind::failed ? Brand::danger.color()
                             : row.status.kind == Kind::sent ? Brand::good.color()
                                                             : Brand::mutedText.color();
        Symbols::draw(*painter, QRectF(status.left(), status.top(), statusPx, status.height()), row.status.symbol,
                      statusPx, color);
        painter->setFont(statusFont_);
        painter->setPen(color);
        painter->drawText(status.adjusted(static_cast<int>(statusPx) + statusSymbolGap, 0, 0, 0),
                          Qt::AlignLeft | Qt::AlignVCenter, row.status.text);
    }
    painter->restore();
}

bool ConversationDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) {
    const auto* model = listModel(index);
    if (!model || !event || event->type() != QEvent::ToolTip) {
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }
    // The status rectangle is computed again from the row as it is now, so the tooltip's area
    // follows the drawn status. Anywhere else on the row an open tooltip is hidden, and true keeps
    // the base class from showing its own.
    const ConversationListModel::Row row = model->row(index.row());
    // Only "Not sent" explains itself: the reason of the failure.
    if (row.status.kind == Kind::failed && statusRect(option.rect, row.status).contains(event->pos())) {
        QToolTip::showText(event->globalPos(), row.status.help, view);
        return true;
    }
    QToolTip::hideText();
    return true;
}

}  // namespace vt
