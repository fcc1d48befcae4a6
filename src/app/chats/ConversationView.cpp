/*
 * Gives each new model to QListView and to the TickRows helper, whose row presses come back out as
 * rowPressed.
 */
#include "chats/ConversationView.h"

#include "theme/Accessibility.h"
#include "theme/TickRows.h"

namespace vt {

ConversationView::ConversationView(QWidget* parent)
    : QListView(parent), rows_(Accessibility::setTickRows(this, [this](int row) { emit rowPressed(row); })) {}

void ConversationView::setModel(QAbstractItemModel* model) {
    QListView::setModel(model);
    rows_->watch(model);
}

}  // namespace vt
