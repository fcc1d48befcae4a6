#pragma once

#include "model/AppModel.h"

#include <chrono>
#include <memory>
#include <stop_token>

namespace vt {

class HttpClient;

// Start-up, the dashboard and update loops, the exchange rate and self-update.
class BackgroundLoops {
public:
    explicit BackgroundLoops(AppModel& model);
    ~BackgroundLoops();
    BackgroundLoops(const BackgroundLoops&) = delete;
    BackgroundLoops& operator=(const BackgroundLoops&) = delete;

    void start();
    QCoro::Task<> loadCurrency();
    QCoro::Task<> checkForUpdates(bool manual);
    QCoro::Task<> installUpdate();

    static constexpr std::chrono::seconds dashboardEvery{600};
    static constexpr std::chrono::hours updateCheckEvery{24};

    static constexpr const char* rateKeptMessage =
        "Couldn't update the exchange rate. Amounts use the last rate Vellumtide got.";
    static constexpr const char* noRateMessage =
        "Couldn't get today's exchange rate, so amounts show in US dollars.";
    static constexpr const char* checkFailedMessage = "Couldn't check for updates. Try again later.";
    // Quitting to install would cut a running send off.
    static constexpr const char* busySendingMessage =
        "Vellumtide is still sending. Update once sending has finished.";

private:
    // Tells once of a release the relaunch script had to take back.
    QCoro::Task<> reportRolledBackUpdate();
    QCoro::Task<> dashboardLoop(std::stop_token stop);
    QCoro::Task<> updateLoop(std::stop_token stop);
    // Runs the manifest check on a worker; the release, none, or an exception.
    QCoro::Task<std::optional<ReleaseInfo>> fetchUpdate();
    // Rate and update downloads go through the transfer client.
    std::shared_ptr<const HttpClient> transfer();

    AppModel& model_;
    bool started_ = false;
    bool installing_ = false;
    std::stop_source stop_;  // ends both loops when the model goes away
    std::shared_ptr<const HttpClient> defaultClient_;
};

}  // namespace vt
