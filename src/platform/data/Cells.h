#pragma once
// How the datasets keep their rows. A row is one block of bytes: a type byte and an end offset
// per column, then the values themselves, numbers in as few bytes as they need and texts inline.
// The rows a statement reads lie end to end in one arena for the whole result, which every
// dataset showing those rows (a query and its memory tables) shares; a row posted later gets a
// block of its own. A listed order line of 80 columns so takes a few hundred bytes, not kilobytes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/data/Variant.h"

namespace qlk::data {

// One value read in place: a text points into the row (or the Variant) it was read from.
struct Cell {
    enum Kind : std::uint8_t { Null, Integer, Real, Text };
    Kind kind = Null;
    std::int64_t integer = 0;
    double real = 0;
    std::string_view text;

    static Cell Of(const Variant& value);
    static Cell OfInteger(std::int64_t value) { return {Integer, value, 0, {}}; }
    static Cell OfReal(double value) { return {Real, 0, value, {}}; }
    static Cell OfText(std::string_view value) { return {Text, 0, 0, value}; }

    bool IsNull() const { return kind == Null; }
    bool IsNumber() const { return kind == Integer || kind == Real; }
    Variant ToVariant() const;
    // As Variant::ToString and ToDouble.
    std::string ToString() const;
    double ToDouble() const;
};

// Same kind and same value, as Variant's ==.
bool operator==(const Cell& a, const Cell& b);

// The order of CompareVariants.
int CompareCells(const Cell& a, const Cell& b, bool ignoreCase = false);

// Packed rows: the bytes `cells` take, writing them to `out`, and reading one back.
std::size_t PackedSize(std::span<const Cell> cells);
void Pack(std::span<const Cell> cells, std::byte* out);
Cell CellAt(const std::byte* row, int column);

// A row packed into a block of its own.
std::shared_ptr<const std::byte[]> PackOwned(std::span<const Cell> cells);
std::shared_ptr<const std::byte[]> PackOwned(const std::vector<Variant>& values);
// Every value of a packed row of `columns` columns.
std::vector<Variant> Unpack(const std::byte* row, int columns);

// Room for the rows of one result, taken in growing blocks that never move, so a row's address
// holds until the arena goes.
class RowArena {
public:
    RowArena() = default;
    RowArena(const RowArena&) = delete;
    RowArena& operator=(const RowArena&) = delete;

    std::byte* Allocate(std::size_t bytes);
    // Packs `cells` into the arena.
    const std::byte* Add(std::span<const Cell> cells);

private:
    // Packs `cells` in one pass into what is left of the current block, with 2-byte ends; null
    // when the row does not fit there or needs 4-byte ends.
    const std::byte* PackInRoom(std::span<const Cell> cells);

    std::vector<std::unique_ptr<std::byte[]>> blocks_;
    std::byte* next_ = nullptr;
    std::size_t left_ = 0;
    std::size_t blockSize_ = 4096;
};

}  // namespace qlk::data
