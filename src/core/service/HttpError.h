#pragma once

#include <stdexcept>
#include <string>

namespace vt {

// An exchange that did not complete with an HTTP reply. The text names the
// failure class only; it never holds a header, token, body or address.
class HttpError : public std::runtime_error {
public:
    enum class Kind {
        TimedOut,           // no byte moved for the idle limit, or the ceiling passed
        ConnectFailed,      // host not found, refused, unreachable
        ConnectionDropped,  // the peer closed or reset mid-exchange
        Tls,                // handshake or certificate check failed
        Cancelled,          // progress callback or cancel flag stopped it
        LocalFile,          // the body file could not be read or the reply file written
        TooLarge,           // the reply body is (or is announced) larger than the request allows
        Other,              // anything else (bad address, protocol error, too many redirects)
    };

    HttpError(Kind kind, int curlCode);

    Kind kind() const { return kind_; }
    int curlCode() const { return curlCode_; }

    static const char* describe(Kind kind);

private:
    Kind kind_;
    int curlCode_;
};

}  // namespace vt
