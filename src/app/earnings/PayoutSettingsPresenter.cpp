/*
 * Pure functions that decide what the payout details card shows and allows, from the typed name,
 * the saved one and whether a save is running. The save check trims first and counts afterwards,
 * so blanks alone never make a name long enough. Nothing is kept between calls, so the card can
 * ask again at each refresh.
 */
#include "earnings/PayoutSettingsPresenter.h"

#include "earnings/PayoutsStrings.h"

#include "money/MoneyText.h"

#include <QTextBoundaryFinder>

namespace vt::PayoutSettingsPresenter {

namespace T = PayoutsStrings;

namespace {

bool isBlank(QChar c) {
    // Separator_Space also covers the no-break space, while a line feed is a control character and
    // so stays.
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

}  // namespace

QString trimmedName(const QString& name) {
    qsizetype start = 0;
    qsizetype end = name.size();
    while (start < end && isBlank(name.at(start))) ++start;
    while (end > start && isBlank(name.at(end - 1))) --end;
    return name.mid(start, end - start);
}

int characterCount(const QString& text) {
    // The finder starts at 0 and returns -1 past the end, so empty text counts 0, and an "e" with
    // a combining accent counts 1.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() >= 0) ++count;
    return count;
}

bool canSave(const QString& name, bool saving) {
    return !saving && characterCount(trimmedName(name)) >= 2;
}

bool editorShown(bool editing, const std::optional<std::string>& recipientName) {
    // Without a saved name the editor stays open even when editing is false, since there is
    // nothing to display instead.
    return editing || !recipientName;
}

bool cancelShown(const std::optional<std::string>& recipientName) {
    return recipientName.has_value();
}

QString chipTitle(int64_t cents) {
    return QString::fromStdString(MoneyText::dollars(cents));
}

QString thresholdNote(const PayoutOverview& overview, const DisplayCurrency& display) {
    if (display.isUSD()) return T::thresholdNote;
    return T::thresholdAboutLead + QString::fromStdString(display.format(overview.threshold_cents)) +
           T::thresholdAboutTail;
}

}  // namespace vt::PayoutSettingsPresenter
