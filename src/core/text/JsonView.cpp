#include "text/JsonView.h"

#include <algorithm>
#include <limits>

namespace vt {

bool JsonView::isInfinity() const {
    const std::string& infinity = document_->infinity();
    if (infinity.empty()) return false;
    const std::string_view text = element_.get_string().value_unsafe();
    return text.size() == infinity.size() + 1 && text.starts_with(infinity);
}

JsonView::Kind JsonView::kind() const {
    if (!present_) return Kind::Null;
    using simdjson::dom::element_type;
    switch (element_.type()) {
    case element_type::OBJECT: return Kind::Object;
    case element_type::ARRAY: return Kind::Array;
    case element_type::STRING: return isInfinity() ? Kind::Double : Kind::String;
    case element_type::INT64: return Kind::Int;
    case element_type::UINT64: return Kind::UInt;
    case element_type::DOUBLE: return Kind::Double;
    case element_type::BOOL: return Kind::Bool;
    case element_type::NULL_VALUE: return Kind::Null;
    }
    return Kind::Null;
}

double JsonView::asDouble() const {
    if (element_.is_string()) {
        const double infinity = std::numeric_limits<double>::infinity();
        return asString().back() == '-' ? -infinity : infinity;
    }
    return element_.get_double().value_unsafe();
}

JsonView JsonView::find(std::string_view key) const {
    if (!isObject()) return {};
    return document_->find(element_.get_object().value_unsafe(), key);
}

JsonView JsonView::Document::find(simdjson::dom::object object, std::string_view key) {
    auto at = object.begin();
    if (!(at != object.end())) return {};
    const char* first = at.key_c_str();
    Scanned* scanned = nullptr;
    for (Scanned& candidate : scanned_) {
        if (candidate.first == first) scanned = &candidate;
    }
    if (!scanned) {
        Scanned& slot = scanned_[next_];
        size_t count = 0;
        for (; at != object.end() && count < kMembers; ++at, ++count) {
            slot.keys[count] = at.key();
            slot.heads[count] = head(slot.keys[count]);
            slot.values[count] = at.value();
        }
        if (at != object.end()) {
            // Too many members to keep: walk them, every one, since of a
            // name given twice the last one counts.
            JsonView found;
            for (at = object.begin(); at != object.end(); ++at) {
                if (sameKey(at.key(), key)) found = JsonView(at.value(), this);
            }
            return found;
        }
        slot.first = first;
        slot.count = count;
        next_ = (next_ + 1) % kObjects;
        scanned = &slot;
    }
    const uint64_t wanted = head(key);
    for (size_t i = scanned->count; i-- > 0;) {
        if (scanned->heads[i] != wanted) continue;
        if (key.size() <= 7 || scanned->keys[i] == key) return JsonView(scanned->values[i], this);
    }
    return {};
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
