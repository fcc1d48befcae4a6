#pragma once

#include "app/support/SteppedClock.h"
#include "model/AppModel.h"
#include "support/FakeService.h"
#include "support/TempDir.h"

#include <QCoroCore>
#include <QCoroTask>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

namespace vt::test {

// An AppModel on a temporary home, settings file and data folder, with a
// stepped clock and, when asked, the fake service behind its HTTP client. The
// environment is the one given here, never the process's.
class ModelHarness {
public:
    struct Options {
        bool service = false;                // start the fake service and point the model at it
        bool signedIn = false;               // store the fake's token before the model starts
        bool demo = false;                   // VT_DEMO=1
        std::optional<std::string> demoState;  // VT_DEMO_STATE
        std::map<std::string, std::string> environment;  // more variables
        std::optional<std::string> settingsJson;          // the settings file's text at start
        std::string deviceName = "Test Computer";
        std::optional<std::chrono::milliseconds> httpTimeout;  // replaces the client's time-outs
        // Replace the chat reader and the export guides.
        std::function<ChatRead(const std::vector<std::filesystem::path>&, std::stop_token)> readChats;
        std::function<std::vector<ExportGuide>()> chatGuides;
    };

    ModelHarness();
    explicit ModelHarness(Options options);
    ~ModelHarness();
    ModelHarness(const ModelHarness&) = delete;
    ModelHarness& operator=(const ModelHarness&) = delete;

    AppModel& model() { return *model_; }
    AppModel* operator->() { return model_.get(); }
    SteppedClock& clock() { return *clock_; }
    // The fake service; fails the test when the options did not ask for one.
    FakeService& service();
    bool hasService() const { return service_ != nullptr; }
    // How many requests the fake service has had for this path.
    std::size_t requestsTo(const std::string& path);

    const TempDir& dir() const { return dir_; }
    std::filesystem::path home() const { return dir_ / "home"; }
    std::filesystem::path settingsFile() const { return dir_ / "config/Vellumtide/settings.json"; }
    std::filesystem::path dataFolder() const { return dir_ / "data/Vellumtide"; }
    std::filesystem::path tokenFile() const { return dataFolder() / "token"; }

    // The setup this harness gives its model (for a second model on the same folders).
    AppModelSetup setup() const;
    // Ends the model as the application does at quit (settings flushed) and
    // makes a new one on the same folders, settings and token.
    void restart();

    void writeToken(const std::string& token = FakeService::kDefaultToken) const;
    std::optional<std::string> storedToken() const;
    // The settings file as written so far (waits for the writer).
    std::string settingsText();

    // Runs the event loop until `done` holds; false when it never did (after a
    // generous safety limit, so a broken test fails instead of hanging).
    static bool waitUntil(const std::function<bool()>& done);
    // Waits for the background pools and delivers what they posted back.
    static void settle();
    // Runs the task to its end on a nested event loop.
    static void run(QCoro::Task<> task);
    template <class T>
    static T run(QCoro::Task<T> task);

    // Waits until `count` clock sleeps are blocked, then moves time on.
    bool advanceWhenWaiting(std::chrono::nanoseconds by, int count = 1);

private:
    void makeModel();
    void tearDownModel();

    Options options_;
    TempDir dir_;
    std::shared_ptr<SteppedClock> clock_;
    std::unique_ptr<FakeService> service_;
    std::unique_ptr<AppModel> model_;
};

template <class T>
T ModelHarness::run(QCoro::Task<T> task) {
    return QCoro::waitFor(std::move(task));
}

}  // namespace vt::test
