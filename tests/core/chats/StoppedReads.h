#pragma once

// Chat reads stopped partway, as a user stops them, each on a worker that
// outlives its read as a pool's workers do: what a read leaves with the
// worker's allocator stays there unless it is given back.

#include "chats/ChatFile.h"
#include "chats/ChatParserSet.h"

#include <condition_variable>
#include <mutex>
#include <semaphore>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace vt::testing {

// A ChatGPT export of `count` of the smallest conversations that make a row.
inline std::string smallestChatGptExport(size_t count) {
    const std::string one = R"({"mapping":{"a":{"message":{"author":{"role":"user"},"content":{"text":"x"}}}}})";
    std::string text = "[";
    text.reserve(count * (one.size() + 1) + 2);
    for (size_t i = 0; i < count; ++i) text += (i ? "," : "") + one;
    return text + "]";
}

// The standard parsers and one more format, whose file requests `stop` as it
// is read: a read of an export and then stoppingFile() has built the
// export's rows when its stop is requested.
inline ChatParserSet stoppingParsers(std::stop_source& stop) {
    ChatParserSet parsers = ChatParserSet::standard();
    parsers.jsonFormats.push_back(
        {"stopper", [](const EcmaValue& value) { return value.find(u"stopper") != nullptr; },
         [&stop](const EcmaValue&) {
             stop.request_stop();
             return std::vector<ChatConversation>(1);
         },
         [](const EcmaValue&) { return false; }});  // no array is one, which lets arrays stream
    return parsers;
}

inline ChatFile stoppingFile() { return ChatFile{u"stop.json", u"{\"stopper\":1}", {}, {}}; }

// Runs each piece of work on a thread of its own, which then stays alive and
// idle until this ends.
class KeptWorkers {
public:
    template <class Work>
    void run(Work work) {
        std::binary_semaphore finished(0);
        threads_.emplace_back([&](std::stop_token end) {
            work();
            finished.release();
            std::mutex mutex;
            std::condition_variable_any idle;
            std::unique_lock lock(mutex);
            idle.wait(lock, end, [] { return false; });
        });
        finished.acquire();
    }

private:
    std::vector<std::jthread> threads_;  // asked to end and joined as this ends
};

}  // namespace vt::testing
