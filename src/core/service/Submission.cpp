/*
 * Decodes one submission from JSON and hashes it. Quote status, offer and subagent flag stay
 * optional, so an absent one is kept apart from an empty text, 0 or false.
 */
#include "service/Submission.h"

#include "service/WireHash.h"
#include "service/WireReader.h"

namespace vt {

Submission Submission::decode(const JsonValue& value) {
    const WireReader reader(value, "Submission");
    Submission submission;
    submission.id = reader.text("id");
    submission.source = reader.text("source");
    submission.title = reader.text("title");
    submission.status = reader.text("status");
    submission.quote_status = reader.optionalText("quote_status");
    submission.offered_cents = reader.optionalInteger("offered_cents");
    submission.is_subagent = reader.optionalBoolean("is_subagent");
    submission.created_at = reader.text("created_at");
    return submission;
}

// Covers the same eight members as the defaulted operator==, so equal submissions hash alike.
std::size_t Submission::hashValue() const {
    return WireHash()
        .add(id)
        .add(source)
        .add(title)
        .add(status)
        .add(quote_status)
        .add(offered_cents)
        .add(is_subagent)
        .add(created_at)
        .value();
}

}  // namespace vt
