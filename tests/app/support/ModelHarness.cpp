/*
 * Builds an AppModel on temporary folders, runs the event loop while a test waits, and takes the
 * model down together with its background work. The settings file, token and fake service are put
 * in place first, because the model is given them when it is made. Background work runs on thread
 * pools and its results come back through the Qt event loop, so waiting means draining the pools
 * and then running events, in that order.
 */
#include "app/support/ModelHarness.h"

#include "model/Background.h"
#include "model/TokenFileQueue.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace vt::test {

namespace {

// A safety net only: a wait that should end in moments but never does fails the test.
constexpr qint64 safetyLimitMs = 30000;

void processEventsOnce() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// The sleepers pool is left out because its work can be blocked on the stepped clock; waiting for
// it here could last until the time limit.
void drainPools(int msecs) {
    tokenFileQueue().waitForDone(msecs);
    background::workers().waitForDone(msecs);
}

}  // namespace

ModelHarness::ModelHarness() : ModelHarness(Options{}) {}

ModelHarness::ModelHarness(Options options) : options_(std::move(options)), clock_(std::make_shared<SteppedClock>()) {
    std::filesystem::create_directories(home());
    if (options_.service) service_ = std::make_unique<FakeService>();
    if (options_.settingsJson) dir_.write("config/Vellumtide/settings.json", *options_.settingsJson);
    if (options_.signedIn) writeToken();
    makeModel();
}

ModelHarness::~ModelHarness() {
    tearDownModel();
}

FakeService& ModelHarness::service() {
    if (!service_) {
        ADD_FAILURE() << "the harness was made without the fake service";
        throw std::logic_error("no fake service");
    }
    return *service_;
}

std::size_t ModelHarness::requestsTo(const std::string& path) {
    std::size_t count = 0;
    for (const RecordedRequest& request : service().requests()) count += request.path == path;
    return count;
}

AppModelSetup ModelHarness::setup() const {
    AppModelSetup setup;
    setup.environment = options_.environment;
    // Set after the copy, so the temporary home wins over a HOME given in the options.
    setup.environment["HOME"] = home().string();
    if (options_.demo) setup.environment["VT_DEMO"] = "1";
    if (options_.demoState) setup.environment["VT_DEMO_STATE"] = *options_.demoState;
    setup.home = home();
    setup.settingsFile = settingsFile();
    setup.dataFolder = dataFolder();
    setup.updateFailureReport = dataFolder() / "update-failed";
    setup.deviceName = options_.deviceName;
    setup.clock = clock_;
    if (service_) {
        setup.serviceOrigin = service_->origin();
        setup.http = service_->client(options_.httpTimeout);
        setup.transfer = setup.http;
    } else {
        // Nothing listens here: a call that escapes a test fails at once instead of leaving loopback.
        setup.serviceOrigin = "https://127.0.0.1:9";
    }
    setup.openURL = [](const std::string&) {};
    setup.readChats = options_.readChats;
    setup.chatGuides = options_.chatGuides;
    return setup;
}

void ModelHarness::makeModel() {
    model_ = std::make_unique<AppModel>(setup());
}

void ModelHarness::tearDownModel() {
    if (!model_) return;
    // Let finished background work deliver its results while the model still exists.
    drainPools(safetyLimitMs);
    for (int round = 0; round < 3; ++round) processEventsOnce();
    model_->flushSettings();
    model_.reset();
    // Sleeps blocked on the clock must be let go before the sleepers pool is waited for, or that
    // wait would run to its limit. The model is already gone, so a sleep that wakes has no model
    // left to act on.
    clock_->release();
    drainPools(safetyLimitMs);
    background::sleepers().waitForDone(safetyLimitMs);
    for (int round = 0; round < 3; ++round) processEventsOnce();
}

void ModelHarness::restart() {
    tearDownModel();
    // The old clock was released in the teardown, so the new model gets a fresh one. References
    // taken from model() before the restart are no longer valid.
    clock_ = std::make_shared<SteppedClock>();
    makeModel();
}

void ModelHarness::writeToken(const std::string& token) const {
    std::filesystem::create_directories(dataFolder());
    dir_.write("data/Vellumtide/token", token);
}

std::optional<std::string> ModelHarness::storedToken() const {
    tokenFileQueue().waitForDone(safetyLimitMs);
    if (!std::filesystem::exists(tokenFile())) return std::nullopt;
    return TempDir::read(tokenFile());
}

std::string ModelHarness::settingsText() {
    model_->flushSettings();
    return TempDir::read(settingsFile());
}

bool ModelHarness::waitUntil(const std::function<bool()>& done) {
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the time limit and up to twice per turn, so it must have no
    // side effects.
    while (!done()) {
        if (timer.elapsed() > safetyLimitMs) return false;
        processEventsOnce();
        if (!done()) QThread::msleep(1);
    }
    return true;
}

// Pool work that these events start is not waited for; use waitUntil() for a result that needs
// another trip.
void ModelHarness::settle() {
    drainPools(safetyLimitMs);
    for (int round = 0; round < 3; ++round) processEventsOnce();
}

void ModelHarness::run(QCoro::Task<> task) {
    QCoro::waitFor(std::move(task));
}

bool ModelHarness::advanceWhenWaiting(std::chrono::nanoseconds by, int count) {
    // On a time-out the clock is left where it was.
    if (!waitUntil([&] { return clock_->waiting() >= count; })) return false;
    clock_->advance(by);
    return true;
}

}  // namespace vt::test
