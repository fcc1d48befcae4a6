#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace vt {

// The one gate for web addresses that leave the application: only http and
// https with a host pass.
namespace WebLink {

std::optional<QUrl> checked(const QString& text);

}  // namespace WebLink

}  // namespace vt
