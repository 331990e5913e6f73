#include "exchange/domain/ImportRow.h"

#include <algorithm>

namespace qlk::exchange {

void ImportRow::Set(std::string_view column, Variant value) {
    if (columns_.empty()) columns_.reserve(48);
    for (auto& [name, stored] : columns_)
        if (name == column) {
            stored = std::move(value);
            return;
        }
    columns_.emplace_back(std::string(column), std::move(value));
}

void ImportRow::Remove(std::string_view column) {
    std::erase_if(columns_, [&](const auto& entry) { return entry.first == column; });
}

const Variant* ImportRow::Find(std::string_view column) const {
    for (const auto& [name, stored] : columns_)
        if (name == column) return &stored;
    return nullptr;
}

std::string ImportRow::Text(std::string_view column) const {
    const Variant* value = Find(column);
    return value ? value->ToString() : std::string();
}

}  // namespace qlk::exchange
