#include "money/FXResponse.h"

#include "service/DecodingError.h"
#include "service/WireReader.h"
#include "text/JsonReader.h"

namespace vt {

FXResponse FXResponse::decode(std::string_view json)
{
    auto value = JsonReader::parseOnce(json);
    if (!value)
        throw DecodingError("FXResponse is not valid JSON");
    WireReader reader(*value, "FXResponse");
    FXResponse response;
    response.currency = reader.text("currency");
    // Any JSON number will do for the rate; WireReader only reads whole ones.
    std::optional<double> rate = value->numberAt("rate");
    if (!rate) {
        const JsonValue* member = value->find("rate");
        throw DecodingError(!member || member->isNull() ? "FXResponse.rate is missing"
                                                        : "FXResponse.rate has the wrong type");
    }
    response.rate = *rate;
    response.locale = reader.text("locale");
    response.country = reader.optionalText("country");
    response.source = reader.optionalText("source");
    response.asOf = reader.optionalText("asOf");
    return response;
}

}  // namespace vt
