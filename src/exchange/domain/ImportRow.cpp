#include "exchange/domain/ImportRow.h"

#include <algorithm>

namespace qlk::exchange {

std::uint32_t ImportRow::KeyOf(std::string_view column) {
    if (column.empty()) return 0;
    const auto byte = [&](std::size_t at) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(column[at]));
    };
    return static_cast<std::uint32_t>(column.size() & 0xFF) << 24 | byte(column.size() / 2) << 16 |
           byte(column.size() >= 2 ? column.size() - 2 : 0) << 8 | byte(column.size() - 1);
}

std::size_t ImportRow::PlaceOf(std::string_view column) const {
    const std::uint32_t key = KeyOf(column);
    for (std::size_t i = 0; i < keys_.size(); ++i)
        if (keys_[i] == key && columns_[i].first == column) return i;
    return columns_.size();
}

void ImportRow::Set(std::string_view column, Variant value) {
    if (columns_.empty()) {
        columns_.reserve(48);
        keys_.reserve(48);
    }
    const std::size_t place = PlaceOf(column);
    if (place < columns_.size()) {
        columns_[place].second = std::move(value);
        return;
    }
    columns_.emplace_back(std::string(column), std::move(value));
    keys_.push_back(KeyOf(column));
}

void ImportRow::Remove(std::string_view column) {
    const std::size_t place = PlaceOf(column);
    if (place == columns_.size()) return;
    columns_.erase(columns_.begin() + static_cast<std::ptrdiff_t>(place));
    keys_.erase(keys_.begin() + static_cast<std::ptrdiff_t>(place));
}

const Variant* ImportRow::Find(std::string_view column) const {
    const std::size_t place = PlaceOf(column);
    return place < columns_.size() ? &columns_[place].second : nullptr;
}

std::string ImportRow::Text(std::string_view column) const {
    const Variant* value = Find(column);
    return value ? value->ToString() : std::string();
}

}  // namespace qlk::exchange
