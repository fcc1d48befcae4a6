/*
 * Serves the drawn conversations to a Qt view through one indirection: a display row indexes
 * shown_, which holds a position into AppModel's chat rows. Titles, selection and send states are
 * read from AppModel at each call, so a change there needs only refresh(), while replaced rows
 * empty the list until the next setShown(). The details lines are the one cached text, written on
 * first use and indexed by position rather than display row, so they outlive a change of the shown
 * rows.
 */
#include "chats/ConversationListModel.h"

#include "model/AppModel.h"

namespace vt {

namespace P = ConversationPresenter;

ConversationListModel::ConversationListModel(const AppModel& model, QObject* parent)
    : QAbstractListModel(parent), model_(model) {
    // Positions into the model's rows mean nothing once they are replaced:
    // let go of them at once, not when the page next presents itself (a
    // click or a screen reader may come in between).
    connect(&model_, &AppModel::chatRowsChanged, this, &ConversationListModel::rowsReplaced);
}

void ConversationListModel::rowsReplaced() {
    beginResetModel();
    shown_.clear();
    details_.assign(model_.chatRows().size(), std::nullopt);
    endResetModel();
}

void ConversationListModel::setShown(std::vector<int> positions) {
    beginResetModel();
    shown_ = std::move(positions);
    // A new selection of positions over the same rows keeps the lines already written. Only a
    // differing count, as with the empty cache of a new model over rows already read, starts it
    // afresh.
    if (details_.size() != model_.chatRows().size()) details_.assign(model_.chatRows().size(), std::nullopt);
    endResetModel();
}

void ConversationListModel::refresh() {
    // With nothing shown the last row would be -1, which makes no valid index for dataChanged.
    if (shown_.empty()) return;
    emit dataChanged(index(0), index(static_cast<int>(shown_.size()) - 1));
}

// Both lookups check their bounds: with shown_ = {4, 9}, display row 1 gives chat row 9 and
// display row 2 throws.
const ChatRow& ConversationListModel::chat(int displayRow) const {
    return model_.chatRows().at(static_cast<size_t>(shown_.at(static_cast<size_t>(displayRow))));
}

const QString& ConversationListModel::details(int position) const {
    auto& slot = details_.at(static_cast<size_t>(position));
    // An empty slot means not yet written, so the date is parsed once per chat and not at each
    // repaint.
    if (!slot) {
        const ChatRow& row = model_.chatRows().at(static_cast<size_t>(position));
        slot = P::details(row, P::tooShort(row));
    }
    return *slot;
}

// The result's chat pointer refers to AppModel's own row, so use a Row at once and do not keep it
// past a replacement of the rows.
ConversationListModel::Row ConversationListModel::row(int displayRow) const {
    Row result;
    const int position = shown_.at(static_cast<size_t>(displayRow));
    const ChatRow& chat = model_.chatRows().at(static_cast<size_t>(position));
    const auto& states = model_.chatStates();
    const auto found = states.find(chat.key);
    // A chat without an entry gets a null state, which the presenter reads as nothing sent and
    // nothing under way.
    const ChatSendState* state = found == states.end() ? nullptr : &found->second;
    result.chat = &chat;
    result.selected = model_.chatSelection().contains(chat.key);
    result.dimmed = P::dimmed(chat, state);
    result.flags = P::flagsLine(chat);
    result.preview = P::previewLine(chat);
    result.details = details(position);
    result.status = P::status(state);
    return result;
}

int ConversationListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(shown_.size());
}

QVariant ConversationListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    // The model's rows may have been replaced a moment before this list
    // hears of it; a screen reader may ask in between.
    if (static_cast<size_t>(shown_.at(static_cast<size_t>(index.row()))) >= model_.chatRows().size()) return {};
    switch (role) {
        case Qt::DisplayRole:
            return QString::fromStdString(chat(index.row()).title);
        case Qt::CheckStateRole:
            return model_.chatSelection().contains(chat(index.row()).key) ? Qt::Checked : Qt::Unchecked;
        case Qt::AccessibleTextRole: {
            const Row r = row(index.row());
            QStringList parts{QString::fromStdString(r.chat->title)};
            // Empty parts are skipped, so a chat without flags or status is read without stray
            // commas.
            for (const QString& part : {r.flags, r.preview, r.details, r.status.text}) {
                if (!part.isEmpty()) parts << part;
            }
            return parts.join(QStringLiteral(", "));
        }
        default:
            return {};
    }
}

}  // namespace vt
