#pragma once

#include "chats/ChatRead.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <vector>

namespace vt::test {

// A chat reader for leaving a read: a read of `held` goes on until its stop is
// requested (or a safety limit passes), notes whether it saw the stop, and
// then returns `late` all the same, as a reader would that was busy when it
// was stopped; any other read returns `prompt` at once. Shared by the test and
// the workers that read.
class HeldChatReader {
public:
    static constexpr std::chrono::seconds kSafetyLimit{30};

    std::filesystem::path held = "/exports/held.zip";
    ChatRead late;
    ChatRead prompt;

    int heldStarted() const { return started_; }
    int stopsSeen() const { return stopsSeen_; }
    int heldReturned() const { return returned_; }

    // The model's reader function, holding this reader.
    static std::function<ChatRead(const std::vector<std::filesystem::path>&, std::stop_token)> function(
        std::shared_ptr<HeldChatReader> reader) {
        return [reader](const std::vector<std::filesystem::path>& locations, std::stop_token stop) {
            return reader->read(locations, stop);
        };
    }

private:
    ChatRead read(const std::vector<std::filesystem::path>& locations, const std::stop_token& stop) {
        if (locations.empty() || locations.front() != held) return prompt;
        ++started_;
        std::mutex mutex;
        std::condition_variable_any never;
        std::unique_lock lock(mutex);
        never.wait_for(lock, stop, kSafetyLimit, [] { return false; });  // ends early only on the stop
        if (stop.stop_requested()) ++stopsSeen_;
        ++returned_;
        return late;
    }

    std::atomic<int> started_{0};
    std::atomic<int> stopsSeen_{0};
    std::atomic<int> returned_{0};
};

}  // namespace vt::test
