#pragma once

#include <exception>
#include <optional>
#include <string>

namespace vt {

// An error of a service call whose description is the finished sentence the
// user sees (what() and errorDescription() give the same text).
class APIError : public std::exception {
public:
    enum class Case { updateRequired, rateLimited, invalid, conflict, verificationFailed, server, offline, signedOut };

    static constexpr const char* offlineMessage = "Can't reach Vellumtide. Check your connection and try again.";
    static constexpr const char* signedOutMessage = "You're signed out. Sign in again.";

    static APIError updateRequired(std::string message);
    static APIError rateLimited(std::string message);
    static APIError invalid(std::string message);
    static APIError conflict(std::optional<std::string> existingId, std::optional<std::string> existingStatus,
                             std::string message);
    static APIError verificationFailed(std::string message);
    static APIError server(int status, std::string message);
    static APIError offline(std::string message = offlineMessage);
    static APIError signedOut();

    Case kind() const { return case_; }
    // The payload message (empty for signedOut).
    const std::string& message() const { return message_; }
    // The HTTP status of a server error, 0 otherwise.
    int status() const { return status_; }
    const std::optional<std::string>& existingId() const { return existingId_; }
    const std::optional<std::string>& existingStatus() const { return existingStatus_; }

    const std::string& errorDescription() const { return description_; }
    const char* what() const noexcept override { return description_.c_str(); }

    friend bool operator==(const APIError& a, const APIError& b);

private:
    APIError(Case kind, std::string message);

    Case case_;
    std::string message_;
    int status_ = 0;
    std::optional<std::string> existingId_;
    std::optional<std::string> existingStatus_;
    std::string description_;
};

}  // namespace vt
