// JSON parsing in both forms (copied and in place) must agree, a view of the
// parse must read as the decoded value, and a parsed value must dump (cut or
// whole) without fault.
#include "text/JsonReader.h"
#include "text/JsonValue.h"
#include "text/JsonWriter.h"
#include "text/Py.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static vt::JsonReader reader;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::optional<vt::JsonValue> copied = reader.parse(text);

    std::vector<char> padded(size + vt::JsonReader::kPadding, '\0');
    if (size) std::memcpy(padded.data(), data, size);
    std::optional<vt::JsonValue> inPlace = reader.parsePadded(std::string_view(padded.data(), size));
    if (copied.has_value() != inPlace.has_value()) __builtin_trap();
    if (!copied) return 0;

    std::string whole;
    vt::Py::dump(&*copied, whole, SIZE_MAX);
    std::string again;
    vt::Py::dump(&*inPlace, again, SIZE_MAX);
    if (whole != again) __builtin_trap();

    const vt::JsonReader::Viewed viewed =
        reader.viewPaddedWithin(std::string_view(padded.data(), size), vt::JsonReader::kUnbounded);
    if (!viewed.value || viewed.value.kind() != copied->kind()) __builtin_trap();
    std::string seen;
    vt::Py::dump(viewed.value, seen, SIZE_MAX);
    if (seen != whole) __builtin_trap();
    // Every name of an object (and of its object members) finds what the
    // decoded value holds under it.
    auto sameMembers = [](const vt::JsonView& view, const vt::JsonValue& value) {
        if (!value.isObject()) return;
        for (const auto& [key, member] : value.asObject()) {
            std::string fromView;
            std::string fromValue;
            vt::Py::dump(view.find(key), fromView, SIZE_MAX);
            vt::Py::dump(&member, fromValue, SIZE_MAX);
            if (fromView != fromValue) __builtin_trap();
        }
        if (view.find(std::string_view("\x01" "absent")) && !value.find("\x01" "absent")) __builtin_trap();
    };
    sameMembers(viewed.value, *copied);
    if (copied->isObject()) {
        for (const auto& [key, member] : copied->asObject()) sameMembers(viewed.value.find(key), member);
        sameMembers(viewed.value, *copied);  // again, after the look-ups inside
    }
    for (size_t limit : {size_t{0}, size_t{1}, size_t{7}, size / 2}) {
        std::string cut;
        vt::Py::dump(&*copied, cut, limit);
        if (whole.compare(0, cut.size(), cut) != 0) __builtin_trap();
        if (cut.size() < whole.size() && cut.size() < limit) __builtin_trap();
    }
    return 0;
}
