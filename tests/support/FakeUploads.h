#pragma once

#include "support/FakeService.h"
#include "text/JsonValue.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vt::test {

// The service's upload protocol on the fake: prepare, the PUT host that keeps
// what it receives, resume and complete, with conflicts by content hash as the
// service answers them. Installed over the fake's canned upload routes.
class FakeUploads {
public:
    static constexpr const char* kPutHost = "uploads.vellumtide.test";

    struct Upload {
        std::string id;
        JsonValue prepareBody;
        std::string contentSha256;  // as declared at prepare
        int64_t byteSize = 0;       // as declared at prepare
        std::string status = "prepared";  // "prepared", then "uploaded" once completed
        int puts = 0;
        std::optional<std::string> receivedSha256;  // of the last PUT's body
        int64_t receivedBytes = 0;
        HttpHeaders putHeaders;  // of the last PUT, names lower-cased
    };

    // What to do to one request before the fake's own logic.
    struct Fault {
        enum class Kind { None, Refuse, ActThenDelay, ActThenDrop, ActThenReply };
        Kind kind = Kind::None;
        FakeReply reply;                  // Refuse: answered instead, nothing done; ActThenReply: done, then answered
        std::chrono::milliseconds delay{0};  // ActThenDelay
    };
    using FaultPicker = std::function<Fault(const RecordedRequest&)>;

    explicit FakeUploads(FakeService& service);

    // Lower-case hex SHA-256, as the protocol declares and compares contents.
    static std::string sha256Hex(const std::string& bytes);

    // Headers that prepare hands out for the PUT (default: a content type and
    // one signature header).
    void setUploadHeaders(JsonMembers headers);
    // Replaces the presigned address handed out for an id.
    void setUploadUrl(std::function<std::string(const std::string& id)> make);
    void setFaults(FaultPicker picker);

    // Adds an upload as if an earlier run had prepared (and maybe completed) it.
    void seed(Upload upload);

    std::vector<Upload> uploads() const;
    std::optional<Upload> upload(const std::string& id) const;
    // Requests that reached the PUT host.
    int putCount() const;

private:
    FakeReply prepare(const RecordedRequest& request);
    FakeReply resume(const std::string& id);
    FakeReply complete(const std::string& id);
    FakeReply put(const RecordedRequest& request, const std::string& id);
    FakeReply preparedReply(const Upload& upload);
    FakeReply withFault(const RecordedRequest& request, const std::function<FakeReply()>& act);

    FakeService& service_;
    mutable std::mutex mutex_;
    std::map<std::string, Upload> uploads_;
    int nextId_ = 1;
    int putCount_ = 0;
    JsonMembers uploadHeaders_;
    std::function<std::string(const std::string&)> uploadUrl_;
    FaultPicker faults_;
};

}  // namespace vt::test
