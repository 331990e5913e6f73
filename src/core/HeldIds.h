#pragma once
// Ids a window holds between its read and its writes (an opened order, a shown detail, a history
// list), known by the order file's stamp at the read. Another program's restore stamps the file
// anew, and the same ids then name other orders: the window writes nothing from them.
#include <cstdint>
#include <optional>

namespace qlk::core {

class HeldIds {
public:
    // The window reads its ids now.
    void Read();
    // Whether the window's ids were read before a switch of the data. The run takes the switched
    // data and the seller is told; the window then closes or reads again, having written nothing.
    bool RefusedAsStale() const;

private:
    std::optional<std::int32_t> stamp_;
};

}  // namespace qlk::core
