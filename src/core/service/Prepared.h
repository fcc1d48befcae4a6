#pragma once

#include "text/JsonValue.h"

#include <map>
#include <string>

namespace vt {

// A prepared (or resumed) upload: its id and where and how to PUT the bytes.
struct Prepared {
    std::string id;
    std::string upload_url;
    std::map<std::string, std::string> upload_headers;  // sent with the PUT, exactly and only these

    // Throws DecodingError when the value is not a prepared upload.
    static Prepared decode(const JsonValue& value);
    friend bool operator==(const Prepared&, const Prepared&) = default;
};

}  // namespace vt
