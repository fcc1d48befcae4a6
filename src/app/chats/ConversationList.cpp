/*
 * Shows the conversations of an export with counts, a search and ticks. The rows and the selection
 * live in the model; a search goes through setSearch() and refilter(), which asks the index for
 * matching positions, hands them to the list model and fits the height. Clicks and Space both end
 * in clickRow(), which only asks the model to toggle. The labels and ticks follow when the public
 * change methods are called.
 */
#include "chats/ConversationList.h"

#include "chats/ConversationDelegate.h"
#include "chats/ConversationListBox.h"
#include "chats/ConversationListModel.h"
#include "chats/ConversationPresenter.h"
#include "chats/ConversationView.h"
#include "chats/UploadChatsStrings.h"
#include "model/AppModel.h"
#include "theme/Accessibility.h"
#include "theme/Brand.h"
#include "theme/BrandButton.h"
#include "theme/BrandLabel.h"
#include "theme/Fonts.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QVBoxLayout>

namespace vt {

namespace S = UploadChatsStrings;
namespace P = ConversationPresenter;

ConversationList::ConversationList(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    count_ = new BrandLabel(QString(), 13, Fonts::semibold, Brand::ink, this);
    selected_ = new BrandLabel(QString(), 12, QFont::Normal, Brand::mutedText, this);
    searchField_ = new QLineEdit(this);
    searchField_->setPlaceholderText(S::searchPrompt);
    searchField_->setAccessibleName(S::searchPrompt);
    searchField_->setMaximumWidth(200);
    searchField_->setClearButtonEnabled(true);
    Accessibility::nameClearButton(searchField_, S::clearSearch);
    searchField_->setFont(Fonts::font(13));
    selectAll_ = new BrandButton(S::selectAll, BrandButton::Kind::Secondary, this);
    header->addWidget(count_, 0, Qt::AlignVCenter);
    header->addWidget(selected_, 0, Qt::AlignVCenter);
    header->addStretch(1);
    header->addWidget(searchField_, 1, Qt::AlignVCenter);
    header->addWidget(selectAll_, 0, Qt::AlignVCenter);
    column->addLayout(header);

    box_ = new ConversationListBox(this);
    auto* boxLayout = new QVBoxLayout(box_);
    boxLayout->setContentsMargins(1, 1, 1, 1);
    view_ = new ConversationView(box_);
    view_->setFrameShape(QFrame::NoFrame);
    // Qt's own selection is off, as the ticks come from the model's selection; the current row
    // still exists for the keyboard.
    view_->setSelectionMode(QAbstractItemView::NoSelection);
    view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setUniformItemSizes(false);
    view_->setMouseTracking(true);
    view_->viewport()->setAttribute(Qt::WA_Hover, true);
    view_->viewport()->setAutoFillBackground(false);
    view_->setAutoFillBackground(false);
    view_->setFocusPolicy(Qt::TabFocus);
    view_->installEventFilter(this);
    view_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    view_->setAccessibleName(S::title);
    listModel_ = new ConversationListModel(model_, this);
    delegate_ = new ConversationDelegate(view_);
    view_->setModel(listModel_);
    view_->setItemDelegate(delegate_);
    boxLayout->addWidget(view_);
    column->addWidget(box_);

    note_ = new BrandLabel(S::capNote, 12, QFont::Normal, Brand::mutedText, this);
    note_->hide();
    column->addWidget(note_);

    connect(searchField_, &QLineEdit::textChanged, this, &ConversationList::setSearch);
    connect(selectAll_, &QAbstractButton::clicked, this, [this] { model_.selectAllChats(); });
    connect(view_, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) { clickRow(index.row()); });
    connect(view_, &ConversationView::rowPressed, this, &ConversationList::clickRow);
    // The index holds positions into the old rows. Dropping it on the signal itself means a search
    // made before rowsReplaced() runs builds a new one instead of using stale positions.
    connect(&model_, &AppModel::chatRowsChanged, this, [this] { index_.reset(); });

    rowsReplaced();
    sendingChanged();
}

// The list model hears of the new rows before the counts and the filter are brought up to date.
// The search text is kept and applied to the new rows.
void ConversationList::rowsReplaced() {
    index_.reset();
    listModel_->rowsReplaced();
    count_->setText(P::countText(model_.chatRows().size()));
    selectionChanged();
    refilter();
}

void ConversationList::selectionChanged() {
    selected_->setText(P::selectedText(model_.chatSelection().size()));
    listModel_->refresh();
}

void ConversationList::statesChanged() {
    listModel_->refresh();
}

void ConversationList::sendingChanged() {
    selectAll_->setEnabled(!model_.chatSending());
}

void ConversationList::setSearch(const QString& text) {
    // When the field differs, setText() calls this method again with the same text; that inner
    // call stores it and filters, and the outer one then stops at the next check, so the filter
    // runs once.
    if (searchField_->text() != text) searchField_->setText(text);  // comes back here through textChanged
    if (text == search_) return;
    search_ = text;
    refilter();
}

// Builds the index only if it was dropped, so typing on reuses it. The result holds at most
// P::rowCap rows, and the note appears when more matched.
void ConversationList::refilter() {
    if (!index_) index_.emplace(model_.chatRows());
    ConversationSearchIndex::Result result = index_->search(search_, P::rowCap);
    note_->setVisible(result.more);
    listModel_->setShown(std::move(result.rows));
    fitHeight();
}

// Uses the delegate's rowHeight(), as its size hint does, so no row is cut off. The numbers in
// shown() are positions in the model's full row list, not places on screen.
void ConversationList::fitHeight() {
    // The page scrolls, not the list: the list is as tall as its rows.
    int height = 0;
    for (int position : listModel_->shown()) {
        const ChatRow& chat = model_.chatRows()[static_cast<size_t>(position)];
        height += delegate_->rowHeight(!chat.flags.empty(), !chat.preview.empty());
    }
    view_->setFixedHeight(height);
    view_->setVisible(height > 0);
    // Two more for the layout's 1 pixel margins at top and bottom: rows of 55 and 72 give a view
    // of 127 and a box of 129. With no rows the view is hidden and the box is 2 high.
    box_->setFixedHeight(height + 2);
}

bool ConversationList::eventFilter(QObject* watched, QEvent* event) {
    // Space ticks the current row, as a click does.
    if (watched == view_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Space with a modifier, or with no current row, is left to the view.
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier && view_->currentIndex().isValid()) {
            clickRow(view_->currentIndex().row());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// displayRow counts the rows shown after the search, so it is checked against the list model and
// not the full list. The sending check is needed here because only "Select all" is disabled during
// a batch; the rows still take clicks.
void ConversationList::clickRow(int displayRow) {
    if (model_.chatSending()) return;
    if (displayRow < 0 || displayRow >= listModel_->rowCount()) return;
    model_.toggleChat(listModel_->chat(displayRow));
}

}  // namespace vt
