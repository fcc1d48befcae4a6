#pragma once

#include <cstddef>
#include <exception>
#include <span>
#include <string>
#include <string_view>

namespace vt {

// One sign-in attempt of the OAuth authorization-code flow with PKCE (S256):
// a fresh verifier, its challenge and an anti-forgery state.
struct PKCE {
    // Why a callback address yields no code. Carries no text: the caller words it.
    class CallbackError : public std::exception {
    public:
        enum class Reason { denied, mismatchedState, missingCode };
        explicit CallbackError(Reason reason) : reason_(reason) {}
        Reason reason() const { return reason_; }
        const char* what() const noexcept override;
        friend bool operator==(const CallbackError& a, const CallbackError& b) { return a.reason_ == b.reason_; }

    private:
        Reason reason_;
    };

    std::string verifier;   // base64url of 32 random bytes (43 characters)
    std::string challenge;  // base64url of SHA-256 of the verifier (43 characters)
    std::string state;      // base64url of 24 random bytes (32 characters)

    // A new attempt. Throws std::runtime_error when the system's random
    // generator fails: no value is ever formed from unfilled bytes.
    PKCE();
    // An attempt with given values (the challenge is derived), for tests.
    PKCE(std::string verifierText, std::string stateText);

    // base + "/extension/connect" with client_id, redirect_uri,
    // code_challenge, code_challenge_method=S256 and state, in that order.
    std::string authorizeURL(std::string_view base) const;
    // The authorization code of a callback address; throws CallbackError.
    std::string code(std::string_view callbackURL) const;

    // base64url (no padding) of n fresh random bytes.
    static std::string random(std::size_t count);
    static std::string base64url(std::span<const unsigned char> bytes);
    static std::string challengeFor(std::string_view verifierText);
};

}  // namespace vt
