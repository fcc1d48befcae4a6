#pragma once

#include "earnings/EarningsPage.h"
#include "earnings/SubmissionGroup.h"
#include "earnings/SubmissionsPresenter.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>

#include <optional>
#include <string>
#include <vector>

class QLineEdit;
class QScrollArea;

namespace vt {

class AppModel;
class BrandButton;
class Chip;
class ListFrame;
class PageHeader;

// The Submissions page: everything sent, narrowed by status chips and a
// search, one row open at a time, more pages on request. Built anew on every
// visit; keeps only its view state and reads the rest from the model. Model
// changes update the rows in place, keyed by submission.
class SubmissionsView : public EarningsPage {
    Q_OBJECT
public:
    explicit SubmissionsView(AppModel& model, QWidget* parent = nullptr);
    ~SubmissionsView() override;

    // ---- view state ----------------------------------------------------------
    SubmissionGroup group() const { return group_; }
    void setGroup(SubmissionGroup group);
    const QString& search() const { return search_; }
    void setSearch(const QString& text);
    const std::optional<std::string>& expanded() const { return expanded_; }
    // Opens the row, or closes it when it is the open one.
    void toggle(const std::string& id);

    // ---- actions, as the buttons run them -----------------------------------
    QCoro::Task<> loadMore();

    // ---- parts, for tests ------------------------------------------------------
    QLineEdit* searchField() const { return searchField_; }
    const std::vector<Chip*>& chips() const { return chips_; }

private:
    void present() override;
    void presentContent();
    void presentList(const std::vector<Submission>& rows);
    QWidget* buildLoadMore();
    QWidget* buildEmpty(const SubmissionsPresenter::EmptyState& state);

    SubmissionGroup group_ = SubmissionGroup::all;
    QString search_;
    std::optional<std::string> expanded_;

    PageHeader* header_;
    QLineEdit* searchField_;
    QWidget* chipRow_;
    std::vector<Chip*> chips_;
    QScrollArea* scroll_;
    // The content block shown now is one of these.
    QPointer<QWidget> skeleton_;
    QPointer<ListFrame> list_;
    QPointer<QWidget> empty_;
    std::optional<SubmissionsPresenter::EmptyState> emptyShown_;
    // The row under the list that loads a further page, while it is shown.
    QWidget* loadMoreRow_ = nullptr;
    BrandButton* loadMore_ = nullptr;
};

}  // namespace vt
