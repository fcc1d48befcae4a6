#pragma once

#include "chats/ChatConversation.h"
#include "text/EcmaValue.h"

#include <vector>

namespace vt {

// Google Takeout's My Activity JSON of Gemini Apps ("gemini_takeout_activity").
class GeminiActivityJson {
public:
    static bool recognises(const EcmaValue& value);
    static std::vector<ChatConversation> parse(const EcmaValue& value);

    // One element of a top-level array, for reading a large export element by
    // element (see ChatJsonFormat).
    static bool isGeminiRecord(const EcmaValue& element);
    // An entry's prompt record as an object {at, prompt, answer}, or null when
    // parse would take none from it; parseGathered groups such records as
    // parse groups those of the entries.
    static EcmaValue gather(EcmaValue&& element);
    static std::vector<ChatConversation> parseGathered(EcmaValue&& gathered);
};

}  // namespace vt
