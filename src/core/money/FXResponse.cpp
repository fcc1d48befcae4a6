/*
 * Decodes the exchange-rate reply, with currency, rate and locale as required members and the rest
 * as optional. Whether the values are usable is decided later, by FXClient::acceptable.
 */
#include "money/FXResponse.h"

#include "service/WireReader.h"

namespace vt {

FXResponse FXResponse::decode(std::string_view json)
{
    const JsonValue value = WireReader::parse(json, "FXResponse");
    const WireReader reader(value, "FXResponse");
    FXResponse response;
    response.currency = reader.text("currency");
    response.rate = reader.number("rate");
    response.locale = reader.text("locale");
    response.country = reader.optionalText("country");
    response.source = reader.optionalText("source");
    response.asOf = reader.optionalText("asOf");
    return response;
}

}  // namespace vt
