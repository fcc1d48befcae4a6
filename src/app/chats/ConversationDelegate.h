#pragma once

#include "chats/ConversationPresenter.h"

#include <QFont>
#include <QPointer>
#include <QStyledItemDelegate>

namespace vt {

class PayoutBar;

// Paints one conversation: the tick box, the title, the flags, preview and
// details lines, and the send status at the trailing edge, over the hover
// and selection fills, with a divider above every row but the first.
class ConversationDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit ConversationDelegate(QWidget* view);
    ~ConversationDelegate() override;

    // A row's height from which optional lines it has.
    int rowHeight(bool hasFlags, bool hasPreview) const;
    // Where the status sits in a row's rectangle (empty when there is none).
    QRect statusRect(const QRect& row, const ConversationPresenter::Status& status) const;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

private:
    int statusWidth(const ConversationPresenter::Status& status) const;

    QFont titleFont_;
    QFont lineFont_;
    QFont statusFont_;
    int titleHeight_;
    int lineHeight_;
    QPointer<PayoutBar> bar_;  // drawn into the row while its upload runs
};

}  // namespace vt
