/*
 * Detects Claude's list of download links and reports it as an error that carries a sentence for
 * the user and the links to offer. raiseIfLinkList reads the clock, raiseIfLinkListAt builds the
 * list through fromValue, and error chooses the wording for that moment. Each conversations link
 * goes through checkedLink on the way in, and one that fails is left out without rejecting the
 * list.
 */
#include "chats/ClaudeLinkList.h"

#include "text/EcmaDate.h"
#include "text/EcmaString.h"

#include <curl/curl.h>

#include <chrono>
#include <memory>

namespace vt {

namespace {

constexpr std::string_view kClaudeHost = "claude.ai";
// 24 × 60 × 60 × 1000 milliseconds. The expiry sentence in error says 24 hours in words, so the
// two must change together.
constexpr double kLinkLifetimeMs = 86400000;

struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
// curl allocates the text that curl_url_get hands out, so it has to go back through curl_free, not
// delete.
struct CurlTextDeleter {
    void operator()(char* text) const { curl_free(text); }
};
using CurlText = std::unique_ptr<char, CurlTextDeleter>;

// curl answers with an error code for a part the address lacks, which becomes null here;
// checkedLink tests for user information that way.
CurlText part(CURLU* url, CURLUPart which) {
    char* text = nullptr;
    if (curl_url_get(url, which, &text, 0) != CURLUE_OK) return nullptr;
    return CurlText(text);
}

std::string lowerAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// Expects a lower-case host. The dot before the suffix is what separates "a.claude.ai", which
// passes, from "notclaude.ai", which doesn't; the size test also refuses ".claude.ai", with
// nothing before the dot.
bool isClaudeHost(const std::string& host) {
    if (host == kClaudeHost) return true;
    return host.size() > kClaudeHost.size() + 1 && host.ends_with(kClaudeHost) &&
           host[host.size() - kClaudeHost.size() - 1] == '.';
}

bool hasOnlyPlainCharacters(std::string_view text) {
    for (char c : text) {
        // Where char is signed, UTF-8 bytes from 0x80 up are negative and would be refused as
        // control characters without this cast.
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F || c == '\\') return false;
    }
    return true;
}

// "https://" in any case, then at least one character before the path.
bool hasAuthority(std::string_view text) {
    constexpr std::string_view kPrefix = "https://";
    if (text.size() <= kPrefix.size()) return false;
    if (lowerAscii(std::string(text.substr(0, kPrefix.size()))) != kPrefix) return false;
    const char first = text[kPrefix.size()];
    return first != '/' && first != '?' && first != '#';
}

// fromValue dereferences these three fields without further null checks, relying on this test.
bool isDataFile(const EcmaValue& file) {
    return file.stringAt(u"export_url") && file.stringAt(u"category") && file.stringAt(u"filename");
}

}  // namespace

std::optional<std::string> ClaudeLinkList::checkedLink(std::u16string_view address) {
    std::string text = EcmaString::toUtf8(address);
    // A browser reads a backslash as a slash where other parsers keep it in the
    // user information, so the two would see different hosts. Blanks and
    // control characters are refused for the same reason.
    if (!hasOnlyPlainCharacters(text)) return std::nullopt;
    // curl reads "https:///claude.ai/x" as having the host claude.ai; a browser
    // sees no host there. Require an authority right after the scheme.
    if (!hasAuthority(text)) return std::nullopt;
    std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) return std::nullopt;
    CurlText scheme = part(url.get(), CURLUPART_SCHEME);
    CurlText host = part(url.get(), CURLUPART_HOST);
    if (!scheme || !host || lowerAscii(scheme.get()) != "https") return std::nullopt;
    if (part(url.get(), CURLUPART_USER) || part(url.get(), CURLUPART_PASSWORD)) return std::nullopt;
    if (!isClaudeHost(lowerAscii(host.get()))) return std::nullopt;
    // Offered as written: a pre-signed address must reach the server byte for byte.
    return text;
}

std::optional<ClaudeLinkList> ClaudeLinkList::fromValue(const EcmaValue& value) {
    const EcmaValue* files = value.arrayAt(u"data_files");
    if (!files || files->asArray().empty()) return std::nullopt;
    // Every entry is tested before any is used: a single one of another shape means the value is
    // not a link list at all.
    for (const auto& file : files->asArray()) {
        if (!isDataFile(file)) return std::nullopt;
    }
    ClaudeLinkList list;
    // Without a creation time the list is never reported as expired.
    if (const std::u16string* created = value.stringAt(u"created_at")) list.createdAt = EcmaDate::parse(*created);
    for (const auto& file : files->asArray()) {
        if (*file.stringAt(u"category") != u"conversations") continue;
        std::optional<std::string> url = checkedLink(*file.stringAt(u"export_url"));
        if (!url) continue;
        std::u16string_view filename = EcmaString::trim(*file.stringAt(u"filename"));
        list.conversations.push_back(
            {filename.empty() ? std::string("conversations.zip") : EcmaString::toUtf8(filename), std::move(*url)});
    }
    return list;
}

ClaudeLinksError ClaudeLinkList::error(double now) const {
    std::u16string message = u"This is Claude's list of download links, not your chats.";
    // Expiry is tested before the links, so an expired list offers none. At exactly 86,400,000 ms
    // the links still count as live; one millisecond later they don't.
    if (createdAt && now - *createdAt > kLinkLifetimeMs) {
        return ClaudeLinksError(message + u" Its links have expired (they last 24 hours): request a new export from Claude.",
                                {});
    }
    if (!conversations.empty()) {
        bool one = conversations.size() == 1;
        message += u" Open ";
        message += one ? u"the link" : u"the links";
        message += u" below in the browser where you're signed in to Claude to download your conversations, then drop ";
        message += one ? u"that ZIP" : u"those ZIPs";
        message += u" here. Claude's links may work only once.";
        return ClaudeLinksError(std::move(message), conversations);
    }
    // Reached when no entry is of the conversations category, or when none of those links passed
    // checkedLink.
    return ClaudeLinksError(message + u" It has no link to your conversations: request a new export from Claude.", {});
}

void ClaudeLinkList::raiseIfLinkListAt(const EcmaValue& value, double now) {
    if (std::optional<ClaudeLinkList> list = fromValue(value)) throw list->error(now);
}

void ClaudeLinkList::raiseIfLinkList(const EcmaValue& value) {
    // system_clock counts from 1970, as createdAt does, so error can subtract one from the other.
    auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    raiseIfLinkListAt(value, static_cast<double>(now.count()));
}

}  // namespace vt
