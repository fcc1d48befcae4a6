#pragma once

#include "model/SessionRow.h"
#include "sessions/SessionInspectorPresenter.h"

#include "money/DisplayCurrency.h"

#include <QScrollArea>

#include <filesystem>
#include <optional>

class QVBoxLayout;

namespace vt {

// The detail pane beside the sessions table for the one inspected row:
// title and badges, the estimate card, what the estimate rests on, details
// and the two actions. It keeps no state; the page hands it the row again
// whenever the row changes.
class SessionInspector : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int paneWidth = 320;

    explicit SessionInspector(QWidget* parent = nullptr);

    // Rebuilds the pane when anything it shows differs from the last call.
    void present(const SessionRow& row, const DisplayCurrency& display, bool uploading, const QString& home);
    const std::optional<SessionRow>& row() const { return row_; }
    // Whether rows' estimates are asked for: set once, before a row is shown.
    void setPricing(SessionCells::Pricing pricing) { pricing_ = pricing; }

signals:
    void sendRequested(const std::filesystem::path& url);
    void showInFolderRequested(const std::filesystem::path& url);

private:
    void rebuild();
    QWidget* header(const SessionInspectorPresenter::Content& content) const;
    QWidget* estimateCard(const SessionInspectorPresenter::Card& card) const;
    QWidget* list(const QString& title, const QStringList& items) const;
    QWidget* details(const SessionInspectorPresenter::Content& content) const;
    QWidget* buttons(const SessionInspectorPresenter::Content& content);

    std::optional<SessionRow> row_;
    DisplayCurrency display_ = DisplayCurrency::usd();
    bool uploading_ = false;
    QString home_;
    SessionCells::Pricing pricing_ = SessionCells::Pricing::asked;
};

}  // namespace vt
