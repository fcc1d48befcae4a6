#pragma once

#include "update/ReleaseInfo.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vt {

class HttpClient;

// Reads the release manifest and decides whether it offers a release this
// build should move to: newer than the running version, and downloaded from a
// secure address on the service's own domain.
class Updates {
public:
    // Where the manifest is published and which domain release addresses must
    // be on. The build settings give the production values; tests point both
    // at the fake service.
    struct Source {
        std::string feedURL;
        std::string domain;
    };

    static constexpr auto idleTimeout = std::chrono::seconds(15);
    static constexpr auto ceiling = std::chrono::minutes(2);
    static constexpr uint64_t maxManifestBytes = 1u << 20;

    static std::string feedURL();        // the build's manifest address
    static std::string serviceDomain();  // host of the build's service origin
    static Source buildSource();

    // The release when the manifest offers a trusted, newer one; nothing when
    // the reply is not 200, the address is not trusted or the version is not
    // newer. Follows up to five https redirects. Throws HttpError when the
    // exchange fails (15 s without a byte, a reply past maxManifestBytes) and
    // DecodingError when a 200 reply is not a manifest.
    static std::optional<ReleaseInfo> check(const std::string& current, const HttpClient& http);
    static std::optional<ReleaseInfo> check(const std::string& current, const HttpClient& http,
                                            const Source& source);

    // "https" and a host that is the domain or ends with "." + domain.
    static bool isTrusted(const std::string& url);
    static bool isTrusted(const std::string& url, const std::string& domain);

    static bool isNewer(const std::string& candidate, const std::string& current);

    // Dotted numbers before the first "-" suffix; a piece that is not a number counts as 0.
    static std::vector<int64_t> parts(const std::string& version);
};

}  // namespace vt
