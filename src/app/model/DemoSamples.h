#pragma once

#include "text/Instant.h"

#include <string>
#include <string_view>

namespace vt {

// The built-in sample account of demo mode: five JSON documents in the
// service's wire forms. Times are written relative to `now` when a document is
// made, so that the sample always looks current ("2 days ago", "due in 6
// days"). The figures and ids that the demo simulations depend on are fixed.
namespace DemoSamples {

// The account summary: balance, paid, threshold, in review, two offers.
std::string summaryJSON(Instant now);
// A new account: nothing earned, no offers.
std::string emptySummaryJSON();
// A list of submissions with every status the earnings screens know.
std::string submissionsJSON(Instant now);
// The payouts record, with payouts of every kind in its history.
std::string payoutsJSON(Instant now);
// A new account's payouts record: no name, nothing redeemable, no history.
std::string emptyPayoutsJSON();

// Replaces each "{{ago:…}}", "{{in:…}}" and "{{date:…}}" in a template with a
// time relative to `now`: "{{ago:2d3h15m}}" is the internet date-time (UTC,
// whole seconds) that long before now, "{{in:6d}}" that long after, and
// "{{date:165d}}" the calendar day that many days after now. A mark that does
// not read is left as it stands.
std::string stamped(std::string_view text, Instant now);

}  // namespace DemoSamples

}  // namespace vt
