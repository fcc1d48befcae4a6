/*
 * Adds up the heap bytes behind a JSON value, walking it with an explicit stack of pointers into
 * it. A container adds its own buffer and queues its children; that buffer already covers their
 * slots, so a child adds only what it allocates itself. Sizes go by capacity, not length, because
 * spare room is held too.
 */
#include "chats/ChatValueBytes.h"

#include "text/MemoryBudget.h"

#include <vector>

namespace vt {

ChatValueBytes ChatValueBytes::ofString(size_t units) {
    // A string of 63 units counts as structure, one of 64 as text; the other field stays 0.
    ChatValueBytes bytes;
    (units < kShortUnits ? bytes.structure : bytes.text) = MemoryBudget::u16String(units);
    return bytes;
}

ChatValueBytes ChatValueBytes::of(const EcmaValue& value) {
    // Without recursion: a value may nest as deep as the JSON reader allows.
    ChatValueBytes bytes;
    std::vector<const EcmaValue*> pending{&value};
    while (!pending.empty()) {
        const EcmaValue& v = *pending.back();
        pending.pop_back();
        switch (v.kind()) {
            case EcmaValue::Kind::String: {
                const ChatValueBytes s = ofString(v.asString().capacity());
                bytes.structure += s.structure;
                bytes.text += s.text;
                break;
            }
            case EcmaValue::Kind::Array:
                bytes.structure += MemoryBudget::allocation(v.asArray().capacity() * sizeof(EcmaValue));
                for (const auto& element : v.asArray()) pending.push_back(&element);
                break;
            case EcmaValue::Kind::Object:
                bytes.structure += MemoryBudget::allocation(v.members().capacity() * sizeof(EcmaValue::Member));
                for (const auto& [key, member] : v.members()) {
                    bytes.structure += MemoryBudget::u16String(key.capacity());
                    pending.push_back(&member);
                }
                break;
            default: break;
        }
    }
    return bytes;
}

}  // namespace vt
