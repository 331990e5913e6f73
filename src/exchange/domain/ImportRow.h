#pragma once
// One order row on its way into the order table: values by column name, in the order they were
// set. The importers build these on any thread; OrderRowWriter stores them.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/data/Variant.h"

namespace qlk::exchange {

// The values of a file that their columns could not take (letters in a number column) and that
// were left out: how many, and the first.
struct RefusedValues {
    int count = 0;
    int firstLine = 0;        // the row's line in its file
    std::string firstColumn;  // the order column

    void Note(int line, const std::string& column) { Add({1, line, column}); }
    // The first of both is the one of the lower line.
    void Add(const RefusedValues& other) {
        if (other.count == 0) return;
        if (count == 0 || other.firstLine < firstLine) {
            firstLine = other.firstLine;
            firstColumn = other.firstColumn;
        }
        count += other.count;
    }
};

class ImportRow {
public:
    // Sets or replaces a column's value.
    void Set(std::string_view column, Variant value);
    // No column set any more; the room stays for the next row.
    void Clear() {
        columns_.clear();
        keys_.clear();
        slots_.fill(0);
        refused = {};
    }
    bool Has(std::string_view column) const { return Find(column) != nullptr; }
    const Variant* Find(std::string_view column) const;
    // The value as text; "" when the column is not set.
    std::string Text(std::string_view column) const;
    const std::vector<std::pair<std::string, Variant>>& Columns() const { return columns_; }

    // The row appended to `packed` in a few bytes per column, and made again from them: rows
    // that wait take the bytes of their values instead of room of their own. Without `names`,
    // only the values go, for a row whose columns are those of the row packed before it.
    void PackInto(std::string& packed, bool names) const;
    // Makes this row the one packed at `at` of `packed`, and moves `at` past it. A row packed
    // without names takes the columns this row has, the row packed before it.
    void UnpackFrom(std::string_view packed, std::size_t& at);

    // Where the row came from in its file (1-based), for messages and the log.
    int sourceLine = 0;
    // Values of the file left out of the row while it was made.
    RefusedValues refused;

    // A hash of a column's name: names whose keys differ are not compared.
    static std::uint32_t KeyOf(std::string_view column);

private:
    std::size_t PlaceOf(std::string_view column, std::uint32_t key) const;
    void Index(std::size_t place);

    std::vector<std::pair<std::string, Variant>> columns_;
    std::vector<std::uint32_t> keys_;
    // The places of the first columns by their keys, open addressing, each place + 1; a row
    // has far fewer columns than slots, and the rest are looked for one by one.
    static constexpr std::size_t kSlots = 128;
    static constexpr std::size_t kIndexed = kSlots / 2;
    std::array<std::uint8_t, kSlots> slots_{};
};

}  // namespace qlk::exchange
