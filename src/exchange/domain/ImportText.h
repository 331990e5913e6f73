#pragma once
// Text files as the importers read them.
#include <optional>
#include <string>
#include <string_view>

namespace qlk::exchange {

// The file's bytes up to its first zero byte; nothing when it cannot be read.
std::optional<std::string> ReadTextFileBytes(const std::string& path);

// Valid UTF-8 (a leading byte-order mark dropped) stays as it is; anything else is taken as
// GBK and converted.
std::string DecodeImportText(std::string_view bytes);

}  // namespace qlk::exchange
