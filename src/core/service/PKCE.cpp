/*
 * Builds the address that starts a sign-in and takes the authorization code out of the address
 * that comes back. Construction fixes the verifier, the challenge hashed from it and the state;
 * authorizeURL sends out the challenge and state, and code accepts a callback only when it carries
 * that same state. One object therefore has to serve both calls of an attempt. The parsing helpers
 * go from the whole address to its raw query, then to items, which are decoded only after
 * splitting.
 */
#include "service/PKCE.h"

#include "service/AppInfo.h"
#include "service/PercentEncoding.h"

#include <curl/curl.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace vt {

namespace {

std::string queryEncoded(std::string_view value) {
    return PercentEncoding::encoded(value, PercentEncoding::queryValueAllowed);
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Percent-decoded text, or nothing when an escape is malformed.
std::optional<std::string> percentDecoded(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // An escape needs two characters after the percent sign: "%4" has size 2, so 0 + 2 >= 2
        // refuses it, while "%41" passes.
        if (i + 2 >= text.size()) return std::nullopt;
        const int high = hexValue(text[i + 1]);
        const int low = hexValue(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        // For "%2F" this is 2 * 16 + 15 = 47, a "/".
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

struct QueryItem {
    std::string name;
    std::optional<std::string> value;  // absent when written without "="
};

struct UrlFree {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

// The query of an address parsed as a whole (RFC 3986), so that a "?" inside
// the fragment is never taken for the query. Nothing when it does not parse
// or has no query.
std::optional<std::string> queryOf(std::string_view url) {
    std::unique_ptr<CURLU, UrlFree> parsed(curl_url());
    // c_str() below would end at an embedded NUL, and only the part before it would be parsed.
    if (!parsed || url.find('\0') != std::string_view::npos) return std::nullopt;
    const std::string text(url);
    // The flag lets curl accept schemes it cannot transfer, such as an application's own.
    if (curl_url_set(parsed.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return std::nullopt;
    char* query = nullptr;
    // Flags of 0 leave the query percent-encoded, so an escaped "&" or "=" cannot pass for a
    // separator in queryItems.
    if (curl_url_get(parsed.get(), CURLUPART_QUERY, &query, 0) != CURLUE_OK || !query) return std::nullopt;
    std::string result(query);
    curl_free(query);
    return result;
}

// The query items of an address; none when it has no query or a malformed escape.
std::vector<QueryItem> queryItems(std::string_view url) {
    const std::optional<std::string> whole = queryOf(url);
    if (!whole) return {};
    std::string_view query = *whole;
    std::vector<QueryItem> items;
    while (true) {
        const auto end = query.find('&');
        const std::string_view item = query.substr(0, end);
        const auto equals = item.find('=');
        // Without "=", equals is npos and the whole item is the name. Only the first "=" splits:
        // "a=b=c" gives "a" and "b=c".
        const auto name = percentDecoded(item.substr(0, equals));
        if (!name) return {};
        QueryItem parsed{*name, std::nullopt};
        if (equals != std::string_view::npos) {
            parsed.value = percentDecoded(item.substr(equals + 1));
            if (!parsed.value) return {};
        }
        items.push_back(std::move(parsed));
        if (end == std::string_view::npos) break;
        query.remove_prefix(end + 1);
    }
    return items;
}

// The value of the first item of that name.
std::optional<std::string> valueOf(const std::vector<QueryItem>& items, std::string_view name) {
    // The search ends at the first match even if that has no value: "state&state=x" yields
    // nothing.
    for (const auto& item : items)
        if (item.name == name) return item.value;
    return std::nullopt;
}

}  // namespace

const char* PKCE::CallbackError::what() const noexcept {
    switch (reason_) {
    case Reason::denied:
        return "sign-in denied";
    case Reason::mismatchedState:
        return "sign-in state mismatch";
    case Reason::missingCode:
        return "sign-in code missing";
    }
    return "sign-in callback refused";
}

// Members initialise in declaration order, so verifier has to stay declared before challenge,
// which is hashed from it.
PKCE::PKCE() : verifier(random(32)), challenge(challengeFor(verifier)), state(random(24)) {}

PKCE::PKCE(std::string verifierText, std::string stateText)
    : verifier(std::move(verifierText)), challenge(challengeFor(verifier)), state(std::move(stateText)) {}

std::string PKCE::random(std::size_t count) {
    std::vector<unsigned char> bytes(count);
    if (count > 0 && RAND_bytes(bytes.data(), static_cast<int>(count)) != 1)
        throw std::runtime_error("The system's random generator failed.");
    return base64url(bytes);
}

std::string PKCE::base64url(std::span<const unsigned char> bytes) {
    // Room for four characters per started group of three bytes, plus the NUL that EVP_EncodeBlock
    // writes: 32 bytes need 4 * 11 + 1 = 45, and dropping the NUL and one "=" leaves 43.
    std::string encoded(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()), bytes.data(),
                                       static_cast<int>(bytes.size()));
    encoded.resize(static_cast<std::size_t>(length));
    std::string out;
    for (const char c : encoded) {
        if (c == '+')
            out += '-';
        else if (c == '/')
            out += '_';
        else if (c != '=')
            out += c;
    }
    return out;
}

std::string PKCE::challengeFor(std::string_view verifierText) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(verifierText.data()), verifierText.size(), digest);
    return base64url(digest);
}

std::string PKCE::authorizeURL(std::string_view base) const {
    std::string url(base);
    while (!url.empty() && url.back() == '/') url.pop_back();
    url += "/extension/connect";
    url += "?client_id=" + queryEncoded(AppInfo::clientId);
    url += "&redirect_uri=" + queryEncoded(AppInfo::redirectURI);
    url += "&code_challenge=" + queryEncoded(challenge);
    url += "&code_challenge_method=S256";
    url += "&state=" + queryEncoded(state);
    return url;
}

std::string PKCE::code(std::string_view callbackURL) const {
    const auto items = queryItems(callbackURL);
    const auto returnedState = valueOf(items, "state");
    // State is compared first, so a denial or a code that does not carry this attempt's state is
    // never acted on. A malformed escape anywhere in the query also ends here, since queryItems
    // then returns none.
    if (!returnedState || *returnedState != state) throw CallbackError(CallbackError::Reason::mismatchedState);
    if (valueOf(items, "error")) throw CallbackError(CallbackError::Reason::denied);
    const auto code = valueOf(items, "code");
    if (!code || code->empty()) throw CallbackError(CallbackError::Reason::missingCode);
    return *code;
}

}  // namespace vt
