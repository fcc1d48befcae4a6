/*
 * Builds, tests and edits JSON values held in one variant, whose active alternative gives the
 * kind. Objects are flat vectors of key and value pairs, so look-ups scan them and the vector's
 * order is the property order. Two routes keep that order: set() places one member at a time in an
 * object already in order, while objectFromMembers() takes a whole list, folds repeated keys first
 * and then moves array-index keys to the front. Both rely on isArrayIndex() to tell the two groups
 * of keys apart.
 */
#include "text/EcmaValue.h"

#include "text/SeededHash.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <unordered_map>
#include <vector>

namespace vt {

EcmaValue EcmaValue::boolean(bool b) {
    EcmaValue v;
    v.data_ = b;
    return v;
}

EcmaValue EcmaValue::number(double d) {
    EcmaValue v;
    v.data_ = d;
    return v;
}

EcmaValue EcmaValue::string(std::u16string s) {
    EcmaValue v;
    v.data_ = std::move(s);
    return v;
}

EcmaValue EcmaValue::array(Array elements) {
    EcmaValue v;
    v.data_ = std::move(elements);
    return v;
}

EcmaValue EcmaValue::object() {
    EcmaValue v;
    v.data_ = Object{};
    return v;
}

bool EcmaValue::truthy() const {
    switch (kind()) {
        case Kind::Null: return false;
        case Kind::Bool: return asBool();
        // Zero of either sign and NaN are false; NaN needs its own test because it compares
        // unequal to 0.
        case Kind::Number: return asNumber() != 0 && !std::isnan(asNumber());
        case Kind::String: return !asString().empty();
        case Kind::Array:
        case Kind::Object: return true;
    }
    return false;
}

// The pointer leads into the member vector, so adding a member to this object can leave it
// dangling.
const EcmaValue* EcmaValue::find(std::u16string_view key) const {
    if (!isObject()) return nullptr;
    for (const auto& [k, v] : members()) {
        if (k == key) return &v;
    }
    return nullptr;
}

const std::u16string* EcmaValue::stringAt(std::u16string_view key) const {
    const EcmaValue* v = find(key);
    return v && v->isString() ? &v->asString() : nullptr;
}

const EcmaValue* EcmaValue::objectAt(std::u16string_view key) const {
    const EcmaValue* v = find(key);
    return v && v->isObject() ? v : nullptr;
}

const EcmaValue* EcmaValue::arrayAt(std::u16string_view key) const {
    const EcmaValue* v = find(key);
    return v && v->isArray() ? v : nullptr;
}

bool EcmaValue::isArrayIndex(std::u16string_view key, uint32_t& index) {
    // 4294967294 has ten digits, so a longer key cannot qualify, and ten digits cannot overflow
    // the 64-bit sum.
    if (key.empty() || key.size() > 10) return false;
    // "0" is an index but "01" is not, as only the canonical spelling counts.
    if (key.size() > 1 && key[0] == u'0') return false;
    uint64_t value = 0;
    for (char16_t c : key) {
        if (c < u'0' || c > u'9') return false;
        value = value * 10 + static_cast<uint64_t>(c - u'0');
    }
    if (value > 4294967294ULL) return false;
    // Written only on success; callers must not read index after a false result.
    index = static_cast<uint32_t>(value);
    return true;
}

void EcmaValue::set(std::u16string key, EcmaValue value) {
    // Throws std::bad_variant_access when this value is not an object.
    auto& object = std::get<Object>(data_);
    for (auto& member : object) {
        if (member.first == key) {
            member.second = std::move(value);
            return;
        }
    }
    uint32_t index = 0;
    if (!isArrayIndex(key, index)) {
        object.emplace_back(std::move(key), std::move(value));
        return;
    }
    // Index keys already stand first in ascending order, so the new one goes before the first
    // larger index or the first other key: "3" set on "1", "5", "a" lands before "5".
    auto position = std::find_if(object.begin(), object.end(), [&](const Member& m) {
        uint32_t other = 0;
        return !isArrayIndex(m.first, other) || other > index;
    });
    object.emplace(position, std::move(key), std::move(value));
}

namespace {

// Objects up to this size find repeated keys by comparing every pair, which
// beats hashing for the small objects JSON is mostly made of.
constexpr size_t kLinearKeyLimit = 24;

// Keeps the first position of each key and the last value given for it.
EcmaValue::Object uniqueMembers(EcmaValue::Object members) {
    // Compacts in place: slots below kept hold the distinct keys so far. With a:1, b:2, a:3, c:4
    // the third member overwrites a's value, c moves into slot 2, and the erase leaves a:3, b:2,
    // c:4.
    if (members.size() <= kLinearKeyLimit) {
        size_t kept = 0;
        for (size_t i = 0; i < members.size(); ++i) {
            size_t same = 0;
            while (same < kept && members[same].first != members[i].first) ++same;
            if (same < kept) {
                members[same].second = std::move(members[i].second);
            } else if (kept != i) {
                // Reached only once a repeat has opened a gap, so a member is never moved onto
                // itself.
                members[kept++] = std::move(members[i]);
            } else {
                ++kept;
            }
        }
        members.erase(members.begin() + static_cast<std::ptrdiff_t>(kept), members.end());
        return members;
    }
    // Positions first, while every key still sits where the views point.
    std::unordered_map<std::u16string_view, size_t, SeededHash> positions;
    positions.reserve(members.size());
    std::vector<size_t> target(members.size());
    std::vector<bool> first(members.size());
    for (size_t i = 0; i < members.size(); ++i) {
        // The map's size before insertion is the next free slot, so distinct keys are numbered 0,
        // 1, 2 in order of first appearance; a repeat gets the slot already given.
        auto [it, inserted] = positions.try_emplace(members[i].first, positions.size());
        target[i] = it->second;
        first[i] = inserted;
    }
    EcmaValue::Object unique(positions.size());
    for (size_t i = 0; i < members.size(); ++i) {
        // The key is taken from its first occurrence only, while each later value overwrites the
        // one before. No look-up may follow, since moving a key can invalidate the view stored in
        // the map.
        if (first[i]) unique[target[i]].first = std::move(members[i].first);
        unique[target[i]].second = std::move(members[i].second);
    }
    return unique;
}

}  // namespace

EcmaValue EcmaValue::objectFromMembers(Object members) {
    Object unique = uniqueMembers(std::move(members));
    // Array-index keys go first in ascending order; the rest keep their order.
    std::vector<std::pair<uint32_t, size_t>> indexKeys;
    for (size_t i = 0; i < unique.size(); ++i) {
        uint32_t index = 0;
        if (isArrayIndex(unique[i].first, index)) indexKeys.emplace_back(index, i);
    }
    EcmaValue v;
    if (indexKeys.empty()) {
        v.data_ = std::move(unique);
        return v;
    }
    // Keys are distinct and canonical by now, so no two indexes are equal and the order is fully
    // settled by number: "b", "10", "a", "2" becomes "2", "10", "b", "a".
    std::sort(indexKeys.begin(), indexKeys.end());
    Object ordered;
    ordered.reserve(unique.size());
    std::vector<bool> taken(unique.size(), false);
    for (const auto& [index, i] : indexKeys) {
        ordered.push_back(std::move(unique[i]));
        // Marks a moved-from member so that the second pass does not append its emptied remains.
        taken[i] = true;
    }
    for (size_t i = 0; i < unique.size(); ++i) {
        if (!taken[i]) ordered.push_back(std::move(unique[i]));
    }
    v.data_ = std::move(ordered);
    return v;
}

}  // namespace vt
