#pragma once

namespace vt::test {

class FakeService;

// The service endpoints the desktop client calls, with canned replies. Every
// endpoint but the token exchange answers 401 {"error": ...} unless the
// request carries the fake's bearer token.
namespace FakeEndpoints {

// Canned reply bodies, so tests can compare the decoded records with them.
extern const char* const kWhoami;
extern const char* const kSummary;
extern const char* const kSubmissionsPage;  // "%PAGE%" stands for the page asked for
extern const char* const kPayouts;
extern const char* const kRedemption;
extern const char* const kSaved;
extern const char* const kAccepted;
extern const char* const kRevoked;
extern const char* const kCompleted;
// The e-mail and id values used above.
extern const char* const kEmail;
extern const char* const kUploadId;

// Installs the routes on the fake (done by FakeService itself at start).
void install(FakeService& service);

}  // namespace FakeEndpoints

}  // namespace vt::test
