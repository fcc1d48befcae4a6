#pragma once

#include <QString>

#include <string>

namespace vt {

// Addresses of the service's own web pages and the host named in link labels.
namespace EarningsLinks {

// The service origin's page at `path` ("/dashboard"), whatever the origin's own path.
QString page(const std::string& origin, const QString& path);
// The origin's host ("vellumtide.example"); the origin itself when it has none.
QString host(const std::string& origin);

}  // namespace EarningsLinks

}  // namespace vt
