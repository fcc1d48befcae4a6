#pragma once

#include "model/AccountEpoch.h"
#include "model/AppModel.h"
#include "model/ModelTexts.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vt {

// The built-in sample account of demo mode and its simulations. Nothing here
// reaches the service or the disk; every change lasts until the process ends.
class DemoAccount {
public:
    // Pauses that make the simulations feel like a service round trip.
    static constexpr std::chrono::milliseconds errorPause{400};
    static constexpr std::chrono::milliseconds acceptPause{500};
    static constexpr std::chrono::milliseconds payoutsPause{300};
    static constexpr std::chrono::milliseconds redeemPause{1000};
    static constexpr const char* offlineSentence = ModelTexts::offline;

    explicit DemoAccount(AppModel& model);
    ~DemoAccount();
    DemoAccount(const DemoAccount&) = delete;
    DemoAccount& operator=(const DemoAccount&) = delete;

    // The demo dashboard for the model's demo scenario.
    QCoro::Task<> loadDemoDashboard();
    // Accepts an offer of the sample summary: it leaves the offers and its
    // amount joins the balance. Without a loaded summary nothing changes.
    QCoro::Task<> acceptInDemo(Summary::Offer offer);
    // The sample payouts record with a new gift-card name and/or threshold.
    void demoPayoutChange(std::optional<std::string> name, std::optional<int64_t> threshold);
    // The payouts record of the scenario, once the load's pause is over.
    void applyPayoutsScenario();
    // Waits as a redemption would, then says what would have been sent.
    QCoro::Task<> redeemInDemo();

    // The documents decoded; nothing (or an empty list) when one does not decode.
    static std::optional<Summary> decodeSummary(const std::string& json);
    static std::vector<Submission> decodeSubmissions(const std::string& json);
    static std::optional<PayoutOverview> decodePayouts(const std::string& json);

private:
    enum class Scenario { normal, loading, error, empty };
    Scenario scenario() const;
    // Sample times are written relative to this moment.
    static Instant wallNow();
    void loadNormalDashboard();

    AppModel& model_;
    AccountEpoch epoch_;
};

}  // namespace vt
