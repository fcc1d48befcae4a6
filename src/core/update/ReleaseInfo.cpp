/*
 * Turns the manifest's JSON text into a ReleaseInfo: the text is parsed first, then a reader picks
 * the fields out by name, with version and url required and the others left empty when absent.
 */
#include "update/ReleaseInfo.h"

#include "service/DecodingError.h"
#include "service/WireReader.h"
#include "update/UrlParts.h"

namespace vt {

ReleaseInfo ReleaseInfo::decode(std::string_view json)
{
    const JsonValue value = WireReader::parse(json, "ReleaseInfo");
    const WireReader reader(value, "ReleaseInfo");
    ReleaseInfo release;
    release.version = reader.text("version");
    release.url = reader.text("url");
    // Parsed only as a check: the result is dropped and the url stays as the manifest wrote it.
    if (!UrlParts::parse(release.url))
        throw DecodingError("ReleaseInfo.url is not a URL");
    release.notes = reader.optionalText("notes");
    release.sha256 = reader.optionalText("sha256");
    release.size = reader.optionalInteger("size");
    release.published_at = reader.optionalText("published_at");
    release.signature = reader.optionalText("signature");
    return release;
}

}  // namespace vt
