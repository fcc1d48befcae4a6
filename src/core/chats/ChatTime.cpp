/*
 * Reads times out of parsed JSON values and words them as ISO texts, giving none for a missing or
 * unusable value. The strict readers take one kind of value each, while readTime first peels off
 * wrapper objects and then picks a path by the kind of what is left. Numbers and numeric texts
 * share isoFromNumber, and other texts go through EcmaDate::parse.
 */
#include "chats/ChatTime.h"

#include "text/EcmaDate.h"
#include "text/EcmaNumber.h"
#include "text/EcmaString.h"

#include <cmath>

namespace vt {

namespace {

bool isNumericText(std::u16string_view text) {
    size_t i = 0;
    if (i < text.size() && text[i] == u'-') ++i;
    size_t digitsStart = i;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') ++i;
    if (i == digitsStart) return false;
    if (i < text.size() && text[i] == u'.') {
        ++i;
        size_t fractionStart = i;
        while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') ++i;
        if (i == fractionStart) return false;
    }
    return i == text.size();
}

// Both units meet at one instant: 1700000000 is below 1e11 and becomes 1700000000000 ms, while
// 1700000000000 is taken as it stands. Zero, negatives and NaN give none.
std::optional<std::string> isoFromNumber(double number) {
    if (!std::isfinite(number) || !(number > 0)) return std::nullopt;
    double ms = number >= 100000000000.0 ? number : number * 1000;
    return EcmaDate::toIsoString(ms);
}

}  // namespace

std::optional<std::string> ChatTime::isoFromSeconds(const EcmaValue* value) {
    if (!value || !value->isNumber()) return std::nullopt;
    double seconds = value->asNumber();
    if (!std::isfinite(seconds) || !(seconds > 0)) return std::nullopt;
    auto iso = EcmaDate::toIsoString(seconds * 1000);
    if (!iso) throw RangeError();
    return iso;
}

std::optional<std::string> ChatTime::isoFromText(const EcmaValue* value) {
    if (!value || !value->isString() || value->asString().empty()) return std::nullopt;
    auto time = EcmaDate::parse(value->asString());
    if (!time) return std::nullopt;
    return EcmaDate::toIsoString(*time);
}

std::optional<std::string> ChatTime::readTime(const EcmaValue* value) {
    // Wrapper objects nest at most as deep as the JSON parser allows.
    while (value && value->isObject()) {
        // When both keys are present $date wins. {"$date": {"$numberLong": "1700000000000"}} takes
        // two passes to reach the text.
        if (const EcmaValue* date = value->find(u"$date")) {
            value = date;
        } else if (const EcmaValue* number = value->find(u"$numberLong")) {
            value = number;
        } else {
            return std::nullopt;
        }
    }
    if (!value || value->isNull()) return std::nullopt;
    if (value->isNumber()) return isoFromNumber(value->asNumber());
    if (!value->isString()) return std::nullopt;
    std::u16string_view trimmed = EcmaString::trim(value->asString());
    if (trimmed.empty()) return std::nullopt;
    if (isNumericText(trimmed)) {
        // Narrowing loses nothing, as isNumericText lets through only digits, a minus and a point.
        std::string ascii(trimmed.begin(), trimmed.end());
        return isoFromNumber(EcmaNumber::fromJsonLiteral(ascii));
    }
    auto time = EcmaDate::parse(value->asString());
    if (!time) return std::nullopt;
    return EcmaDate::toIsoString(*time);
}

std::optional<double> ChatTime::milliseconds(const std::string& iso) {
    return EcmaDate::parse(std::u16string(iso.begin(), iso.end()));
}

}  // namespace vt
