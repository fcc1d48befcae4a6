#include "update/UrlParts.h"

#include <curl/curl.h>

#include <cctype>
#include <memory>

namespace vt {

namespace {

struct UrlHandleFree {
    void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlHandleFree>;

std::optional<std::string> part(CURLU* handle, CURLUPart which)
{
    char* value = nullptr;
    if (curl_url_get(handle, which, &value, 0) != CURLUE_OK || !value)
        return std::nullopt;
    std::string text(value);
    curl_free(value);
    if (text.empty())
        return std::nullopt;
    return text;
}

bool isRelativeReference(const std::string& text)
{
    // A reference without a scheme is valid when it resolves against some
    // absolute base; the base only serves that test and is never used.
    UrlHandle handle(curl_url());
    if (!handle || curl_url_set(handle.get(), CURLUPART_URL, "https://relative.invalid/", 0) != CURLUE_OK)
        return false;
    return curl_url_set(handle.get(), CURLUPART_URL, text.c_str(), 0) == CURLUE_OK;
}

// Only the characters RFC 3986 allows, with well-formed percent escapes. Text
// that browsers and curl would each repair in their own way (a backslash, a
// blank, non-ASCII letters) could name different hosts to each, so it is not a URL.
bool strictCharacters(const std::string& text)
{
    static const std::string allowed = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
                                       "-._~:/?#[]@!$&'()*+,;=";
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%') {
            if (i + 2 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i + 1])) ||
                !std::isxdigit(static_cast<unsigned char>(text[i + 2])))
                return false;
            i += 2;
        } else if (allowed.find(text[i]) == std::string::npos) {
            return false;
        }
    }
    return true;
}

bool hasScheme(const std::string& text)
{
    // RFC 3986: ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ) ":".
    auto colon = text.find(':');
    if (colon == std::string::npos || colon == 0)
        return false;
    for (size_t i = 0; i < colon; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        bool other = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
        if (!(alpha || (i > 0 && other)))
            return false;
    }
    return true;
}

}  // namespace

std::optional<UrlParts> UrlParts::parse(const std::string& text)
{
    if (text.empty() || !strictCharacters(text))
        return std::nullopt;
    if (!hasScheme(text)) {
        if (isRelativeReference(text))
            return UrlParts{};
        return std::nullopt;
    }
    UrlHandle handle(curl_url());
    if (!handle || curl_url_set(handle.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return std::nullopt;
    // The scheme as written: curl would lower-case it, and "HTTPS" is not "https".
    return UrlParts{text.substr(0, text.find(':')), part(handle.get(), CURLUPART_HOST)};
}

}  // namespace vt
