#include "chats/ChatExportReader.h"

#include "chats/ChatIntake.h"
#include "chats/ChatReadCeiling.h"
#include "chats/ChatReadError.h"
#include "chats/ChatReadStopped.h"
#include "chats/ChatRowBuilder.h"
#include "chats/ClaudeLinksError.h"
#include "text/EcmaString.h"
#include "text/ReleaseElsewhere.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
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
// with the room their rows gave the budget and a failure of theirs. What the
// rows hold, and the record kept of each conversation taken, count against
// the read's cap on rows' memory; a row that would pass it is not kept, and
// the reader of its file sees the cap passed and withdraws the file.
class RowCollector {
public:
    RowCollector(MemoryBudget& budget, ChatReadCeiling& ceiling) : budget_(budget), ceiling_(ceiling) {}

    ChatConversationSink sink{[this](ChatConversation&& c) { take(std::move(c)); }, [this](size_t n) { withdraw(n); },
                              [this](ChatConversation&& c, const ChatConversationSink::MessageFeed& feed) {
                                  takeFed(std::move(c), feed);
                              }};
    std::vector<ChatRow> rows;   // of the first kept conversations, all of them unless `failure`
    size_t empty = 0;            // conversations left out for having no messages
    std::exception_ptr failure;  // the first row that could not be built

    // Whether the kept conversations come from more than one platform.
    bool mixed() const {
        return std::count_if(platforms_.begin(), platforms_.end(), [](const auto& p) { return p.second > 0; }) > 1;
    }

    RowCollector(const RowCollector&) = delete;
    RowCollector& operator=(const RowCollector&) = delete;
    // Rows still here when the read ends early (its stop, a failure) may be
    // millions of small strings: they are freed as a large tree is, so that
    // a stopped read ends without waiting for them.
    ~RowCollector() {
        if (rows.size() > kRowsFreedElsewhereFrom) {
            ReleaseElsewhere::awaiting(std::make_pair(std::move(rows), std::move(taken_)), ceiling_.stop());
        }
    }

private:
    // What one conversation taken left behind, to be undone by withdraw().
    struct Taken {
        size_t held = 0;      // what its record and row hold, counted against the cap
        size_t text = 0;      // its row's text, which raised the budget
        uint8_t platform = 0;  // 1 + its platform's place in platforms_; 0 when it had no messages
    };
    // A vector's elements cost up to three times their size: its capacity
    // runs to twice what it holds, and the old buffer lives on while it grows.
    static constexpr size_t kTrackedBytes = 3 * sizeof(Taken);
    // Freeing this many rows takes some milliseconds.
    static constexpr size_t kRowsFreedElsewhereFrom = 4096;
    static constexpr size_t kRowBytes = 3 * sizeof(ChatRow);

    static size_t stringHeap(const std::string& text) {
        return text.capacity() > std::string().capacity() ? MemoryBudget::allocation(text.capacity() + 1) : 0;
    }

    // The heap bytes a row holds beside itself: its strings as allocated.
    static size_t heapOf(const ChatRow& row) {
        size_t bytes = MemoryBudget::allocation(row.flags.capacity() * sizeof(std::string));
        for (const std::string* text : {&row.key, &row.platform, &row.title, &row.preview, &row.filename, &row.jsonl}) {
            bytes += stringHeap(*text);
        }
        for (const auto& flag : row.flags) bytes += stringHeap(flag);
        return bytes + (row.updatedAt ? stringHeap(*row.updatedAt) : 0);
    }

    // Records a conversation taken, its record paid; answers whether rows are still made.
    bool track(const std::string* platform) {
        Taken taken{kTrackedBytes};
        if (platform) {
            taken.platform = platformPlace(*platform);
            ++platforms_[taken.platform - 1].second;
            ++kept_;
        } else {
            ++empty;
        }
        taken_.push_back(taken);
        ceiling_.takeRowMemory(kTrackedBytes);
        return !failure && !ceiling_.rowMemoryPassed();
    }

    uint8_t platformPlace(const std::string& platform) {
        for (size_t i = 0; i < platforms_.size(); ++i) {
            if (platforms_[i].first == platform) return static_cast<uint8_t>(i + 1);
        }
        platforms_.emplace_back(platform, 0);
        return static_cast<uint8_t>(platforms_.size());
    }

    // Runs a part of a row's building and answers the row's own failure, if
    // any. A stop or a passed share is the read's end, not the row's: it goes on.
    template <typename Part>
    static std::exception_ptr rowPart(Part&& part) {
        try {
            part();
            return nullptr;
        } catch (const ChatReadStopped&) {
            throw;
        } catch (const ChatReadCeiling::Passed&) {
            throw;
        } catch (...) {
            return std::current_exception();
        }
    }

    void take(ChatConversation&& conversation) {
        ceiling_.checkStop();
        if (conversation.messages.empty()) {
            track(nullptr);
            return;
        }
        if (!track(&conversation.platform)) return;
        const size_t position = kept_ - 1;
        if (std::exception_ptr error = rowPart([&] { keep(ChatRowBuilder::build(conversation, position, &ceiling_)); })) {
            fail(std::move(error));
        }
    }

    // The same for a conversation whose messages arrive one by one: its row is
    // built as they come, and none of them is kept. When the feed throws,
    // nothing is recorded.
    void takeFed(ChatConversation&& conversation, const ChatConversationSink::MessageFeed& feed) {
        ceiling_.checkStop();
        std::optional<ChatRowBuilder::Stream> row;
        std::exception_ptr rowFailure;
        const bool building = !failure && !ceiling_.rowMemoryPassed();
        if (building) rowFailure = rowPart([&] { row.emplace(conversation, kept_, 0, &ceiling_); });
        size_t messages = 0;
        feed([&](ChatMessage&& message) {
            ceiling_.checkStop();  // outside rowPart: the stop leaves through the feed
            ++messages;
            if (!row || rowFailure) return;
            rowFailure = rowPart([&] { row->add(message); });
        });
        if (!track(messages == 0 ? nullptr : &conversation.platform) || messages == 0 || !building) return;
        if (rowFailure) {
            fail(rowFailure);
            return;
        }
        if (std::exception_ptr error = rowPart([&] { keep(row->finish()); })) fail(std::move(error));
    }

    // The row of the conversation taken last, when the cap has room for it.
    void keep(ChatRow&& row) {
        const size_t text = textBytes(row);
        const size_t held = kRowBytes + heapOf(row);
        taken_.back().held += held;
        if (!ceiling_.takeRowMemory(held)) return;
        taken_.back().text = text;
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
            ceiling_.giveRowMemory(last.held);
            if (last.platform == 0) {
                --empty;
                continue;
            }
            --platforms_[last.platform - 1].second;
            --kept_;
            if (rows.size() > kept_) {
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
    std::vector<std::pair<std::string, size_t>> platforms_;  // each platform met, and its kept conversations
    size_t kept_ = 0;           // conversations taken that had messages
    size_t failedAt_ = 0;       // the conversation whose row set `failure`
};

}  // namespace

ChatRead ChatExportReader::readOrThrow(const std::vector<ChatFile>& files, std::stop_token stop) const {
    MemoryBudget budget(kBaseBytes, kTextAllowance, parseMemoryFor(memoryBytes_));
    ChatReadCeiling ceiling = ceiling_;
    ceiling.setStop(std::move(stop));
    RowCollector collected(budget, ceiling);
    ChatIntake::Result intake = ChatIntake(parsers_).read(files, collected.sink, budget, ceiling);
    if (collected.mixed()) {
        throw ChatReadError(u"These files come from different apps. Upload one app's export at a time.");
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
