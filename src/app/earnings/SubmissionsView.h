#pragma once

#include "earnings/EarningsPage.h"
#include "earnings/SubmissionGroup.h"

#include <QCoroTask>
#include <QString>

#include <optional>
#include <string>
#include <vector>

class QLineEdit;
class QScrollArea;

namespace vt {

class AppModel;
class Chip;
class PageHeader;

// The Submissions page: everything sent, narrowed by status chips and a
// search, one row open at a time, more pages on request. Built anew on every
// visit; keeps only its view state and reads the rest from the model.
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
    QCoro::Task<> refresh();
    QCoro::Task<> loadMore();

    // ---- parts, for tests ------------------------------------------------------
    QLineEdit* searchField() const { return searchField_; }
    const std::vector<Chip*>& chips() const { return chips_; }

private:
    void present() override;
    QWidget* buildContent();
    QWidget* buildList(const std::vector<Submission>& rows);
    QWidget* buildEmpty();

    SubmissionGroup group_ = SubmissionGroup::all;
    QString search_;
    std::optional<std::string> expanded_;
    // The row the last list showed open: a rebuild after a toggle starts
    // from it, so the chevron turns and the details open or close in motion.
    std::optional<std::string> shownExpanded_;

    PageHeader* header_;
    QLineEdit* searchField_;
    QWidget* chipRow_;
    std::vector<Chip*> chips_;
    QScrollArea* scroll_;
};

}  // namespace vt
