/*
 * Plays the account part of demo mode: it decodes sample JSON into the service's own types and
 * places them in the AppModel. A simulation that changes a figure edits the sample as a JsonValue,
 * writes it back to text and decodes it again, so its result goes through the same decoders as a
 * plain load. The summary, the payouts record and the set of accepted offer ids live in the model,
 * not here. The coroutines pause on the model's clock and check that the model still exists before
 * they touch it again; the dashboard and acceptance ones also check that the epoch has not moved.
 */
#include "model/DemoAccount.h"

#include "model/Background.h"
#include "model/DemoSamples.h"
#include "model/ModelTexts.h"

#include "service/DecodingError.h"
#include "service/WireReader.h"
#include "text/JsonReader.h"
#include "text/JsonWriter.h"

#include <QPointer>

#include <algorithm>

namespace vt {

namespace {

// Sets a member of a JSON object in place, or appends it.
void put(JsonValue& object, const std::string& key, JsonValue value) {
    auto& members = object.asObject();
    // Replacing in place keeps the member's position; only the first member with this key is
    // changed.
    const auto found = std::find_if(members.begin(), members.end(), [&](const auto& m) { return m.first == key; });
    if (found != members.end()) {
        found->second = std::move(value);
    } else {
        members.emplace_back(key, std::move(value));
    }
}

// A text that does not parse, or is not an object, becomes an empty object, so put() and arrayAt()
// can be used on the result without a further check.
JsonValue objectOf(const std::string& json) {
    auto value = JsonReader::parseOnce(json);
    return value && value->isObject() ? std::move(*value) : JsonValue::object({});
}

// An offer without a payout amount counts with its offered one: the sample's d2 has a null payout
// and adds 180.
int64_t amountOf(const Summary::Offer& offer) {
    return offer.payout_cents.value_or(offer.offered_cents);
}

}  // namespace

DemoAccount::DemoAccount(AppModel& model) : model_(model), epoch_(model) {}

DemoAccount::~DemoAccount() = default;

// An unrecognised state text counts as normal.
DemoAccount::Scenario DemoAccount::scenario() const {
    const QString& state = model_.demoState();
    if (state == QLatin1String("loading")) return Scenario::loading;
    if (state == QLatin1String("error")) return Scenario::error;
    if (state == QLatin1String("empty")) return Scenario::empty;
    return Scenario::normal;
}

Instant DemoAccount::wallNow() {
    // The system clock may tick finer than microseconds, and the standard library does not narrow
    // a time point implicitly, hence the cast.
    return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
}

std::optional<Summary> DemoAccount::decodeSummary(const std::string& json) {
    try {
        return Summary::decode(WireReader::parse(json, "Summary"));
    } catch (const DecodingError&) {
        return std::nullopt;
    }
}

// All or nothing: one element that does not decode empties the whole list, rather than leaving a
// list with a gap.
std::vector<Submission> DemoAccount::decodeSubmissions(const std::string& json) {
    const auto value = JsonReader::parseOnce(json);
    if (!value || !value->isArray()) return {};
    std::vector<Submission> submissions;
    try {
        for (const auto& element : value->asArray()) submissions.push_back(Submission::decode(element));
    } catch (const DecodingError&) {
        return {};
    }
    return submissions;
}

std::optional<PayoutOverview> DemoAccount::decodePayouts(const std::string& json) {
    try {
        return PayoutOverview::decode(WireReader::parse(json, "PayoutOverview"));
    } catch (const DecodingError&) {
        return std::nullopt;
    }
}

QCoro::Task<> DemoAccount::loadDemoDashboard() {
    // Cleared before the scenario is looked at, so an error from an earlier load does not outlive
    // a change of scenario.
    model_.setDashboardError(std::nullopt);
    switch (scenario()) {
        case Scenario::loading:
            model_.setSummary(std::nullopt);
            model_.setSubmissions({});
            model_.setDashboardLoading(true);
            co_return;
        case Scenario::error: {
            // Both are taken before the pause, to be compared with the state after it.
            QPointer<AppModel> alive(&model_);
            const auto epoch = epoch_.current();
            // Loading meanwhile, as a load from the service is: a page with
            // nothing loaded shows its skeleton, not "nothing yet".
            if (!model_.summary()) model_.setDashboardLoading(true);
            co_await sleepOn(model_.clock(), errorPause, model_.lifetime());
            // A sign-out during the pause already reset the dashboard.
            if (!alive || epoch != epoch_.current()) co_return;
            model_.setSummary(std::nullopt);
            model_.setSubmissions({});
            model_.setDashboardLoading(false);
            model_.setDashboardError(QString::fromLatin1(offlineSentence));
            co_return;
        }
        case Scenario::empty:
            model_.setSummary(decodeSummary(DemoSamples::emptySummaryJSON()));
            model_.setSubmissions({});
            model_.setDashboardLoading(false);
            co_return;
        case Scenario::normal:
            loadNormalDashboard();
            co_return;
    }
}

void DemoAccount::loadNormalDashboard() {
    const Instant now = wallNow();
    const auto& summary = model_.summary();
    // An accepted offer lives on in the summary until the sample is read again.
    const bool keep = !model_.demoAccepted().empty() && summary && summary->paid_cents != 0;
    // A non-zero paid figure tells the normal sample (5200) from the empty account (0), so a
    // switch from empty to normal reads the sample again. The accepted ids are cleared with it;
    // otherwise the fresh summary would list offers that the set still holds as accepted.
    if (!keep) {
        model_.demoAccepted().clear();
        model_.setSummary(decodeSummary(DemoSamples::summaryJSON(now)));
    }
    // Written anew even when the summary is kept, so the submission times stay relative to now.
    model_.setSubmissions(decodeSubmissions(DemoSamples::submissionsJSON(now)));
    model_.setDashboardLoading(false);
}

// The offer is taken by value because the coroutine still needs it after the pause, when a
// caller's object may be gone.
QCoro::Task<> DemoAccount::acceptInDemo(Summary::Offer offer) {
    QPointer<AppModel> alive(&model_);
    const auto epoch = epoch_.current();
    co_await sleepOn(model_.clock(), acceptPause, model_.lifetime());
    if (!alive || epoch != epoch_.current()) co_return;
    // Read after the pause, so an acceptance that finished in the meantime is already in the
    // balance.
    const auto& current = model_.summary();
    if (!current) co_return;

    // The id must be in the set before the offers are filtered below, or this offer would stay
    // listed.
    model_.demoAccepted().insert(offer.trajectory_id);
    JsonValue sample = objectOf(DemoSamples::summaryJSON(wallNow()));
    // Builds on the current balance, not the sample's, so that acceptances add up: d1 takes 1840
    // to 2160, then d2 takes it to 2340.
    put(sample, "balance_cents", JsonValue::integer(current->balance_cents + amountOf(offer)));

    // The list starts from the full sample each time and drops every accepted id, so d1 does not
    // come back when d2 is accepted. A list holding anything but objects gives no offers.
    JsonElements offers;
    if (const JsonValue* listed = sample.arrayAt("offers")) {
        const bool allObjects = std::all_of(listed->asArray().begin(), listed->asArray().end(),
                                            [](const JsonValue& item) { return item.isObject(); });
        if (allObjects) {
            for (const auto& item : listed->asArray()) {
                const std::string* id = item.stringAt("trajectory_id");
                if (!model_.demoAccepted().contains(id ? *id : std::string())) offers.push_back(item);
            }
        }
    }
    put(sample, "offers", JsonValue::array(std::move(offers)));
    model_.setSummary(decodeSummary(JsonWriter::write(sample)));
}

// An absent argument keeps the current value, so name and threshold can be changed separately.
// Nothing happens until a payouts record is loaded.
void DemoAccount::demoPayoutChange(std::optional<std::string> name, std::optional<int64_t> threshold) {
    const auto& current = model_.payouts();
    if (!current) return;
    const auto parsed = JsonReader::parseOnce(DemoSamples::payoutsJSON(wallNow()));
    if (!parsed || !parsed->isObject()) return;
    JsonValue sample = *parsed;

    const std::optional<std::string> recipient = name ? name : current->recipient_name;
    const int64_t limit = threshold.value_or(current->threshold_cents);
    put(sample, "recipient_name", recipient ? JsonValue::string(*recipient) : JsonValue::null());
    put(sample, "threshold_cents", JsonValue::integer(limit));
    // Needs a name as well as enough money: with 1840 redeemable and a limit of 2500 it stays
    // false whatever the name.
    put(sample, "can_redeem", JsonValue::boolean(recipient.has_value() && current->redeemable_cents >= limit));
    model_.setPayouts(decodePayouts(JsonWriter::write(sample)));
}

// Does not wait itself. Each scenario sets both the record and the error, except that normal
// leaves a loaded record alone.
void DemoAccount::applyPayoutsScenario() {
    switch (scenario()) {
        case Scenario::loading:
            model_.setPayouts(std::nullopt);
            model_.setPayoutsError(std::nullopt);
            return;
        case Scenario::error:
            model_.setPayouts(std::nullopt);
            model_.setPayoutsError(QString::fromLatin1(offlineSentence));
            return;
        case Scenario::empty:
            model_.setPayoutsError(std::nullopt);
            model_.setPayouts(decodePayouts(DemoSamples::emptyPayoutsJSON()));
            return;
        case Scenario::normal:
            model_.setPayoutsError(std::nullopt);
            // Keeps the name or threshold the user changed in this session.
            if (!model_.payouts()) model_.setPayouts(decodePayouts(DemoSamples::payoutsJSON(wallNow())));
            return;
    }
}

// Only shows a message; the payouts record keeps its amount. That amount is read after the pause,
// and a missing record counts as zero.
QCoro::Task<> DemoAccount::redeemInDemo() {
    QPointer<AppModel> alive(&model_);
    co_await sleepOn(model_.clock(), redeemPause, model_.lifetime());
    if (!alive) co_return;
    const auto& overview = model_.payouts();
    const int64_t cents = overview ? overview->redeemable_cents : 0;
    model_.show(QStringLiteral("Demo: ") + QString::fromStdString(model_.display().format(cents)) +
                    QStringLiteral(" would be sent as a gift card to your email."),
                QString::fromLatin1(ModelTexts::giftCardSymbol));
}

}  // namespace vt
