/*
 * Reads the info file of a bundle whole, parses it as JSON and returns its id and version, giving
 * up with nullopt at the first step that fails.
 */
#include "update/BundleInfo.h"

#include "text/JsonReader.h"

#include <fstream>
#include <iterator>

namespace vt {

std::optional<BundleInfo> BundleInfo::read(const std::filesystem::path& bundle)
{
    std::ifstream in(bundle / fileName, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return std::nullopt;
    auto json = JsonReader::parseOnce(text);
    if (!json)
        return std::nullopt;
    const std::string* id = json->stringAt("id");
    const std::string* version = json->stringAt("version");
    if (!id || !version)
        return std::nullopt;
    // Copies both texts, so the result does not depend on `json`.
    return BundleInfo{*id, *version};
}

}  // namespace vt
