/*
 * Gets the exchange rate with a single GET and returns the reply only after its status, its
 * decoding and its values have passed, in that order. A bad status or unusable values become
 * URLError, while exceptions from the exchange and the decoder pass through unchanged.
 */
#include "money/FXClient.h"

#include "money/URLError.h"
#include "service/AppInfo.h"
#include "service/HttpClient.h"

#include <unicode/brkiter.h>

#include <chrono>
#include <memory>

namespace vt {

namespace {

// User-perceived characters (extended grapheme clusters).
int graphemeCount(const std::string& text)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> breaks(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    // -1 can never equal the 3 that acceptable asks for, so a failure in ICU refuses the reply.
    if (U_FAILURE(status) || !breaks)
        return -1;
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
    breaks->setText(unicode);
    int count = 0;
    breaks->first();
    // Each boundary after the first ends one character: "USD" has them at 1, 2 and 3 and counts 3,
    // and an empty text counts 0.
    while (breaks->next() != icu::BreakIterator::DONE)
        ++count;
    return count;
}

std::string endpoint(std::string baseURL)
{
    // Removes every trailing slash, so the joined path does not start with two.
    while (!baseURL.empty() && baseURL.back() == '/')
        baseURL.pop_back();
    return baseURL + "/api/fx";
}

}  // namespace

FXResponse FXClient::fetch(const std::string& baseURL, const HttpClient& http)
{
    HttpRequest request;
    request.url = endpoint(baseURL);
    request.idleTimeout = idleTimeout;
    request.timeout = ceiling;
    request.maxBodyBytes = maxReplyBytes;
    // Followed as the platform follows them for a plain request, https only.
    request.followRedirects = true;
    request.headers = {{"Accept", "application/json"}, {AppInfo::versionHeader, AppInfo::version()}};
    HttpResponse response = http.perform(request);
    if (response.status != 200)
        throw URLError(URLError::badServerResponse);
    FXResponse reply = FXResponse::decode(response.body);
    if (!acceptable(reply))
        throw URLError(URLError::cannotParseResponse);
    return reply;
}

bool FXClient::acceptable(const FXResponse& response)
{
    // Written so that a rate that is not a number fails too.
    return response.rate > 0 && graphemeCount(response.currency) == 3;
}

}  // namespace vt
