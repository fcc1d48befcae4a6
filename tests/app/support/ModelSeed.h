#pragma once

#include "model/AppModel.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vt::test {

// Ready-made values that put a model into any state without a network.
namespace seed {

// A discovered session file (nothing is written to disk).
DiscoveredSession session(const std::filesystem::path& url, SessionSource source = SessionSource::claudeCode,
                          bool subagentByPath = false, int64_t byteSize = 4096);
// A read identity with two messages; subagent marks it a sub-agent by content.
SessionIdentity identity(bool subagent = false, std::string title = "Fix the checkout flow");
ValueEstimate eligibleEstimate(int64_t lowCents, int64_t highCents);
ValueEstimate ineligibleEstimate(std::optional<std::string> reason);

// A row in the given state with an identity (absent for reading and unreadable)
// and the given estimate.
SessionRow row(const std::filesystem::path& url, SessionRow::State state,
               ValueEstimate estimate = ValueEstimate::pending(), SessionSource source = SessionSource::claudeCode);
// One row of every state, under folder/projects/-home-ann-code-<state>/..., with
// known eligible estimates where the state takes one.
std::vector<SessionRow> rowsInEveryState(const std::filesystem::path& folder = "/home/ann/.claude");

Summary summary(int64_t balanceCents = 12345, int offerCount = 2);
Summary::Offer offer(const std::string& id, int64_t cents, std::string title = "Refactor the parser");
// `count` submissions, numbered from `first`, newest first.
std::vector<Submission> submissions(int count, int first = 1);
PayoutOverview payouts(int64_t redeemableCents = 2500, int historyCount = 2);
std::vector<ChatRow> chatRows(int count, const std::string& platform = "chatgpt");

// Signed in with a summary and a first page of submissions, nothing loading.
void signedInWithDashboard(AppModel& model);

}  // namespace seed

}  // namespace vt::test
