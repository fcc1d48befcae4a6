#pragma once

#include "chats/ConversationSearchIndex.h"
#include "chats/ConversationView.h"

#include <QWidget>

#include <optional>

class QLineEdit;
class QListView;

namespace vt {

class AppModel;
class BrandButton;
class BrandLabel;
class ConversationDelegate;
class ConversationListModel;

// The conversations read from an export: the counts, the search, "Select
// all", the list box with at most 500 rows and the note when more matched.
// A click on a row ticks or unticks it through the model.
class ConversationList : public QWidget {
    Q_OBJECT
public:
    explicit ConversationList(AppModel& model, QWidget* parent = nullptr);

    // The model's rows were replaced (a read, or starting over).
    void rowsReplaced();
    // The selection changed: counts and ticks.
    void selectionChanged();
    // Send states changed: the rows' status.
    void statesChanged();
    // A batch started or ended: clicks and "Select all".
    void sendingChanged();

    const QString& search() const { return search_; }
    void setSearch(const QString& text);

    QLineEdit* searchField() const { return searchField_; }
    QListView* view() const { return view_; }
    ConversationListModel* listModel() const { return listModel_; }
    ConversationDelegate* delegate() const { return delegate_; }
    BrandButton* selectAllButton() const { return selectAll_; }
    BrandLabel* countLabel() const { return count_; }
    BrandLabel* selectedLabel() const { return selected_; }
    BrandLabel* capNote() const { return note_; }
    // Ticks or unticks the drawn row as a click does.
    void clickRow(int displayRow);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refilter();
    void fitHeight();

    AppModel& model_;
    // Made from the model's rows on the first search after they change;
    // dropped the moment they are replaced, as its positions are theirs.
    std::optional<ConversationSearchIndex> index_;
    QString search_;
    BrandLabel* count_;
    BrandLabel* selected_;
    QLineEdit* searchField_;
    BrandButton* selectAll_;
    QWidget* box_;
    ConversationView* view_;
    ConversationListModel* listModel_;
    ConversationDelegate* delegate_;
    BrandLabel* note_;
};

}  // namespace vt
