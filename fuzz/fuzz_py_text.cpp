// The Python-compatible text rules and the date readers on arbitrary bytes.
#include "text/CivilDate.h"
#include "text/Py.h"
#include "text/Stamp.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Runs the same bytes through each rule in turn: calls with dropped results can fail only by
// faulting, while the others trap on a broken rule. Text that a date reader refuses passes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)vt::Py::length(text);
    (void)vt::Py::lower(text);
    const std::string stripped = vt::Py::strip(text);
    // The owning and the view form of strip must agree byte for byte.
    if (stripped != vt::Py::stripView(text)) __builtin_trap();
    for (int64_t limit : {int64_t{-1}, int64_t{0}, int64_t{1}, int64_t{5}, int64_t{200}}) {
        (void)vt::Py::normalized(text, limit);
    }
    std::string buffer;
    // The limit scales with the input: 10 bytes give 3, and fewer than three give 0.
    vt::Py::dumpString(text, buffer, size / 3);
    buffer.clear();
    vt::Py::dumpString(text, buffer, SIZE_MAX);
    (void)vt::Py::key(text);

    if (std::optional<vt::Stamp> stamp = vt::Stamp::parse(text)) {
        if (stamp->micros < 0 || stamp->micros > 999999) __builtin_trap();
    }
    if (std::optional<vt::CivilDate> date = vt::CivilDate::fromIso(text)) {
        if (date->year < 1 || date->year > 9999) __builtin_trap();
        // Day number and back must land on the same date, leap days included.
        if (vt::CivilDate::fromDayNumber(date->dayNumber()) != *date) __builtin_trap();
    }
    return 0;
}
