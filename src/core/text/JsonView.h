#pragma once

#include "text/JsonValue.h"

#include <simdjson.h>

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace vt {

// A look at one value of a text that a JsonReader has parsed, where the
// parser holds it: nothing is copied or built, so reading a record costs no
// allocations. Valid until that reader parses again.
//
// It reads as the decoded JsonValue would: numbers have the same kinds, and
// an object's look-ups see the last member of a name (as a dict does when a
// key is given twice). A default-made view is absent, and look-ups on it or on
// a value of another kind give absent views, so chains of look-ups need no
// checks in between; `->` makes it read like the pointer JsonValue hands out.
class JsonView {
public:
    using Kind = JsonValue::Kind;
    struct Member;
    class Document;
    template <typename Container>
    class Range;
    using Elements = Range<simdjson::dom::array>;
    using Members = Range<simdjson::dom::object>;

    JsonView() = default;
    // `document`: what the views of one parsed text share; kept by the reader.
    JsonView(simdjson::dom::element element, Document* document)
        : element_(element), document_(document), present_(true) {}

    explicit operator bool() const { return present_; }
    const JsonView* operator->() const { return this; }
    const JsonView& operator*() const { return *this; }

    Kind kind() const;
    bool isNull() const { return kind() == Kind::Null; }
    bool isString() const { return kind() == Kind::String; }
    bool isArray() const { return present_ && element_.is_array(); }
    bool isObject() const { return present_ && element_.is_object(); }

    // Payload accessors; calling one for another kind is a programming error.
    bool asBool() const { return element_.get_bool().value_unsafe(); }
    int64_t asInt() const { return element_.get_int64().value_unsafe(); }
    uint64_t asUInt() const { return element_.get_uint64().value_unsafe(); }
    double asDouble() const { return element_.get_double().value_unsafe(); }
    std::string_view asString() const { return element_.get_string().value_unsafe(); }
    Elements asArray() const;
    // In the order of the text, names given twice included.
    Members asObject() const;

    // The member's value (the last one of that name), or absent.
    JsonView find(std::string_view key) const;
    // The member when it is a string or an object; absent otherwise.
    std::optional<std::string_view> stringAt(std::string_view key) const;
    JsonView objectAt(std::string_view key) const;

private:
    static JsonView itemAt(const simdjson::dom::array::iterator& at, Document* document);
    static Member itemAt(const simdjson::dom::object::iterator& at, Document* document);

    simdjson::dom::element element_;
    Document* document_ = nullptr;
    bool present_ = false;
};

// What the views of one parsed text share: the members of the objects looked
// up in lately. A
// record's rules look up a dozen names in the same few objects, so each of
// those is walked once, not once per name.
class JsonView::Document {
public:
    // For a newly parsed text.
    void reset() {
        for (Scanned& object : scanned_) object.id = {};
    }
    // The member named `key` (the last of that name) of `object`, or absent;
    // `keyHead` is head(key).
    JsonView find(simdjson::dom::element object, std::string_view key, uint64_t keyHead);

private:
    friend class JsonView;
    // An element is where it lies in the parse (its document and place), so
    // its bytes tell one object from another without reading the parse.
    using Id = std::array<uint64_t, 2>;
    static_assert(sizeof(simdjson::dom::element) == sizeof(Id) &&
                  std::is_trivially_copyable_v<simdjson::dom::element>);
    static Id idOf(const simdjson::dom::element& element) {
        Id id;
        std::memcpy(id.data(), &element, sizeof id);
        return id;
    }
    static constexpr size_t kObjects = 4;
    static constexpr size_t kMembers = 24;
    static constexpr size_t kBuckets = 64;  // a power of two, well above kMembers
    static_assert(std::has_single_bit(kBuckets) && kBuckets > 2 * kMembers);
    struct Scanned {
        Id id{};  // of the object scanned; none has all zero
        // Member i + 1 by the hash of its head, open addressing; 0 is empty.
        // A name given twice keeps one entry, the last value's.
        std::array<uint8_t, kBuckets> buckets;
        // Each name's length and first seven bytes, which settle most
        // comparisons without reaching for the name itself.
        std::array<uint64_t, kMembers> heads;
        std::array<std::string_view, kMembers> keys;
        std::array<simdjson::dom::element, kMembers> values;
    };
    // The top bits of a Fibonacci hash of the head.
    static size_t bucketOf(uint64_t head) {
        return (head * 0x9E3779B97F4A7C15ULL) >> (64 - std::countr_zero(kBuckets));
    }
    static bool sameName(const Scanned& object, size_t member, std::string_view key, uint64_t keyHead) {
        return object.heads[member] == keyHead && (key.size() <= 7 || object.keys[member] == key);
    }
    bool scan(Scanned& slot, simdjson::dom::object object);

    // The length in the top byte, then up to seven bytes of the name, loaded
    // without reading past its end and without a loop. Names up to seven
    // bytes are told apart by it alone, so it must keep every byte: the two
    // overlapping loads below line up only in little-endian order.
    static_assert(std::endian::native == std::endian::little);
    static uint64_t head(std::string_view key) {
        const size_t size = key.size();
        const char* bytes = key.data();
        uint64_t low = 0;
        if (size >= 8) {
            std::memcpy(&low, bytes, 8);
            low &= 0x00FFFFFFFFFFFFFFULL;
        } else if (size >= 4) {
            uint32_t first = 0;
            uint32_t last = 0;
            std::memcpy(&first, bytes, 4);
            std::memcpy(&last, bytes + size - 4, 4);
            low = first | (uint64_t{last} << (8 * (size - 4)));
        } else if (size > 0) {
            low = uint64_t{static_cast<unsigned char>(bytes[0])} |
                  (uint64_t{static_cast<unsigned char>(bytes[size / 2])} << (8 * (size / 2))) |
                  (uint64_t{static_cast<unsigned char>(bytes[size - 1])} << (8 * (size - 1)));
        }
        return low | (uint64_t{size < 255 ? size : 255} << 56);
    }

    std::array<Scanned, kObjects> scanned_;
    size_t next_ = 0;
    size_t last_ = 0;
};

struct JsonView::Member {
    std::string_view key;
    JsonView value;
};

// The elements of an array or the members of an object, each as a view.
template <typename Container>
class JsonView::Range {
public:
    using Base = decltype(std::declval<const Container&>().begin());

    class iterator {
    public:
        iterator(Base at, Document* document) : at_(at), document_(document) {}
        auto operator*() const { return JsonView::itemAt(at_, document_); }
        iterator& operator++() {
            ++at_;
            return *this;
        }
        bool operator!=(const iterator& other) const { return at_ != other.at_; }

    private:
        Base at_;
        Document* document_;
    };

    Range(Container container, Document* document) : container_(container), document_(document) {}
    iterator begin() const { return {container_.begin(), document_}; }
    iterator end() const { return {container_.end(), document_}; }
    size_t size() const { return container_.size(); }
    bool empty() const { return !(container_.begin() != container_.end()); }

private:
    Container container_;
    Document* document_;
};

inline JsonView JsonView::itemAt(const simdjson::dom::array::iterator& at, Document* document) {
    return JsonView(*at, document);
}

inline JsonView::Member JsonView::itemAt(const simdjson::dom::object::iterator& at, Document* document) {
    return Member{at.key(), JsonView(at.value(), document)};
}

// Inline, so that the head of a name written in the code is worked out as
// the program is compiled.
inline JsonView JsonView::find(std::string_view key) const {
    if (!isObject()) return {};
    return document_->find(element_, key, Document::head(key));
}

inline JsonView::Elements JsonView::asArray() const {
    return Elements(element_.get_array().value_unsafe(), document_);
}

inline JsonView::Members JsonView::asObject() const {
    return Members(element_.get_object().value_unsafe(), document_);
}

}  // namespace vt
