#pragma once

#include <cstddef>
#include <exception>

namespace vt {

// Why a session file yields no identity. Carries no text: the application
// words it for the user. A file too large to read is valid but holds a line
// whose parse would take more memory than a read may; the figures say how
// much, for the log.
class SessionIdentityError : public std::exception {
public:
    enum class Code { empty, unreadable, tooLarge };

    struct Figures {
        size_t lineBytes = 0;   // the line that could not be read
        size_t neededBytes = 0;  // what parsing it would have held, counted up to the bound
        size_t boundBytes = 0;   // what parsing it may hold
    };

    explicit SessionIdentityError(Code code) : code_(code) {}
    SessionIdentityError(Code code, Figures figures) : code_(code), figures_(figures) {}

    Code code() const { return code_; }
    const Figures& figures() const { return figures_; }
    const char* what() const noexcept override {
        switch (code_) {
        case Code::empty: return "empty";
        case Code::unreadable: return "unreadable";
        case Code::tooLarge: return "too large";
        }
        return "unreadable";
    }

    friend bool operator==(const SessionIdentityError& a, const SessionIdentityError& b) { return a.code_ == b.code_; }

private:
    Code code_;
    Figures figures_;
};

}  // namespace vt
