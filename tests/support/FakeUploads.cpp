/*
 * Plays the server side of an upload in memory. A POST declares a hash and a size and gets an id
 * and an address, a PUT to that address records the hash and length of what arrived, and a last
 * POST compares the two. The constructor registers the routes, whose handlers pass through
 * withFault before they reach prepare, resume, complete or put. These share the map of uploads
 * under mutex_, which isn't recursive, so code that runs with it held must not call a member that
 * locks it again.
 */
#include "support/FakeUploads.h"

#include "text/JsonReader.h"
#include "text/JsonWriter.h"

#include <openssl/evp.h>

#include <cstdio>

namespace vt::test {

namespace {

FakeReply error(int status, const std::string& message) {
    return FakeReply::json(status, JsonWriter::write(JsonValue::object({{"error", JsonValue::string(message)}})));
}

FakeReply conflict(const std::string& id, const std::string& status) {
    return FakeReply::json(409, JsonWriter::write(JsonValue::object({
                                    {"error", JsonValue::string("This content was already sent.")},
                                    {"existing_id", JsonValue::string(id)},
                                    {"existing_status", JsonValue::string(status)},
                                })));
}

}  // namespace

std::string FakeUploads::sha256Hex(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // EVP_Digest sets length to the bytes written, 32 for SHA-256, so the loop yields 64 hex
    // digits. Each byte takes two, and pair has a third place for the terminating null.
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    std::string hex;
    char pair[3];
    for (unsigned int i = 0; i < length; ++i) {
        std::snprintf(pair, sizeof pair, "%02x", digest[i]);
        hex += pair;
    }
    return hex;
}

// The handlers keep a pointer to this object, so it must stay alive for as long as the service may
// still answer requests on these routes.
FakeUploads::FakeUploads(FakeService& service) : service_(service) {
    uploadHeaders_ = {{"content-type", JsonValue::string("application/octet-stream")},
                      {"x-amz-checksum", JsonValue::string("signed")}};
    uploadUrl_ = [&service](const std::string& id) {
        return service.origin(kPutHost) + "/put/" + id + "?X-Amz-Signature=abc%2F";
    };
    // The token is checked before the fault picker runs, so a request answered with 401 never
    // reaches the picker. The PUT route calls withFault directly and needs no bearer token.
    const auto guarded = [this](const RecordedRequest& request, auto act) {
        if (!service_.authorized(request)) return error(401, "Sign in again.");
        return withFault(request, act);
    };
    service.route("POST", "/api/contribute/uploads", [this, guarded](const RecordedRequest& request, const auto&) {
        return guarded(request, [&] { return prepare(request); });
    });
    service.route("POST", "/api/contribute/uploads/(.+)/resume",
                  [this, guarded](const RecordedRequest& request, const std::vector<std::string>& captures) {
                      return guarded(request, [&] { return resume(captures.at(0)); });
                  });
    service.route("POST", "/api/contribute/uploads/(.+)/complete",
                  [this, guarded](const RecordedRequest& request, const std::vector<std::string>& captures) {
                      return guarded(request, [&] { return complete(captures.at(0)); });
                  });
    service.route(
        "PUT", "/put/(.+)",
        [this](const RecordedRequest& request, const std::vector<std::string>& captures) {
            return withFault(request, [&] { return put(request, captures.at(0)); });
        },
        kPutHost);
}

void FakeUploads::setUploadHeaders(JsonMembers headers) {
    std::lock_guard lock(mutex_);
    uploadHeaders_ = std::move(headers);
}

void FakeUploads::setUploadUrl(std::function<std::string(const std::string& id)> make) {
    std::lock_guard lock(mutex_);
    uploadUrl_ = std::move(make);
}

void FakeUploads::setFaults(FaultPicker picker) {
    std::lock_guard lock(mutex_);
    faults_ = std::move(picker);
}

// An upload with the same id is replaced. nextId_ doesn't move on, so a seeded "up_1" would be
// overwritten by the first successful prepare; choose ids of another form.
void FakeUploads::seed(Upload upload) {
    std::lock_guard lock(mutex_);
    uploads_[upload.id] = std::move(upload);
}

std::vector<FakeUploads::Upload> FakeUploads::uploads() const {
    std::lock_guard lock(mutex_);
    std::vector<Upload> all;
    // The map orders ids as strings, not by age: "up_10" comes before "up_2".
    for (const auto& [id, upload] : uploads_) all.push_back(upload);
    return all;
}

std::optional<FakeUploads::Upload> FakeUploads::upload(const std::string& id) const {
    std::lock_guard lock(mutex_);
    const auto found = uploads_.find(id);
    if (found == uploads_.end()) return std::nullopt;
    return found->second;
}

int FakeUploads::putCount() const {
    std::lock_guard lock(mutex_);
    return putCount_;
}

FakeReply FakeUploads::withFault(const RecordedRequest& request, const std::function<FakeReply()>& act) {
    FaultPicker picker;
    {
        // The picker is copied under the lock but called without it, so it may itself call
        // upload() or putCount(), and act can take the lock in its turn.
        std::lock_guard lock(mutex_);
        picker = faults_;
    }
    const Fault fault = picker ? picker(request) : Fault{};
    // Refuse returns before act, so a refused PUT isn't counted in putCount_ and leaves the upload
    // as it was.
    if (fault.kind == Fault::Kind::Refuse) return fault.reply;
    FakeReply reply = act();
    if (fault.kind == Fault::Kind::ActThenDelay) reply.delay = fault.delay;
    if (fault.kind == Fault::Kind::ActThenDrop) reply.dropMidReply = true;
    // Here act has already run: its changes to the upload stay, and just its reply is thrown away.
    if (fault.kind == Fault::Kind::ActThenReply) return fault.reply;
    return reply;
}

// The caller must hold mutex_, since uploadHeaders_ and uploadUrl_ are read here. A function given
// to setUploadUrl therefore runs under the lock.
FakeReply FakeUploads::preparedReply(const Upload& upload) {
    return FakeReply::ok(JsonWriter::write(JsonValue::object({
        {"id", JsonValue::string(upload.id)},
        {"upload_url", JsonValue::string(uploadUrl_(upload.id))},
        {"upload_headers", JsonValue::object(uploadHeaders_)},
    })));
}

FakeReply FakeUploads::prepare(const RecordedRequest& request) {
    const auto body = JsonReader::parseOnce(request.body);
    const std::string* sha = body ? body->stringAt("content_sha256") : nullptr;
    const auto size = body ? body->int64At("byte_size") : std::nullopt;
    if (!sha || !size) return error(400, "The upload description is incomplete.");
    std::lock_guard lock(mutex_);
    // A known hash conflicts whatever the status of its upload, so preparing the same content
    // twice without any PUT gives 409 with the first id and "prepared". The declared size plays no
    // part.
    for (const auto& [id, upload] : uploads_) {
        if (upload.contentSha256 == *sha) return conflict(id, upload.status);
    }
    Upload upload;
    upload.id = "up_" + std::to_string(nextId_++);
    upload.prepareBody = *body;
    upload.contentSha256 = *sha;
    upload.byteSize = *size;
    uploads_[upload.id] = upload;
    return preparedReply(upload);
}

FakeReply FakeUploads::resume(const std::string& id) {
    std::lock_guard lock(mutex_);
    const auto found = uploads_.find(id);
    if (found == uploads_.end()) return error(404, "No such upload.");
    return preparedReply(found->second);
}

FakeReply FakeUploads::complete(const std::string& id) {
    std::lock_guard lock(mutex_);
    const auto found = uploads_.find(id);
    if (found == uploads_.end()) return error(404, "No such upload.");
    Upload& upload = found->second;
    // Once completed, an upload isn't compared again, so a repeated complete succeeds too. Before
    // any PUT receivedSha256 is empty and differs from every declared hash, which gives 422 even
    // for a declared size of 0.
    if (upload.status != "uploaded") {
        if (upload.receivedSha256 != upload.contentSha256 || upload.receivedBytes != upload.byteSize)
            return error(422, "The uploaded file doesn't match what was described.");
        upload.status = "uploaded";
    }
    return FakeReply::ok(R"({"status": "complete"})");
}

FakeReply FakeUploads::put(const RecordedRequest& request, const std::string& id) {
    std::lock_guard lock(mutex_);
    // Counted before the lookup, so a PUT for an unknown id raises putCount_ though it gets 404.
    ++putCount_;
    const auto found = uploads_.find(id);
    if (found == uploads_.end()) return error(404, "No such upload.");
    Upload& upload = found->second;
    ++upload.puts;
    // Each PUT overwrites what the last one left, and a wrong body is still answered with 200; the
    // mismatch shows up in complete.
    upload.receivedSha256 = sha256Hex(request.body);
    upload.receivedBytes = static_cast<int64_t>(request.body.size());
    upload.putHeaders = request.headers;
    return FakeReply{200, ""};
}

}  // namespace vt::test
