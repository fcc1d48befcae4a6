#pragma once

#include "model/SessionRow.h"
#include "sessions/SessionTone.h"

#include "money/DisplayCurrency.h"

#include <QString>

#include <optional>

#include <string>
#include <vector>

namespace vt {

// What the Status, Eligibility and Estimated earnings cells show for one row.
// Pure functions of the row (and the display currency for amounts).
class SessionCells {
public:
    // Whether the service is asked to price the rows. The demo never sends
    // the user's own sessions to be priced, so its rows, once read, say so
    // rather than wait for an estimate that never comes.
    enum class Pricing { asked, notAsked };

    struct Status {
        enum class Kind { text, label, bar };
        Kind kind = Kind::text;
        QString text;
        QString symbol;
        SessionTone tone = SessionTone::mutedText;
        QString help;
        double progress = 0;  // bar only; the bar clamps when it draws
    };

    struct Badge {
        bool checking = false;  // a spinner and the text, no badge
        QString text;
        QString symbol;
        SessionTone foreground = SessionTone::mutedText;
        // None: outlined in the text colour. The quiet badges are, since a
        // Brand::muted fill is the colour of every other row.
        std::optional<SessionTone> background;
        QString help;
        // A filled badge that also draws the 1-px edge in its text colour:
        // "Needs review", whose fill is the selected row's colour.
        bool edged = false;
    };

    struct Estimate {
        enum class Style { amount, small, plain };  // 13 px semibold digits, 12 px, inherited
        QString text;
        SessionTone tone = SessionTone::mutedText;
        Style style = Style::plain;
        QString help;
    };

    static Status status(const SessionRow::State& state);
    static Badge eligibility(const SessionRow& row, Pricing pricing = Pricing::asked);
    static Estimate estimate(const SessionRow& row, const DisplayCurrency& display, Pricing pricing = Pricing::asked);
    // A row that has been read and waits for an estimate that is never asked for.
    static bool unpriced(const SessionRow& row, Pricing pricing);

    // The lead text followed by the codes as stored, joined with ", ".
    static QString flaggedHelp(const std::vector<std::string>& codes);
    // The codes of a flagged state; empty for any other state.
    static const std::vector<std::string>& flagCodes(const SessionRow::State& state);
};

}  // namespace vt
