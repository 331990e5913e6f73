#pragma once
// How SQLite stores a value bound to a column: by the column's affinity, which its declared type
// gives.
#include <optional>
#include <string_view>

#include "platform/data/Cells.h"

namespace qlk::data {

enum class Affinity { Text, Numeric, Integer, Real, Blob };

// By SQLite's rules for declared types.
Affinity AffinityOf(std::string_view declaredType);

// Whether a column of `affinity` stores a bound text as it is.
inline bool KeepsTextAsIs(Affinity affinity) { return affinity == Affinity::Text || affinity == Affinity::Blob; }

// What a read of the stored row gives for `bound`, bound to a column of `affinity`, where SQLite
// stores it as it is (an integer in a REAL column as the same number as a real); nothing where
// the affinity may turn it into something else (a text into a number column), which only a read
// of the row tells.
std::optional<Cell> StoredAsBound(Affinity affinity, const Cell& bound);

}  // namespace qlk::data
