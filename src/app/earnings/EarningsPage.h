#pragma once

#include "text/Instant.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>

class QHBoxLayout;
class QTimer;
class QVBoxLayout;

namespace vt {

class Announcer;
class AppModel;
class BrandButton;
class ErrorNotice;
class FocusKeeper;
class LinkButton;
class PageHeader;

// What the earnings pages have in common: the paper behind them, a Refresh
// button in the header, the "Couldn't refresh" notice over figures still
// shown, one content block rebuilt from the model, and bursts of model
// signals coalesced into one presentation. Pages are built anew on every
// visit and keep only their view state.
class EarningsPage : public QWidget {
    Q_OBJECT
public:
    ~EarningsPage() override;

    // Whether the Refresh button waits for the reload it started.
    bool refreshing() const { return refreshing_; }
    // The wall clock relative times are measured against (tests fix it).
    void setNow(std::function<Instant()> now);

    BrandButton* refreshButton() const { return refresh_; }
    ErrorNotice* notice() const { return notice_; }
    QWidget* content() const { return content_; }
    // Runs pending presentation now (normally a zero-time timer).
    void presentNow();
    // The Refresh button's action: reloads what the page shows, one reload
    // at a time, the button waiting until it ends. When it ends with the
    // keyboard focus on the button, a screen reader is told how it went.
    // Loads started otherwise (the page's own, a retry, a reload after a
    // save) neither make the button wait nor are announced.
    QCoro::Task<> refresh();

    // A column layout without margins on `owner`.
    static QVBoxLayout* stack(QWidget* owner, int spacing);
    // A row that opens with a balance in large type (named `name`) and, when
    // given, the same in dollars beside it (named `name` + "USD"); the caller
    // adds the rest.
    static QHBoxLayout* amountRow(const QString& amount, const std::optional<QString>& usd, const QString& name,
                                  QWidget* parent);

protected:
    using ModelChange = void (AppModel::*)();
    using Load = std::function<QCoro::Task<>()>;
    using LoadError = std::function<std::optional<QString>()>;

    // The column the earnings pages are laid out in: 860 wide at most.
    static constexpr int columnWidth = 860;  // the padded column, inset included

    EarningsPage(AppModel& model, const QString& title, QWidget* parent);

    Instant now() const { return now_(); }

    // Recomputes what the page shows from the model.
    virtual void present() = 0;
    void schedulePresent();
    void presentOn(std::initializer_list<ModelChange> changes);

    // Fills the page with a scrolling column and returns the column's layout.
    QVBoxLayout* addScrollColumn(int spacing);
    struct RefreshTexts {
        QString button;     // "Refresh"
        QString refreshed;  // said when the reload succeeded
        QString failed;     // said before the load's error when it failed
    };
    // What the Refresh button reloads: `load` starts a load; `running` tells
    // whether a load of that kind still runs (one started meanwhile takes
    // the place of the button's, whose reply the model then drops), and
    // `runningChanged` when that changes; `error` reads the error the loads
    // left in the model.
    struct Reload {
        Load load;
        std::function<bool()> running;
        ModelChange runningChanged;
        LoadError error;
    };
    // The Refresh button at the header's trailing edge, which runs refresh().
    void addRefreshButton(PageHeader* header, const RefreshTexts& texts, Reload reload);

    // The notice, hidden until there is something to say; its button runs `retry`.
    void addNotice(QVBoxLayout* column, const QString& retryTitle, Load retry);
    void showNotice(const std::optional<QString>& message);
    // A failed block's "Try again": runs `retry` to the end of its kind's
    // loads, the button reading as busy meanwhile as the notice's does.
    // Pressed with the keyboard focus on it, it is heard as the notice's is:
    // "Trying…" as it starts, and when the load failed again, the message of
    // the block shown again once the focus is on it (the block's title alone
    // is what a screen reader reads of it).
    void connectBlockRetry(BrandButton* button, Load retry);

    // A link to the service's web page at `path`, opened in the browser.
    LinkButton* makeWebLink(const QString& text, const QString& path, QWidget* parent = nullptr);

    // Where the content block goes: a holder of its own in `column`, or a given layout.
    void addContentSlot(QVBoxLayout* column);
    void setContentSlot(QVBoxLayout* slot) { slot_ = slot; }
    // Puts `next` in place of the content shown until now; a focus inside
    // that goes to the same control made anew in `next`, else to its first
    // control, else waits (on `next` when it has a name, else on the page)
    // for the content after.
    void replaceContent(QWidget* next);
    // Shows the block `kept` holds, built anew by `build` unless it is the
    // one shown and not `stale`.
    void showKept(QPointer<QWidget>& kept, bool stale, const std::function<QWidget*()>& build);

    void paintEvent(QPaintEvent* event) override;

    AppModel& model_;

private:
    std::function<Instant()> now_;
    QTimer* presentTimer_;
    void setRefreshing(bool refreshing);
    // The reload ended with what the page shows: its outcome is said after
    // the presentation that follows.
    void endRefresh();
    void sayRefreshEnded(const QString& outcome);
    // The notice's retry: `retry`, then the load of its kind that overtook it, if one did.
    static QCoro::Task<> retryToTheEnd(QPointer<EarningsPage> page, Load retry);
    static QCoro::Task<> retryBlock(QPointer<EarningsPage> page, QPointer<BrandButton> button, Load retry);
    // The page's announcer, made when first asked for.
    Announcer* voice();
    // The announcer that says "Trying…" and nothing else, made when first
    // asked for: a failure said at once after it goes to voice(), and
    // leaves it readable for a screen reader that gets to it later.
    Announcer* tryingVoice();
    void sayBlockOutcome();
    // A block's retry pressed from the keyboard ended: its outcome is said
    // after the presentation that follows.
    bool blockOutcomePending_ = false;
    bool refreshing_ = false;
    // How the Refresh's reload went, to be said after the presentation that follows it.
    std::optional<QString> refreshOutcome_;
    BrandButton* refresh_ = nullptr;
    RefreshTexts refreshTexts_;
    Reload reload_;
    // The button's load was overtaken: the Refresh ends with the last one.
    bool awaitingLast_ = false;
    Announcer* announcer_ = nullptr;
    Announcer* tryingAnnouncer_ = nullptr;
    ErrorNotice* notice_ = nullptr;
    void keepFocusFrom(QWidget* old);
    void layOutContent();
    QVBoxLayout* slot_ = nullptr;
    QWidget* content_ = nullptr;
    // The focus of a replaced block, waiting until a block with a control comes.
    std::unique_ptr<FocusKeeper> focusWaits_;
};

}  // namespace vt
