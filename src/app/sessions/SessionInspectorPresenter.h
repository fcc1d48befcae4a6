#pragma once

#include "model/SessionRow.h"
#include "sessions/SessionCells.h"

#include "money/DisplayCurrency.h"

#include <QLocale>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace vt {

// What the inspector pane shows for one row (no widgets).
class SessionInspectorPresenter {
public:
    struct Card {
        enum class Kind { amount, working, notPriced, review, alreadySent, notEligible };
        Kind kind = Kind::working;
        QString amount;                         // amount
        std::optional<QString> approximate;     // amount, when not in US dollars
        std::optional<QString> flaggedLine;     // review, when the state is flagged
        QString reason;                         // notEligible
    };

    struct List {
        QString title;
        QStringList items;
    };

    struct Content {
        QString title;
        QString sourceBadge;
        bool subagent = false;
        SessionCells::Badge eligibility;
        Card card;
        std::optional<List> basedOn;
        std::optional<List> earnMore;
        bool resendNote = false;
        QString messages;
        QString size;
        QString active;
        QString file;
        bool sendPresent = false;
        bool sendEnabled = false;
    };

    static Content present(const SessionRow& row, const DisplayCurrency& display, bool uploading, const QString& home,
                           const QLocale& locale = QLocale(),
                           SessionCells::Pricing pricing = SessionCells::Pricing::asked);
    static Card card(const SessionRow& row, const DisplayCurrency& display,
                     SessionCells::Pricing pricing = SessionCells::Pricing::asked);
    // Decimal file sizes: whole kilobytes, then one and two decimals.
    static QString sizeText(int64_t bytes, const QLocale& locale = QLocale());
};

}  // namespace vt
