#pragma once

#include "sessions/SessionsPresenter.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace vt {

class AppModel;

// What stands over the sessions table while it lists nothing: a spinner
// while the first scan reads, else the empty state that says why with the
// action that changes it (open Sources, clear the search, refresh, show all
// sources).
class SessionsEmptyOverlay : public QWidget {
    Q_OBJECT
public:
    // `clearSearch` empties the page's search field.
    SessionsEmptyOverlay(AppModel& model, std::function<void()> clearSearch, QWidget* parent = nullptr);

    // Shows `state`; the same state again keeps what is shown (its button may
    // be the one being clicked).
    void present(const SessionsPresenter::EmptyState& state);

private:
    QWidget* build(const SessionsPresenter::EmptyState& state);

    AppModel& model_;
    std::function<void()> clearSearch_;
    QWidget* content_ = nullptr;
    std::optional<SessionsPresenter::EmptyState> shown_;
};

}  // namespace vt
