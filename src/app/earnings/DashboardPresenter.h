#pragma once

#include "model/ReadySummary.h"
#include "model/SidebarItem.h"

#include "money/DisplayCurrency.h"
#include "service/Submission.h"
#include "service/Summary.h"

#include <QString>

#include <array>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vt {

// The dashboard's rules, without widgets: which branch shows, the first-run
// card, the balance card, the tiles, the offers and the footer.
namespace DashboardPresenter {

enum class Branch { content, skeleton, failed };
Branch branch(bool hasSummary, bool dashboardLoading);

// "Couldn't refresh: <error>" above figures that are still shown.
std::optional<QString> notice(bool hasSummary, const std::optional<QString>& error);
// The failed card's message: the error (empty when none) and the reassurance.
QString failedMessage(const std::optional<QString>& error);

// Nothing earned, nothing offered, nothing sent yet.
bool showsFirstRun(const Summary& summary, bool submissionsEmpty);
struct FirstRun {
    QString message;
    QString button;
    SidebarItem target;
};
FirstRun firstRun(int64_t readyCount);

struct Balance {
    bool reached = false;
    double fraction = 0;               // unclamped; the bar clamps it
    QString amount;
    std::optional<QString> usd;        // the balance again in dollars, outside dollars
    QString button;
    bool primary = false;
    QString note;
};
Balance balance(const Summary& summary, const DisplayCurrency& display);

struct Tile {
    QString title;
    QString value;
    QString note;
    QString symbol;
    bool emphasised = false;
    SidebarItem target;
};
std::array<Tile, 3> tiles(const Summary& summary, const ReadySummary& ready, bool scanning,
                          const DisplayCurrency& display);

// The approximate-amounts note; none in dollars.
std::optional<QString> footerNote(const DisplayCurrency& display);

// The offers count badge's text; none without offers.
std::optional<QString> offerCount(const Summary& summary);
// The first four loaded submissions, in order.
std::vector<Submission> recent(const std::vector<Submission>& submissions);

struct Offer {
    enum class Control { onHold, accepting, accept };
    QString amount;                    // payout_cents when present (0 too), else offered_cents
    std::optional<QString> deadline;   // "Respond by <date>" when respond_by reads
    Control control = Control::accept;
};
Offer offer(const Summary::Offer& offer, const DisplayCurrency& display, const std::set<std::string>& accepting);

}  // namespace DashboardPresenter

}  // namespace vt
