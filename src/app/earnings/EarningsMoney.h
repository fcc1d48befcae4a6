#pragma once

#include "money/DisplayCurrency.h"

#include <QString>

#include <cstdint>

namespace vt {

// Amounts as the earnings pages show them.
namespace EarningsMoney {

// `cents` in the display currency.
QString amount(const DisplayCurrency& display, int64_t cents);
// What is still missing to reach the threshold; a service that sends absurd
// figures gets the largest amount instead of an overflow.
int64_t shortfall(int64_t threshold, int64_t have);

}  // namespace EarningsMoney

}  // namespace vt
