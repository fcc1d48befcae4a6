#pragma once

#include "model/ReadySummary.h"
#include "model/SessionRow.h"

#include "money/DisplayCurrency.h"
#include "service/Summary.h"
#include "text/Instant.h"

#include <QString>

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vt {

// What the tray panel and the tray icon show, computed from model values
// without widgets.
namespace MenuBarPresenter {

// The panel's main section, tested in this order.
enum class MainSection { signedOut, summary, error, loading };
MainSection mainSection(bool signedIn, bool hasSummary, bool hasError);

// "Version <new> · you have <running>".
QString updateLine(const std::string& version, const std::string& running);

// The tiles' caption: "<n> session" for exactly one, else "<n> sessions".
QString inReviewCaption(int64_t count);

struct SessionsLine {
    enum class Kind { reading, ready, nothing };
    Kind kind = Kind::nothing;
    QString text;                  // the one line (or the count line when ready)
    std::optional<QString> worth;  // "about <range>", ready with a high end above 0 only
    bool review = false;           // the "Review" button shows
};
SessionsLine sessionsLine(bool scanning, bool rowsEmpty, const ReadySummary& ready, const DisplayCurrency& display);

struct OfferLine {
    std::string id;
    QString title;
    QString amount;  // payout_cents when present, else offered_cents
    bool onHold = false;
    bool accepting = false;  // "Accepting…" and disabled
    QString buttonText;
};
// The first two offers, in the service's order.
std::vector<OfferLine> offerLines(const Summary& summary, const std::set<std::string>& accepting,
                                  const DisplayCurrency& display);
// "See all <n> offers" from three offers on.
std::optional<QString> seeAllText(const Summary& summary);

// "Checked <relative time>" once a scan has finished.
std::optional<QString> checkedText(const std::optional<Instant>& lastScan, Instant now);

// The session files "Review" selects: the visible rows that are sendable and
// eligible, exactly those the ready count counts.
std::set<std::filesystem::path> reviewSelection(const std::vector<SessionRow>& visibleRows);

// The balance beside the tray icon: only while the setting is on and a
// summary is loaded. A tray icon shows no text, so it goes into the tooltip
// and the menu's first line.
std::optional<QString> trayBalance(bool showBalance, const std::optional<Summary>& summary,
                                   const DisplayCurrency& display);
QString trayToolTip(const std::optional<QString>& balance);

}  // namespace MenuBarPresenter

}  // namespace vt
