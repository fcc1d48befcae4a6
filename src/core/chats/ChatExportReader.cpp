#include "chats/ChatExportReader.h"

#include "chats/ChatIntake.h"
#include "chats/ChatReadError.h"
#include "chats/ChatRowBuilder.h"
#include "chats/ClaudeLinksError.h"
#include "text/EcmaString.h"

#include <algorithm>

namespace vt {

namespace {

const char* const kUnexpected = "Couldn't read this file. Upload the export exactly as downloaded.";

std::string skippedRemark(const std::vector<std::u16string>& names) {
    return "Left out " + EcmaString::toUtf8(ChatIntake::nameList(names)) + ": " +
           (names.size() == 1 ? "it holds" : "they hold") + " no conversations.";
}

std::string emptyRemark(size_t count) {
    return "Left out " + std::to_string(count) + " " + (count == 1 ? "conversation" : "conversations") +
           " with no messages.";
}

ChatRead failure(std::string message, std::vector<ChatRead::Link> links = {}) {
    ChatRead read;
    read.ok = false;
    read.error = std::move(message);
    read.links = std::move(links);
    return read;
}

}  // namespace

ChatRead ChatExportReader::readOrThrow(const std::vector<ChatFile>& files) const {
    ChatIntake::Result intake = ChatIntake(parsers_).read(files);

    std::vector<const ChatConversation*> kept;
    size_t empty = 0;
    for (const auto& c : intake.conversations) {
        if (c.messages.empty()) {
            ++empty;
        } else {
            kept.push_back(&c);
        }
    }
    for (const auto* c : kept) {
        if (c->platform != kept.front()->platform) {
            throw ChatReadError(u"These files come from different apps. Upload one app's export at a time.");
        }
    }

    std::vector<ChatRow> rows;
    rows.reserve(kept.size());
    for (size_t i = 0; i < kept.size(); ++i) rows.push_back(ChatRowBuilder::build(*kept[i], i));
    // Newest first; ISO texts of one form sort as time; undated rows last; ties
    // keep their found order.
    std::stable_sort(rows.begin(), rows.end(), [](const ChatRow& a, const ChatRow& b) {
        return a.updatedAt.value_or("") > b.updatedAt.value_or("");
    });

    std::vector<std::string> remarks;
    if (!intake.skipped.empty()) remarks.push_back(skippedRemark(intake.skipped));
    if (empty > 0) remarks.push_back(emptyRemark(empty));

    ChatRead read;
    read.ok = true;
    if (!remarks.empty()) {
        read.note = remarks.front();
        for (size_t i = 1; i < remarks.size(); ++i) *read.note += " " + remarks[i];
    }
    if (rows.empty()) read.error = "No conversations with messages found in this export.";
    read.rows = std::move(rows);
    return read;
}

ChatRead ChatExportReader::read(const std::vector<ChatFile>& files) const {
    try {
        return readOrThrow(files);
    } catch (const ClaudeLinksError& e) {
        return failure(EcmaString::toUtf8(e.message()), e.links());
    } catch (const ChatReadError& e) {
        return failure(EcmaString::toUtf8(e.message()));
    } catch (const std::exception&) {
        return failure(kUnexpected);
    }
}

}  // namespace vt
