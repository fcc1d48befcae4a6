/*
 * Builds a conversations list as JSON text, where conversations differ only in id, title, message
 * texts and update time.
 */
#pragma once

#include <string>

namespace vt::testing {

// A ChatGPT conversations list of `count` conversations, each a question and an answer.
inline std::string chatGptExport(int count, const std::string& prefix = "c") {
    // Ids count up from the prefix, which goes in unescaped and so must need no JSON escaping: "c"
    // gives c0, c1, updated at 1700000000, 1700000001.
    std::string out = "[";
    for (int c = 0; c < count; ++c) {
        const std::string id = prefix + std::to_string(c);
        out += (c ? "," : "") + std::string(R"({"title":"Title )") + id +
               R"(","create_time":1700000000,"update_time":)" + std::to_string(1700000000 + c) +
               R"(,"conversation_id":")" + id + R"(","current_node":"a","mapping":{)"
               R"("q":{"message":{"author":{"role":"user"},"content":{"content_type":"text","parts":["Question )" + id +
               R"("]}},"parent":null,"children":["a"]},)"
               R"("a":{"message":{"author":{"role":"assistant"},"content":{"content_type":"text","parts":["Answer )" + id +
               R"("]}},"parent":"q","children":[]}}})";
    }
    // A count of zero or less skips the loop and gives "[]".
    return out + "]";
}

}  // namespace vt::testing
