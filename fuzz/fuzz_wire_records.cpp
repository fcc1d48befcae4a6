// Service and update replies decoded the way the clients decode them: the
// body is parsed once, then the record's decoder runs. A bad reply may only
// end in DecodingError (or APIError for an error body), never anything else.
#include "money/DisplayCurrency.h"
#include "money/FXClient.h"
#include "money/FXResponse.h"
#include "service/APIClient.h"
#include "service/DecodingError.h"
#include "service/PayoutOverview.h"
#include "service/Prepared.h"
#include "service/Redemption.h"
#include "service/SubmissionsPage.h"
#include "service/Summary.h"
#include "service/TokenResponse.h"
#include "service/Uploader.h"
#include "service/WireReader.h"
#include "sessions/ServerEstimate.h"
#include "sessions/ValueEstimate.h"
#include "text/JsonReader.h"
#include "update/ReleaseInfo.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace {

void decodeRecord(uint8_t which, const vt::JsonValue& reply) {
    switch (which % 9) {
    case 0: (void)vt::Summary::decode(reply); break;
    case 1: (void)vt::SubmissionsPage::decode(reply); break;
    case 2: (void)vt::PayoutOverview::decode(reply); break;
    case 3: (void)vt::Redemption::decode(reply); break;
    case 4: {
        const vt::Prepared prepared = vt::Prepared::decode(reply);
        try {
            vt::Uploader::checkPresigned(prepared);
        } catch (const vt::APIError&) {
        }
        break;
    }
    case 5: (void)vt::TokenResponse::decode(reply); break;
    case 6: {
        // The estimate reply: an object of answers, each a ServerEstimate.
        const vt::JsonValue& answers = vt::WireReader(reply, "Response").object("estimates");
        for (const auto& [key, answer] : answers.asObject()) {
            std::string problem;
            if (const auto estimate = vt::ServerEstimate::decode(answer, &problem))
                (void)vt::ValueEstimate::fromServer(*estimate);
        }
        break;
    }
    default: (void)vt::ServerEstimate::decode(reply); break;
    }
}

// Accepted rates, codes and locales come from outside and go straight into
// the amounts the screens show.
void formatAmounts(const vt::DisplayCurrency& currency) {
    for (const int64_t cents : {int64_t{0}, int64_t{-150}, int64_t{123456789}, std::numeric_limits<int64_t>::max(),
                                std::numeric_limits<int64_t>::min()}) {
        (void)currency.formatWithUSD(cents);
        (void)currency.formatRange(cents, 42);
    }
    (void)currency.approximateNote();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t which = data[0];
    const std::string_view body(reinterpret_cast<const char*>(data + 1), size - 1);

    (void)vt::APIClient::error(400 + which, body);
    try {
        const vt::FXResponse fx = vt::FXResponse::decode(body);
        if (vt::FXClient::acceptable(fx)) formatAmounts(fx.display());
    } catch (const vt::DecodingError&) {
    }
    try {
        (void)vt::ReleaseInfo::decode(body);
    } catch (const vt::DecodingError&) {
    }
    const auto reply = vt::JsonReader::parseOnce(body);
    if (!reply) return 0;
    if (const auto cached = vt::DisplayCurrency::fromJson(*reply)) formatAmounts(*cached);
    try {
        decodeRecord(which, *reply);
    } catch (const vt::DecodingError&) {
    }
    return 0;
}
