/*
 * Reads an upload's id, address and header map from JSON, returning them only once all three are
 * read.
 */
#include "service/Prepared.h"

#include "service/WireReader.h"

namespace vt {

Prepared Prepared::decode(const JsonValue& value) {
    const WireReader reader(value, "Prepared");
    Prepared prepared;
    prepared.id = reader.text("id");
    prepared.upload_url = reader.text("upload_url");
    prepared.upload_headers = reader.textMap("upload_headers");
    return prepared;
}

}  // namespace vt
