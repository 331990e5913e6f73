#pragma once
// The recipient's address as an order stores it, whichever road wrote the order.
#include <string>

namespace qlk::orders {

// The detail address with its town in front, once: a detail the user or the file already began
// with the town keeps it as it stands.
inline std::string DetailWithTown(const std::string& town, const std::string& detail) {
    return detail.starts_with(town) ? detail : town + detail;
}

}  // namespace qlk::orders
