#pragma once
// Text files as the importers read them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qlk::exchange {

// The file's bytes; nothing when it cannot be read. A file of more
// than `maxBytes` is not read at all, and `tooLarge` tells so.
std::optional<std::string> ReadTextFileBytes(const std::string& path, std::uint64_t maxBytes, bool& tooLarge);

// "64MB": a limit as the user's messages name it.
std::string MegabytesText(std::uint64_t bytes);

}  // namespace qlk::exchange
