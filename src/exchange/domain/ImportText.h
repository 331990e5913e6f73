#pragma once
// Texts the importers' messages share.
#include <cstdint>
#include <string>

namespace qlk::exchange {

// "64MB": a limit as the user's messages name it.
std::string MegabytesText(std::uint64_t bytes);

}  // namespace qlk::exchange
