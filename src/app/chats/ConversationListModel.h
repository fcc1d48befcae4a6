#pragma once

#include "chats/ChatRow.h"
#include "chats/ConversationPresenter.h"

#include <QAbstractListModel>

#include <optional>
#include <vector>

namespace vt {

class AppModel;

// The drawn conversations (at most 500 of the search result) over the
// model's rows. It keeps only positions into the model's rows and the
// details lines already written, which depend on nothing that a send changes.
class ConversationListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit ConversationListModel(const AppModel& model, QObject* parent = nullptr);

    // One drawn row as the delegate paints it.
    struct Row {
        const ChatRow* chat = nullptr;
        bool selected = false;
        bool dimmed = false;
        QString flags;
        QString preview;
        QString details;
        ConversationPresenter::Status status;
    };

    // The model's rows were replaced: forget what was written about them.
    void rowsReplaced();
    // The positions (into the model's rows) to draw, in order.
    void setShown(std::vector<int> positions);
    const std::vector<int>& shown() const { return shown_; }
    // Selection or send states changed: every drawn row repaints, sizes stay.
    void refresh();

    Row row(int displayRow) const;
    const ChatRow& chat(int displayRow) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    const QString& details(int position) const;

    const AppModel& model_;
    std::vector<int> shown_;
    mutable std::vector<std::optional<QString>> details_;  // by position in the model's rows
};

}  // namespace vt
