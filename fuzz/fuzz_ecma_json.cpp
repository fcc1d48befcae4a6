// JSON.parse / JSON.stringify: both parsers must agree, the streamed array reader
// must hand over the same elements, and stringify must round-trip.
#include "text/EcmaJson.h"
#include "text/EcmaString.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::optional<vt::EcmaValue> fromUtf8 = vt::EcmaJson::parseUtf8(bytes);
    const std::optional<vt::EcmaValue> fromText = vt::EcmaJson::parse(vt::EcmaString::fromUtf8(bytes));
    if (fromUtf8.has_value() != fromText.has_value()) abort();
    // Raw UTF-16 code units, so lone surrogates reach the parser too.
    std::u16string units(size / 2, u'\0');
    for (size_t i = 0; i < units.size(); ++i) units[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    if (const std::optional<vt::EcmaValue> wide = vt::EcmaJson::parse(units)) {
        const std::string text = vt::EcmaJson::stringify(*wide);
        const std::optional<vt::EcmaValue> again = vt::EcmaJson::parseUtf8(text);
        if (!again || vt::EcmaJson::stringify(*again) != text) abort();
    }

    std::vector<vt::EcmaValue> elements;
    const bool whole = vt::EcmaJson::forEachElementUtf8(bytes, [&](vt::EcmaValue&& element) {
        elements.push_back(std::move(element));
        return true;
    });
    if (fromUtf8) {
        const std::string text = vt::EcmaJson::stringify(*fromUtf8);
        const std::optional<vt::EcmaValue> again = vt::EcmaJson::parseUtf8(text);
        if (!again || vt::EcmaJson::stringify(*again) != text) abort();
        if (fromUtf8->kind() == vt::EcmaValue::Kind::Array) {
            if (!whole) abort();
            if (vt::EcmaJson::stringify(vt::EcmaValue::array(std::move(elements))) != text) abort();
        } else if (whole) {
            abort();
        }
    } else if (whole) {
        abort();
    }

    // Why a parse gave nothing is told alike whole and element by element (the
    // chat reader trusts the streamed word and skips the whole tree), and a
    // parse that gave nothing always says why.
    const auto readerOf = [bytes] {
        return vt::EcmaJson::Reader([bytes, at = size_t{0}](char* buffer, size_t wanted) mutable {
            const size_t n = std::min(wanted, bytes.size() - at);
            std::memcpy(buffer, bytes.data() + at, n);
            at += n;
            return n;
        });
    };
    vt::MemoryBudget unlimited;
    vt::EcmaJson::Watch wholeWatch;
    const bool read = vt::EcmaJson::parseUtf8(readerOf(), unlimited, &wholeWatch).has_value();
    if (read != fromUtf8.has_value() || (!read && wholeWatch.tooDeep == wholeWatch.invalid)) abort();
    const size_t first = bytes.find_first_not_of(" \t\n\r");
    if (first != std::string_view::npos && bytes[first] == '[') {
        vt::EcmaJson::Watch streamWatch;
        const bool streamed = vt::EcmaJson::forEachElementUtf8(
            readerOf(), [](vt::EcmaValue&&) { return true; }, unlimited, &streamWatch);
        if (streamed != read || streamWatch.tooDeep != wholeWatch.tooDeep || streamWatch.invalid != wholeWatch.invalid) {
            abort();
        }
    }
    return 0;
}
