#pragma once

#include <stdexcept>
#include <string>

namespace vt {

// Why an update was not installed; what() is the whole sentence shown to the user.
class InstallError : public std::runtime_error {
public:
    enum class Kind { Download, NotVerified, NotVellumtide, DidNotStart };

    static InstallError download(const std::string& message);
    static InstallError notVerified();
    static InstallError notVellumtide();
    // The new program did not answer its start-up check, so the previous
    // version stays (or was put back).
    static InstallError didNotStart();

    // The messages a Download error carries.
    static std::string statusMessage(long status);
    static std::string connectionMessage();
    static std::string installFailureMessage(const std::string& serviceHost);

    Kind kind() const { return kind_; }

    friend bool operator==(const InstallError& a, const InstallError& b)
    {
        return a.kind_ == b.kind_ && std::string(a.what()) == b.what();
    }

private:
    InstallError(Kind kind, const std::string& description) : std::runtime_error(description), kind_(kind) {}

    Kind kind_;
};

}  // namespace vt
