// Date.parse and toISOString: any text either fails or gives a time in range
// whose ISO form parses back to the same time.
#include "text/EcmaDate.h"
#include "text/EcmaString.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (size >= sizeof(double)) {
        double raw;
        std::memcpy(&raw, data, sizeof raw);
        (void)vt::EcmaDate::toIsoString(raw);
        (void)vt::EcmaDate::timeClip(raw);
    }
    const std::optional<double> time = vt::EcmaDate::parse(vt::EcmaString::fromUtf8(bytes));
    if (!time) return 0;
    if (!std::isfinite(*time) || std::fabs(*time) > vt::EcmaDate::kMaxTime) abort();
    const std::optional<std::string> iso = vt::EcmaDate::toIsoString(*time);
    if (!iso) abort();
    const std::optional<double> back = vt::EcmaDate::parse(vt::EcmaString::fromUtf8(*iso));
    if (!back || *back != *time) abort();
    return 0;
}
