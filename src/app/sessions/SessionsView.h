#pragma once

#include "model/SessionRow.h"
#include "sessions/SessionColumns.h"
#include "sessions/SessionSearchKeys.h"
#include "sessions/SessionsPresenter.h"
#include "sessions/SessionsTable.h"

#include "text/Instant.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QHBoxLayout;
class QLineEdit;
class QMenu;
class QMessageBox;
class QTableView;
class QTimer;
class QVBoxLayout;

namespace vt {

class Announcer;
class AppModel;
class BrandButton;
class BrandLabel;
class Chip;
class ChipGroup;
class PageHeader;
class SessionInspector;
class SessionsActions;
class SessionsEmptyOverlay;
class SessionsInspectorPane;
class SessionsSelectionSync;
class SessionsTableDelegate;
class SessionsTableModel;
class Spinner;

// The Sessions page: header with its send flow, source chips and search,
// the sessions table, the empty states and footer, and the inspector beside
// the table. Built anew on every visit; keeps only view state (search, sort,
// columns) and reads everything else from the model. The send flow with the
// context menu, the selection's round trip to the model and the empty
// states over the table are parts of their own.
class SessionsView : public QWidget {
    Q_OBJECT
public:
    explicit SessionsView(AppModel& model, QWidget* parent = nullptr);
    ~SessionsView() override;

    // The wall clock that relative times are measured against (tests fix it).
    void setNow(std::function<Instant()> now);

    // ---- view state and parts, for the shell and tests --------------------
    const QString& search() const { return search_; }
    void setSearch(const QString& text);
    const SessionsPresenter::SortOrder& sortOrder() const { return sortOrder_; }
    const SessionColumns& columns() const { return columns_; }
    void setColumnVisibility(SessionColumns::Column column, SessionColumns::Visibility visibility);
    bool confirmingFlagged() const;

    QTableView* table() const { return table_; }
    SessionsTableModel* tableModel() const { return tableModel_; }
    QLineEdit* searchField() const { return searchField_; }
    BrandButton* sendButton() const { return send_; }
    BrandButton* selectEligibleButton() const { return selectEligible_; }
    BrandButton* refreshButton() const { return refresh_; }
    PageHeader* header() const { return header_; }
    Announcer* announcer() const { return announcer_; }
    SessionInspector* inspector() const { return inspector_; }
    bool inspectorOpen() const;
    QMessageBox* confirmation() const;
    QWidget* emptyOverlay() const;
    const std::vector<Chip*>& chips() const { return chipWidgets_; }
    BrandLabel* footerNote() const { return footerNote_; }
    QWidget* footerWarning() const { return footerWarning_; }

    // The rows shown and what the choice means, as the page sees them now.
    std::vector<SessionRow> chosen() const;
    // The context menu for a point in the table's viewport (not shown).
    QMenu* contextMenu(const QPoint& viewportPos);
    // The Send button's action.
    void sendChosen();
    // Runs pending presentation now (tests; normally a zero-time timer).
    void presentNow();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildLayout();
    QWidget* buildChipsRow();
    QWidget* buildTableFrame();
    QWidget* buildFooter();
    void buildHeader(bool stacked);
    void connectModel();
    void configureTable();

    void scheduleRows(int delayMs = 0);
    void scheduleChrome();
    void presentRows();
    void orderRows();
    std::vector<int> searchRows(const QString& needle);
    void rowsMoved();
    void presentChrome();
    void announceChoice();
    void presentChips();
    void orderFocus();
    void enableHeaderButton(QWidget* button, bool enabled);
    int visibleCount() const;
    void presentOverlay();
    void presentFooter();
    void presentInspector(const std::optional<SessionRow>& inspected);
    void applyColumns();

    void onRowUpdated(int index);
    void onHeaderClicked(int section);
    void showHeaderMenu(const QPoint& pos);

    AppModel& model_;
    std::function<Instant()> now_;

    // View state.
    SessionColumns columns_;
    SessionsPresenter::SortOrder sortOrder_ = SessionsPresenter::defaultSortOrder();
    QString search_;

    // Parts.
    QVBoxLayout* headerSlot_ = nullptr;
    PageHeader* header_ = nullptr;
    BrandButton* selectEligible_ = nullptr;
    BrandButton* refresh_ = nullptr;
    BrandButton* send_ = nullptr;
    QHBoxLayout* chipsLayout_ = nullptr;
    std::vector<Chip*> chipWidgets_;
    ChipGroup* chipGroup_ = nullptr;
    std::vector<SessionsPresenter::Chip> chipsShown_;
    Spinner* scanSpinner_ = nullptr;
    QLineEdit* searchField_ = nullptr;
    SessionsTable* table_ = nullptr;
    SessionsTableModel* tableModel_ = nullptr;
    SessionsTableDelegate* delegate_ = nullptr;
    SessionsEmptyOverlay* overlay_ = nullptr;
    SessionsActions* actions_ = nullptr;
    SessionsSelectionSync* selection_ = nullptr;
    QWidget* footerWarning_ = nullptr;
    BrandLabel* footerWarningText_ = nullptr;
    BrandLabel* footerNote_ = nullptr;
    SessionsInspectorPane* inspectorPane_ = nullptr;
    SessionInspector* inspector_ = nullptr;
    Announcer* announcer_ = nullptr;
    bool choiceChanged_ = false;  // the model's choice changed since it was last told

    // Presentation bookkeeping.
    QTimer* presentTimer_ = nullptr;
    QTimer* rowsTimer_ = nullptr;
    QTimer* minuteTimer_ = nullptr;
    bool rowsDirty_ = true;
    bool rowsStale_ = true;  // the model replaced its rows since the last presentRows
    bool chromeDirty_ = true;

    // The search at scale: the listed rows of the source filter in display
    // order (model indices), made again only when rows, filter or sort
    // change; the folded search keys of every row; and the rows the last
    // search kept, which a longer query only narrows.
    std::vector<int> ordered_;
    bool orderStale_ = true;
    SessionSearchKeys keys_;
    bool keysStale_ = true;
    std::vector<int> kept_;
    QString keptNeedle_;
    bool keptValid_ = false;
};

}  // namespace vt
