#pragma once

#include "sessions/DiscoveredSession.h"
#include "sessions/SessionIdentity.h"
#include "sessions/ValueEstimate.h"

#include <QString>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vt {

// One listed session: the file as discovered, its identity once read, where it
// stands, and the service's estimate. Identified by the file location.
struct SessionRow {
    struct State {
        enum class Kind {
            reading, unreadable, tooLarge, notASession, ready, grown, flagged, sent, duplicate, uploading, failed
        };
        Kind kind = Kind::reading;
        std::vector<std::string> flags;         // flagged: content flag codes
        std::optional<std::string> uploadId;    // sent: the service's upload id, if any
        double progress = 0;                    // uploading: 0 to 1
        QString message;                        // failed: the sentence that says why

        static State reading() { return {}; }
        static State unreadable() { return {Kind::unreadable, {}, {}, 0, {}}; }
        // Valid, but a line would take more memory to read than a read may.
        static State tooLarge() { return {Kind::tooLarge, {}, {}, 0, {}}; }
        static State notASession() { return {Kind::notASession, {}, {}, 0, {}}; }
        static State ready() { return {Kind::ready, {}, {}, 0, {}}; }
        static State grown() { return {Kind::grown, {}, {}, 0, {}}; }
        static State flagged(std::vector<std::string> codes) { return {Kind::flagged, std::move(codes), {}, 0, {}}; }
        static State sent(std::optional<std::string> id) { return {Kind::sent, {}, std::move(id), 0, {}}; }
        static State duplicate() { return {Kind::duplicate, {}, {}, 0, {}}; }
        static State uploading(double fraction) { return {Kind::uploading, {}, {}, fraction, {}}; }
        static State failed(QString why) { return {Kind::failed, {}, {}, 0, std::move(why)}; }

        friend bool operator==(const State&, const State&) = default;
    };

    struct Eligibility {
        enum class Kind { checking, eligible, needsReview, alreadySent, notEligible };
        Kind kind = Kind::checking;
        std::string reason;  // notEligible only

        friend bool operator==(const Eligibility&, const Eligibility&) = default;
    };

    DiscoveredSession session;
    std::optional<SessionIdentity> identity;
    State state;
    ValueEstimate estimate = ValueEstimate::pending();

    const std::filesystem::path& id() const { return session.url; }
    // The project folder's last dash-separated piece, from the path after "projects".
    std::string project() const;
    bool isSubagent() const;
    Instant modified() const { return session.modified; }
    Eligibility eligibility() const;
    // The estimate column's sort key: the high end when known and eligible in a sendable-like state, else 0.
    int64_t estimateHigh() const;
    bool sendable() const;
};

}  // namespace vt
