/*
 * Checks PKCE, which holds the verifier, challenge and state of one sign-in attempt, builds the
 * address that starts it and takes the code from the callback address. The default constructor
 * makes a fresh attempt, while tests that need a fixed result pass in verifier and state. code()
 * returns the code or throws a CallbackError, and the table at the end settles which reason wins
 * when several apply.
 */
#include "service/PKCE.h"

#include <gtest/gtest.h>

#include <set>

namespace vt {
namespace {

using Reason = PKCE::CallbackError::Reason;

TEST(PKCETest, MatchesTheRfc7636TestVector) {
    // 32 octets, which base64url turns into 43 characters without padding.
    const std::vector<unsigned char> octets = {116, 24,  223, 180, 151, 153, 224, 37,  79,  250, 96,
                                               125, 216, 173, 187, 186, 22,  212, 37,  77,  105, 214,
                                               191, 240, 91,  88,  5,   88,  83,  132, 141, 121};
    const std::string verifier = PKCE::base64url(octets);
    EXPECT_EQ(verifier, "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk");
    EXPECT_EQ(PKCE::challengeFor(verifier), "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
    // The constructor derives the challenge from the verifier; the state plays no part in it.
    EXPECT_EQ(PKCE(verifier, "s").challenge, "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

TEST(PKCETest, FreshAttemptsHaveTheRightShapeAndDiffer) {
    std::set<std::string> seen;
    for (int i = 0; i < 20; ++i) {
        const PKCE attempt;
        EXPECT_EQ(attempt.verifier.size(), 43u);
        // A SHA-256 digest is 32 bytes, so the challenge has 43 characters whatever the verifier.
        EXPECT_EQ(attempt.challenge.size(), 43u);
        EXPECT_EQ(attempt.state.size(), 32u);
        EXPECT_EQ(attempt.challenge, PKCE::challengeFor(attempt.verifier));
        // Only the base64url alphabet, with no "=": such text can go into an address without
        // escaping.
        for (const auto* text : {&attempt.verifier, &attempt.challenge, &attempt.state})
            EXPECT_EQ(text->find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
                      std::string::npos);
        seen.insert(attempt.verifier);
        seen.insert(attempt.state);
    }
    // 20 verifiers and 20 states, with no value occurring twice.
    EXPECT_EQ(seen.size(), 40u);
}

TEST(PKCETest, AuthorizeAddressCarriesTheItemsInOrder) {
    const PKCE attempt("verifier-text", "state-text");
    // Compared as one string, so the order of the items counts, and so does the redirect address
    // going in unescaped.
    EXPECT_EQ(attempt.authorizeURL("https://vellumtide.com"),
              "https://vellumtide.com/extension/connect?client_id=vellumtide-desktop"
              "&redirect_uri=vellumtide://auth/callback&code_challenge=" +
                  attempt.challenge + "&code_challenge_method=S256&state=state-text");
}

struct CallbackCase {
    const char* url;
    std::optional<Reason> failure;  // none: the code "abc" is returned
};

TEST(PKCETest, TheCallbackCheckRefusesInItsOrder) {
    const PKCE attempt("v", "st8");
    // The state is checked first, then error, then code: a wrong state together with
    // error=access_denied gives mismatchedState. Of a repeated item the first counts, so
    // state=wrong&state=st8 fails and code=abc&code=other gives "abc". An empty "error=" denies,
    // while a bare "error" does not. A broken escape such as %zz spoils the whole query, so even
    // the right state is not found.
    const std::vector<CallbackCase> cases = {
        {"vellumtide://auth/callback?code=abc&state=st8", std::nullopt},
        {"vellumtide://auth/callback?state=st8&code=abc&code=other", std::nullopt},
        {"vellumtide://auth/callback?state=st8&error&code=abc", std::nullopt},  // "error" without a value
        {"vellumtide://auth/callback?state=st%38&code=ab%63", std::nullopt},   // percent-decoded
        {"vellumtide://auth/callback?code=abc", Reason::mismatchedState},
        {"vellumtide://auth/callback", Reason::mismatchedState},
        {"vellumtide://auth/callback?state=ST8&code=abc", Reason::mismatchedState},
        {"vellumtide://auth/callback?state=wrong&error=access_denied", Reason::mismatchedState},
        {"vellumtide://auth/callback?state=wrong&state=st8&code=abc", Reason::mismatchedState},
        {"vellumtide://auth/callback?state&code=abc", Reason::mismatchedState},
        {"vellumtide://auth/callback?state=st8&code=abc&bad=%zz", Reason::mismatchedState},
        {"vellumtide://auth/callback?state=st8&error=access_denied&code=abc", Reason::denied},
        {"vellumtide://auth/callback?state=st8&error=", Reason::denied},
        {"vellumtide://auth/callback?state=st8&code=", Reason::missingCode},
        {"vellumtide://auth/callback?state=st8&code", Reason::missingCode},
        {"vellumtide://auth/callback?state=st8", Reason::missingCode},
        // The query ends at "#": a "?" inside the fragment starts nothing.
        {"vellumtide://auth/callback?code=abc&state=st8#state=x&code=z", std::nullopt},
        {"vellumtide://auth/callback#x?state=st8&code=abc", Reason::mismatchedState},
        {"vellumtide://auth/callback?state=st8#x?code=abc", Reason::missingCode},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        try {
            const std::string code = attempt.code(c.url);
            // Reached when a code came back, so it fails the cases that should have been refused.
            EXPECT_FALSE(c.failure.has_value());
            EXPECT_EQ(code, "abc");
        } catch (const PKCE::CallbackError& error) {
            // ASSERT, because the next line reads the optional, which is empty where a code was
            // expected.
            ASSERT_TRUE(c.failure.has_value()) << error.what();
            EXPECT_EQ(error.reason(), *c.failure);
        }
    }
}

}  // namespace
}  // namespace vt
