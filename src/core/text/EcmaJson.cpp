#include "text/EcmaJson.h"

#include "text/EcmaNumber.h"
#include "text/Utf8.h"

#include <cmath>

namespace vt {

namespace {

bool isJsonSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

int hexValue(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

class Parser {
public:
    explicit Parser(std::u16string_view text) : text_(text) {}

    std::optional<EcmaValue> run();

private:
    struct Frame {
        bool isObject;
        EcmaValue::Array elements;
        EcmaValue::Object members;
        std::u16string key;
    };

    void skipSpace() {
        while (pos_ < text_.size() && isJsonSpace(text_[pos_])) ++pos_;
    }
    bool atEnd() const { return pos_ >= text_.size(); }
    char16_t peek() const { return text_[pos_]; }

    bool parseString(std::u16string& out);
    bool parseNumber(double& out);
    bool parseLiteral(std::u16string_view word);
    bool parseScalar(EcmaValue& out);

    std::u16string_view text_;
    size_t pos_ = 0;
};

bool Parser::parseLiteral(std::u16string_view word) {
    if (text_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
}

bool Parser::parseString(std::u16string& out) {
    ++pos_;  // opening quote
    size_t runStart = pos_;
    while (true) {
        if (atEnd()) return false;
        char16_t c = peek();
        if (c == u'"') {
            out.append(text_.substr(runStart, pos_ - runStart));
            ++pos_;
            return true;
        }
        if (c < 0x20) return false;
        if (c != u'\\') {
            ++pos_;
            continue;
        }
        out.append(text_.substr(runStart, pos_ - runStart));
        ++pos_;
        if (atEnd()) return false;
        char16_t e = peek();
        ++pos_;
        switch (e) {
            case u'"': out.push_back(u'"'); break;
            case u'\\': out.push_back(u'\\'); break;
            case u'/': out.push_back(u'/'); break;
            case u'b': out.push_back(u'\b'); break;
            case u'f': out.push_back(u'\f'); break;
            case u'n': out.push_back(u'\n'); break;
            case u'r': out.push_back(u'\r'); break;
            case u't': out.push_back(u'\t'); break;
            case u'u': {
                if (pos_ + 4 > text_.size()) return false;
                int value = 0;
                for (int k = 0; k < 4; ++k) {
                    int h = hexValue(text_[pos_ + static_cast<size_t>(k)]);
                    if (h < 0) return false;
                    value = value * 16 + h;
                }
                pos_ += 4;
                out.push_back(static_cast<char16_t>(value));
                break;
            }
            default: return false;
        }
        runStart = pos_;
    }
}

bool Parser::parseNumber(double& out) {
    size_t start = pos_;
    if (peek() == u'-') ++pos_;
    if (atEnd()) return false;
    if (peek() == u'0') {
        ++pos_;
    } else if (isDigit(peek())) {
        while (!atEnd() && isDigit(peek())) ++pos_;
    } else {
        return false;
    }
    if (!atEnd() && peek() == u'.') {
        ++pos_;
        if (atEnd() || !isDigit(peek())) return false;
        while (!atEnd() && isDigit(peek())) ++pos_;
    }
    if (!atEnd() && (peek() == u'e' || peek() == u'E')) {
        ++pos_;
        if (!atEnd() && (peek() == u'+' || peek() == u'-')) ++pos_;
        if (atEnd() || !isDigit(peek())) return false;
        while (!atEnd() && isDigit(peek())) ++pos_;
    }
    std::string literal;
    literal.reserve(pos_ - start);
    for (size_t i = start; i < pos_; ++i) literal.push_back(static_cast<char>(text_[i]));
    out = EcmaNumber::fromJsonLiteral(literal);
    return true;
}

bool Parser::parseScalar(EcmaValue& out) {
    char16_t c = peek();
    if (c == u'"') {
        std::u16string s;
        if (!parseString(s)) return false;
        out = EcmaValue::string(std::move(s));
        return true;
    }
    if (c == u'-' || isDigit(c)) {
        double d = 0;
        if (!parseNumber(d)) return false;
        out = EcmaValue::number(d);
        return true;
    }
    if (parseLiteral(u"true")) {
        out = EcmaValue::boolean(true);
        return true;
    }
    if (parseLiteral(u"false")) {
        out = EcmaValue::boolean(false);
        return true;
    }
    if (parseLiteral(u"null")) {
        out = EcmaValue();
        return true;
    }
    return false;
}

std::optional<EcmaValue> Parser::run() {
    std::vector<Frame> stack;
    EcmaValue result;
    bool haveResult = false;

    // Each turn reads one value start, or closes containers.
    while (true) {
        skipSpace();
        if (atEnd()) return std::nullopt;
        EcmaValue value;
        bool complete = false;
        char16_t c = peek();
        if (c == u'[' || c == u'{') {
            if (stack.size() >= EcmaJson::kMaxDepth) return std::nullopt;
            ++pos_;
            stack.push_back(Frame{c == u'{', {}, {}, {}});
            skipSpace();
            if (atEnd()) return std::nullopt;
            char16_t close = c == u'{' ? u'}' : u']';
            if (peek() == close) {
                ++pos_;
                Frame frame = std::move(stack.back());
                stack.pop_back();
                value = frame.isObject ? EcmaValue::object() : EcmaValue::array();
                complete = true;
            } else if (c == u'{') {
                if (peek() != u'"') return std::nullopt;
                if (!parseString(stack.back().key)) return std::nullopt;
                skipSpace();
                if (atEnd() || peek() != u':') return std::nullopt;
                ++pos_;
                continue;
            } else {
                continue;
            }
        } else {
            if (!parseScalar(value)) return std::nullopt;
            complete = true;
        }

        // Attach the finished value and close every container that ends here.
        while (complete) {
            if (stack.empty()) {
                result = std::move(value);
                haveResult = true;
                break;
            }
            Frame& top = stack.back();
            if (top.isObject) {
                top.members.emplace_back(std::move(top.key), std::move(value));
                top.key.clear();
            } else {
                top.elements.push_back(std::move(value));
            }
            skipSpace();
            if (atEnd()) return std::nullopt;
            char16_t next = peek();
            ++pos_;
            if (next == u',') {
                if (top.isObject) {
                    skipSpace();
                    if (atEnd() || peek() != u'"') return std::nullopt;
                    if (!parseString(top.key)) return std::nullopt;
                    skipSpace();
                    if (atEnd() || peek() != u':') return std::nullopt;
                    ++pos_;
                }
                complete = false;
            } else if (next == (top.isObject ? u'}' : u']')) {
                Frame frame = std::move(top);
                stack.pop_back();
                value = frame.isObject ? EcmaValue::objectFromMembers(std::move(frame.members))
                                       : EcmaValue::array(std::move(frame.elements));
            } else {
                return std::nullopt;
            }
        }
        if (haveResult) break;
    }
    skipSpace();
    if (!atEnd()) return std::nullopt;
    return result;
}

void appendHex4(std::string& out, char16_t c) {
    static const char* digits = "0123456789abcdef";
    out += "\\u";
    out.push_back(digits[(c >> 12) & 0xF]);
    out.push_back(digits[(c >> 8) & 0xF]);
    out.push_back(digits[(c >> 4) & 0xF]);
    out.push_back(digits[c & 0xF]);
}

}  // namespace

std::optional<EcmaValue> EcmaJson::parse(std::u16string_view text) { return Parser(text).run(); }

void EcmaJson::appendQuoted(std::string& out, std::u16string_view text) {
    out.push_back('"');
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        switch (c) {
            case u'"': out += "\\\""; continue;
            case u'\\': out += "\\\\"; continue;
            case u'\b': out += "\\b"; continue;
            case u'\f': out += "\\f"; continue;
            case u'\n': out += "\\n"; continue;
            case u'\r': out += "\\r"; continue;
            case u'\t': out += "\\t"; continue;
            default: break;
        }
        if (c < 0x20) {
            appendHex4(out, c);
        } else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            Utf8::append(out, 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            appendHex4(out, c);
        } else {
            Utf8::append(out, c);
        }
    }
    out.push_back('"');
}

void EcmaJson::append(std::string& out, const EcmaValue& value) {
    switch (value.kind()) {
        case EcmaValue::Kind::Null: out += "null"; return;
        case EcmaValue::Kind::Bool: out += value.asBool() ? "true" : "false"; return;
        case EcmaValue::Kind::Number:
            out += std::isfinite(value.asNumber()) ? EcmaNumber::toString(value.asNumber()) : "null";
            return;
        case EcmaValue::Kind::String: appendQuoted(out, value.asString()); return;
        case EcmaValue::Kind::Array: {
            out.push_back('[');
            bool first = true;
            for (const auto& element : value.asArray()) {
                if (!first) out.push_back(',');
                first = false;
                append(out, element);
            }
            out.push_back(']');
            return;
        }
        case EcmaValue::Kind::Object: {
            out.push_back('{');
            bool first = true;
            for (const auto& [key, member] : value.members()) {
                if (!first) out.push_back(',');
                first = false;
                appendQuoted(out, key);
                out.push_back(':');
                append(out, member);
            }
            out.push_back('}');
            return;
        }
    }
}

std::string EcmaJson::stringify(const EcmaValue& value) {
    std::string out;
    append(out, value);
    return out;
}

}  // namespace vt
