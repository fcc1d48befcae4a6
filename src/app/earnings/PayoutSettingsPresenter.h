#pragma once

#include "money/DisplayCurrency.h"
#include "service/PayoutOverview.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string>

namespace vt {

// The payout details card's rules: name editing and threshold chips.
namespace PayoutSettingsPresenter {

// Leading and trailing spaces and tabs removed; line breaks are kept.
QString trimmedName(const QString& name);
// User-perceived characters, not code units.
int characterCount(const QString& text);
bool canSave(const QString& name, bool saving);
bool editorShown(bool editing, const std::optional<std::string>& recipientName);
bool cancelShown(const std::optional<std::string>& recipientName);
// Whole dollars without decimals, else two, in the user's locale.
QString chipTitle(int64_t cents);
QString thresholdNote(const PayoutOverview& overview, const DisplayCurrency& display);

}  // namespace PayoutSettingsPresenter

}  // namespace vt
