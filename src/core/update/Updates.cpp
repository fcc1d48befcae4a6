/*
 * Fetches a release manifest over HTTP and answers with its release when two tests pass: the
 * download address is https on the expected domain, and the version compares higher than the
 * running one. The short check overload fills in the build's address and domain and hands over to
 * the long one. Nothing is kept between calls, so a refused release is judged afresh next time.
 */
#include "update/Updates.h"

#include "service/HttpClient.h"
#include "text/TextPieces.h"
#include "update/UrlParts.h"

#include <algorithm>
#include <charconv>
#include <chrono>

namespace vt {

namespace {

// A whole piece in base 10 with an optional "+"; anything else, or a number
// beyond 64 bits, reads as 0.
int64_t versionNumber(const std::string& piece)
{
    std::string_view digits = piece;
    if (!digits.empty() && digits.front() == '+')
        digits.remove_prefix(1);
    // from_chars reads a minus by itself, so without this test "-5" or "+-5" would give a negative
    // part.
    if (digits.empty() || digits.front() == '-' || digits.front() == '+')
        return 0;
    int64_t value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Parsing stops at the first non-digit, so the end is compared too: "12rc" reads as 0, not 12.
    if (error != std::errc() || end != digits.data() + digits.size())
        return 0;
    return value;
}

bool hasSuffix(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

std::string Updates::feedURL()
{
    return VT_UPDATE_FEED;
}

std::string Updates::serviceDomain()
{
    auto origin = UrlParts::parse(VT_SERVICE_ORIGIN);
    // An unreadable origin gives an empty domain, which isTrusted refuses for any address.
    return origin && origin->host ? *origin->host : std::string();
}

Updates::Source Updates::buildSource()
{
    return Source{feedURL(), serviceDomain()};
}

std::optional<ReleaseInfo> Updates::check(const std::string& current, const HttpClient& http)
{
    return check(current, http, buildSource());
}

std::optional<ReleaseInfo> Updates::check(const std::string& current, const HttpClient& http,
                                          const Source& source)
{
    // The manifest is public: no header at all, and never a cached copy (the
    // HTTP layer keeps no cache).
    HttpRequest request;
    request.url = source.feedURL;
    request.idleTimeout = idleTimeout;
    request.timeout = ceiling;
    request.maxBodyBytes = maxManifestBytes;
    request.followRedirects = true;  // https only, at most five
    HttpResponse response = http.perform(request);
    if (response.status != 200)
        return std::nullopt;
    ReleaseInfo release = ReleaseInfo::decode(response.body);
    if (!isTrusted(release.url, source.domain) || !isNewer(release.version, current))
        return std::nullopt;
    return release;
}

bool Updates::isTrusted(const std::string& url)
{
    return isTrusted(url, serviceDomain());
}

bool Updates::isTrusted(const std::string& url, const std::string& domain)
{
    auto parsed = UrlParts::parse(url);
    if (!parsed || parsed->scheme != "https" || !parsed->host || domain.empty())
        return false;
    const std::string& host = *parsed->host;
    // The added dot keeps the match on a label boundary: for example.com, "dl.example.com" passes
    // and "notexample.com" does not.
    return host == domain || hasSuffix(host, "." + domain);
}

bool Updates::isNewer(const std::string& candidate, const std::string& current)
{
    std::vector<int64_t> a = parts(candidate);
    std::vector<int64_t> b = parts(current);
    size_t count = std::max(a.size(), b.size());
    for (size_t i = 0; i < count; ++i) {
        // The shorter version is padded with zeros, so "1.2" and "1.2.0" are equal and neither is
        // newer.
        int64_t x = i < a.size() ? a[i] : 0;
        int64_t y = i < b.size() ? b[i] : 0;
        if (x != y)
            return x > y;
    }
    return false;
}

std::vector<int64_t> Updates::parts(const std::string& version)
{
    // "1.4.0-beta2" gives 1, 4, 0, so a suffix has no say in the comparison.
    std::vector<std::string> beforeSuffix = TextPieces::nonEmpty(version, '-');
    if (beforeSuffix.empty())
        return {};
    std::vector<int64_t> numbers;
    for (const std::string& piece : TextPieces::nonEmpty(beforeSuffix.front(), '.'))
        numbers.push_back(versionNumber(piece));
    return numbers;
}

}  // namespace vt
