#pragma once

#include <optional>
#include <string>

namespace vt {

// How an upload ended well: sent as the service's upload `id`, or the service
// already had this content.
class UploadOutcome {
public:
    static UploadOutcome uploaded(std::string id) { return UploadOutcome(std::move(id)); }
    static UploadOutcome duplicate() { return UploadOutcome(std::nullopt); }

    bool isDuplicate() const { return !id_.has_value(); }
    // The upload id when uploaded, nullopt for a duplicate.
    const std::optional<std::string>& uploadedId() const { return id_; }

    friend bool operator==(const UploadOutcome&, const UploadOutcome&) = default;

private:
    explicit UploadOutcome(std::optional<std::string> id) : id_(std::move(id)) {}
    std::optional<std::string> id_;
};

}  // namespace vt
