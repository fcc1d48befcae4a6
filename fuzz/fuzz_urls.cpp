// Addresses and versions from outside: the sign-in callback, the update
// manifest's download address and its version text.
#include "service/PKCE.h"
#include "update/Updates.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);

    static const vt::PKCE pkce("dBjftJeZ4CVP-mJ92K27uhbUJU1p1r_wW1gFWFOEjXk", "xyz-state");
    try {
        const std::string code = pkce.code(input);
        if (code.empty()) __builtin_trap();  // a code, when given, is never empty
    } catch (const vt::PKCE::CallbackError&) {
    }

    const auto newline = input.find('\n');
    const std::string first = input.substr(0, newline);
    const std::string second = newline == std::string::npos ? std::string() : input.substr(newline + 1);

    (void)vt::Updates::isTrusted(input);
    (void)vt::Updates::isTrusted(first, second);
    (void)vt::Updates::parts(input);
    const bool newer = vt::Updates::isNewer(first, second);
    // A version is never newer than itself, nor both newer and older.
    if (vt::Updates::isNewer(first, first)) __builtin_trap();
    if (newer && vt::Updates::isNewer(second, first)) __builtin_trap();
    return 0;
}
