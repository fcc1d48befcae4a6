#pragma once

#include "earnings/SubmissionGroup.h"

#include "text/Instant.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QLineEdit;
class QScrollArea;
class QTimer;
class QVBoxLayout;

namespace vt {

class AppModel;
class BrandButton;
class Chip;
class ErrorNotice;
class PageHeader;

// The Submissions page: everything sent, narrowed by status chips and a
// search, one row open at a time, more pages on request. Built anew on every
// visit; keeps only its view state and reads the rest from the model.
class SubmissionsView : public QWidget {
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
    bool refreshing() const { return refreshing_; }
    // The wall clock relative times are measured against (tests fix it).
    void setNow(std::function<Instant()> now);

    // ---- actions, as the buttons run them -----------------------------------
    QCoro::Task<> refresh();
    QCoro::Task<> loadMore();

    // ---- parts, for tests ------------------------------------------------------
    BrandButton* refreshButton() const { return refresh_; }
    QLineEdit* searchField() const { return searchField_; }
    const std::vector<Chip*>& chips() const { return chips_; }
    ErrorNotice* notice() const { return notice_; }
    QWidget* content() const { return content_; }
    // Runs pending presentation now (normally a zero-time timer).
    void presentNow();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void schedulePresent();
    void setRefreshing(bool refreshing);
    QWidget* buildContent();
    QWidget* buildList(const std::vector<Submission>& rows);
    QWidget* buildEmpty();

    AppModel& model_;
    SubmissionGroup group_ = SubmissionGroup::all;
    QString search_;
    std::optional<std::string> expanded_;
    bool refreshing_ = false;
    std::function<Instant()> now_;

    QTimer* presentTimer_;
    PageHeader* header_;
    BrandButton* refresh_;
    QLineEdit* searchField_;
    ErrorNotice* notice_;
    QWidget* chipRow_;
    std::vector<Chip*> chips_;
    QScrollArea* scroll_;
    QVBoxLayout* slot_;
    QWidget* content_ = nullptr;
};

}  // namespace vt
