/*
 * Tells the kind of a parsed value and finds object members by name. A look-up first seeks the
 * object among the few indexed lately; if it is not there, the object is scanned into the next
 * slot and then probed by the hash of the name's head. Objects with too many names are walked on
 * each look-up instead. Since objects are recognised by their place in the parse, the slots must
 * be reset whenever a new text is parsed.
 */
#include "text/JsonView.h"

#include <algorithm>

namespace vt {

JsonView::Kind JsonView::kind() const {
    // An absent view reads as Null too; only the bool conversion tells it from a null in the text.
    if (!present_) return Kind::Null;
    using simdjson::dom::element_type;
    switch (element_.type()) {
    case element_type::OBJECT: return Kind::Object;
    case element_type::ARRAY: return Kind::Array;
    case element_type::STRING: return Kind::String;
    case element_type::INT64: return Kind::Int;
    case element_type::UINT64: return Kind::UInt;
    case element_type::DOUBLE: return Kind::Double;
    case element_type::BOOL: return Kind::Bool;
    case element_type::NULL_VALUE: return Kind::Null;
    }
    return Kind::Null;
}

JsonView JsonView::Document::find(simdjson::dom::element element, std::string_view key, uint64_t keyHead) {
    const Id id = idOf(element);
    // The object last looked in is the likeliest.
    Scanned* scanned = scanned_[last_].id == id ? &scanned_[last_] : nullptr;
    for (size_t i = 0; !scanned && i < kObjects; ++i) {
        if (scanned_[i].id == id) {
            scanned = &scanned_[i];
            last_ = i;
        }
    }
    if (!scanned) {
        const simdjson::dom::object object = element.get_object().value_unsafe();
        Scanned& slot = scanned_[next_];
        slot.id = {};  // its index is overwritten now, whether or not the object fits
        if (!scan(slot, object)) {
            // Too many members to keep: walk them, every one, since of a
            // name given twice the last one counts.
            JsonView found;
            for (auto at = object.begin(); at != object.end(); ++at) {
                if (sameKey(at.key(), key)) found = JsonView(at.value(), this);
            }
            return found;
        }
        slot.id = id;
        last_ = next_;
        // Slots are refilled in turn: 0, 1, 2, 3, then 0 again. A scan that fails returns before
        // this, so its slot is the next to be used.
        next_ = (next_ + 1) % kObjects;
        scanned = &slot;
    }
    // The probe ends because at most 24 of the 64 buckets are filled, so an empty one always
    // follows.
    for (size_t bucket = bucketOf(keyHead);; bucket = (bucket + 1) % kBuckets) {
        const uint8_t entry = scanned->buckets[bucket];
        if (entry == 0) return {};
        if (sameName(*scanned, entry - 1, key, keyHead)) return JsonView(scanned->values[entry - 1], this);
    }
}

// Indexes the object's members into the slot; false when it has too many.
bool JsonView::Document::scan(Scanned& slot, simdjson::dom::object object) {
    slot.buckets.fill(0);
    size_t count = 0;
    for (auto at = object.begin(); at != object.end(); ++at) {
        const std::string_view key = at.key();
        const uint64_t keyHead = head(key);
        size_t bucket = bucketOf(keyHead);
        while (slot.buckets[bucket] != 0 && !sameName(slot, slot.buckets[bucket] - 1, key, keyHead)) {
            bucket = (bucket + 1) % kBuckets;
        }
        if (slot.buckets[bucket] != 0) {
            slot.values[slot.buckets[bucket] - 1] = at.value();  // the last one wins
            continue;
        }
        // Checked after the repeat test, so only different names count: 24 names with repeats fit,
        // a 25th name does not.
        if (count == kMembers) return false;
        slot.keys[count] = key;
        slot.heads[count] = keyHead;
        slot.values[count] = at.value();
        // Stores the index plus one, as 0 marks an empty bucket: the first member is kept as 1.
        slot.buckets[bucket] = static_cast<uint8_t>(++count);
    }
    return true;
}

std::optional<std::string_view> JsonView::stringAt(std::string_view key) const {
    const JsonView value = find(key);
    if (!value.isString()) return std::nullopt;
    return value.asString();
}

JsonView JsonView::objectAt(std::string_view key) const {
    const JsonView value = find(key);
    return value.isObject() ? value : JsonView();
}

}  // namespace vt
