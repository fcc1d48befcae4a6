#include "chats/ChatExportReader.h"

#include "chats/ChatIntake.h"
#include "chats/ChatReadCeiling.h"
#include "chats/ChatReadError.h"
#include "chats/ChatReadStopped.h"
#include "chats/ChatRowBuilder.h"
#include "chats/ClaudeLinksError.h"
#include "text/EcmaString.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vt {

namespace {

const char* const kUnexpected = "Couldn't read this file. Upload the export exactly as downloaded.";

std::string skippedRemark(const std::vector<std::u16string>& names) {
    return "Left out " + EcmaString::toUtf8(ChatIntake::nameList(names)) + ": " +
           (names.size() == 1 ? "it holds" : "they hold") + " no conversations.";
}

std::string tooLargeRemark(const std::vector<std::u16string>& names) {
    return "Left out " + EcmaString::toUtf8(ChatIntake::nameList(names)) + ": " +
           (names.size() == 1 ? "it is" : "they are") + " too large to read.";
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

// Builds each kept conversation's row (one with messages, numbered among the
// kept ones) the moment the conversation arrives, so that a large export never
// sits in memory as all its conversations; withdraw() undoes the latest ones,
// with the room their rows gave the budget and a failure of theirs. A row
// that would pass the read's ceiling on rows' text is not kept; the reader of
// its file sees the ceiling passed and withdraws the file.
class RowCollector {
public:
    RowCollector(MemoryBudget& budget, ChatReadCeiling& ceiling) : budget_(budget), ceiling_(ceiling) {}

    ChatConversationSink sink{[this](ChatConversation&& c) { take(std::move(c)); }, [this](size_t n) { withdraw(n); },
                              [this](ChatConversation&& c, const ChatConversationSink::MessageFeed& feed) {
                                  takeFed(std::move(c), feed);
                              }};
    std::vector<ChatRow> rows;           // of the first kept conversations, all of them unless `failure`
    std::vector<std::string> platforms;  // of every kept conversation
    size_t empty = 0;                    // conversations left out for having no messages
    std::exception_ptr failure;          // the first row that could not be built

    RowCollector(const RowCollector&) = delete;
    RowCollector& operator=(const RowCollector&) = delete;

private:
    // What one conversation taken left behind, to be undone by withdraw().
    struct Taken {
        bool kept = false;  // it had messages
        size_t text = 0;    // its row's text, counted against the ceiling
    };

    void take(ChatConversation&& conversation) {
        ceiling_.checkStop();
        const bool kept = !conversation.messages.empty();
        if (!kept) {
            taken_.push_back({});
            ++empty;
            return;
        }
        platforms.push_back(conversation.platform);
        taken_.push_back({true, 0});
        if (failure || ceiling_.rowTextPassed()) return;
        try {
            keep(ChatRowBuilder::build(conversation, platforms.size() - 1, &ceiling_));
        } catch (const ChatReadStopped&) {
            throw;  // the read's own end, not this row's
        } catch (const ChatReadCeiling::Passed&) {
            throw;
        } catch (...) {
            fail(std::current_exception());
        }
    }

    // The same for a conversation whose messages arrive one by one: its row is
    // built as they come, and none of them is kept. When the feed throws,
    // nothing is recorded.
    void takeFed(ChatConversation&& conversation, const ChatConversationSink::MessageFeed& feed) {
        ceiling_.checkStop();
        const size_t position = platforms.size();
        std::optional<ChatRowBuilder::Stream> row;
        std::exception_ptr rowFailure;
        const bool building = !failure && !ceiling_.rowTextPassed();
        if (building) {
            try {
                row.emplace(conversation, position, 0, &ceiling_);
            } catch (...) {
                rowFailure = std::current_exception();
            }
        }
        size_t messages = 0;
        feed([&](ChatMessage&& message) {
            ceiling_.checkStop();  // outside the row's try: the stop leaves through the feed
            ++messages;
            if (!row || rowFailure) return;
            try {
                row->add(message);
            } catch (const ChatReadStopped&) {
                throw;  // the read's own end, not this row's
            } catch (const ChatReadCeiling::Passed&) {
                throw;
            } catch (...) {
                rowFailure = std::current_exception();
            }
        });
        if (messages == 0) {
            taken_.push_back({});
            ++empty;
            return;
        }
        platforms.push_back(conversation.platform);
        taken_.push_back({true, 0});
        if (!building) return;
        if (rowFailure) {
            fail(rowFailure);
            return;
        }
        try {
            keep(row->finish());
        } catch (...) {
            fail(std::current_exception());
        }
    }

    // The row of the conversation taken last, when the ceiling has room for it.
    void keep(ChatRow&& row) {
        const size_t text = textBytes(row);
        taken_.back().text = text;
        if (!ceiling_.takeRowText(text)) return;
        rows.push_back(std::move(row));
        budget_.raise(3 * text);
    }

    void fail(std::exception_ptr error) {
        failure = std::move(error);
        failedAt_ = taken_.size() - 1;
    }

    void withdraw(size_t count) {
        for (; count > 0; --count) {
            const Taken last = taken_.back();
            taken_.pop_back();
            if (!last.kept) {
                --empty;
                continue;
            }
            platforms.pop_back();
            ceiling_.giveRowText(last.text);
            if (rows.size() > platforms.size()) {
                rows.pop_back();
                budget_.lower(3 * last.text);
            }
            if (failure && failedAt_ == taken_.size()) failure = nullptr;
        }
    }

    static size_t textBytes(const ChatRow& row) {
        size_t bytes = row.key.size() + row.platform.size() + row.title.size() + row.preview.size() +
                       row.filename.size() + row.jsonl.size();
        for (const auto& flag : row.flags) bytes += flag.size();
        return bytes;
    }

    MemoryBudget& budget_;
    ChatReadCeiling& ceiling_;
    std::vector<Taken> taken_;  // per conversation taken, in order
    size_t failedAt_ = 0;       // the conversation whose row set `failure`
};

size_t largestFile(const std::vector<ChatFile>& files) {
    size_t largest = 0;
    for (const auto& file : files) {
        std::error_code error;
        const uintmax_t onDisk = file.path.empty() ? 0 : std::filesystem::file_size(file.path, error);
        largest = std::max({largest, file.bytes.size(), file.text.size(), error ? size_t{0} : size_t(onDisk)});
    }
    return largest;
}

}  // namespace

ChatRead ChatExportReader::readOrThrow(const std::vector<ChatFile>& files, std::stop_token stop) const {
    MemoryBudget budget(kBaseBytes + 4 * largestFile(files), kTextAllowance);
    ChatReadCeiling ceiling = ceiling_;
    ceiling.setStop(std::move(stop));
    RowCollector collected(budget, ceiling);
    ChatIntake::Result intake = ChatIntake(parsers_).read(files, collected.sink, budget, ceiling);
    for (const auto& platform : collected.platforms) {
        if (platform != collected.platforms.front()) {
            throw ChatReadError(u"These files come from different apps. Upload one app's export at a time.");
        }
    }
    if (collected.failure) std::rethrow_exception(collected.failure);
    ceiling.checkStop();  // before the sort of what may be many rows
    std::vector<ChatRow> rows = std::move(collected.rows);
    const size_t empty = collected.empty;
    // Newest first; ISO texts of one form sort as time; undated rows last; ties
    // keep their found order.
    std::stable_sort(rows.begin(), rows.end(), [](const ChatRow& a, const ChatRow& b) {
        return a.updatedAt.value_or("") > b.updatedAt.value_or("");
    });

    std::vector<std::string> remarks;
    if (!intake.skipped.empty()) remarks.push_back(skippedRemark(intake.skipped));
    if (!intake.tooLarge.empty()) remarks.push_back(tooLargeRemark(intake.tooLarge));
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

ChatRead ChatExportReader::readOrFail(const std::vector<ChatFile>& files, std::stop_token stop) const {
    try {
        return readOrThrow(files, std::move(stop));
    } catch (const ClaudeLinksError& e) {
        return failure(EcmaString::toUtf8(e.message()), e.links());
    } catch (const ChatReadError& e) {
        return failure(EcmaString::toUtf8(e.message()));
    } catch (const std::exception&) {
        return failure(kUnexpected);
    }
}

ChatRead ChatExportReader::read(const std::vector<ChatFile>& files, std::stop_token stop) const {
    ChatRead read = readOrFail(files, stop);
    // Whatever a stopped read's work ended in on the way out, it has no result.
    ChatReadStopped::throwIfRequested(stop);
    return read;
}

}  // namespace vt
