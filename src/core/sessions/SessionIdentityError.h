#pragma once

#include <exception>

namespace vt {

// Why a session file yields no identity. Carries no text: the application
// words it for the user.
class SessionIdentityError : public std::exception {
public:
    enum class Code { empty, unreadable };

    explicit SessionIdentityError(Code code) : code_(code) {}

    Code code() const { return code_; }
    const char* what() const noexcept override { return code_ == Code::empty ? "empty" : "unreadable"; }

    friend bool operator==(const SessionIdentityError& a, const SessionIdentityError& b) { return a.code_ == b.code_; }

private:
    Code code_;
};

}  // namespace vt
