/*
 * Counts whole megabytes, dropping the rest: 1572864 bytes give "1MB".
 */
#include "exchange/domain/ImportText.h"

namespace qlk::exchange {

std::string MegabytesText(std::uint64_t bytes) { return std::to_string(bytes >> 20) + "MB"; }

}  // namespace qlk::exchange
