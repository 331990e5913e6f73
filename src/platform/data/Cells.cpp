/*
 * Packs a row of cells into one run of bytes and reads single columns back without decoding the
 * rest. After the header come one type byte per column, then the offset at which each column's
 * value ends, then the values themselves, so a value's start is the end of the column before it.
 * PackOwned gives a row memory of its own, while RowArena places many rows one after another in
 * shared blocks. Numbers are copied in the machine's own byte order, so packed rows are for use in
 * memory by the same kind of machine. Cells also convert to and from Variant and are compared here
 * for equality and for order.
 */
#include "platform/data/Cells.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace qlk::data {

namespace {

// The type byte of a packed value; small whole numbers take only the bytes they need.
enum Tag : std::uint8_t { kNull, kZero, kOne, kInt8, kInt16, kInt32, kInt64, kReal, kText };

// Row header: the column count (2 bytes) and whether the end offsets take 4 bytes instead of 2.
constexpr std::size_t kHeader = 3;

// Picks the narrowest form that holds the value: 127 takes one byte and 128 takes two. 0 and 1 are
// told by the tag alone and have no payload.
Tag IntegerTag(std::int64_t v) {
    if (v == 0) return kZero;
    if (v == 1) return kOne;
    if (v >= INT8_MIN && v <= INT8_MAX) return kInt8;
    if (v >= INT16_MIN && v <= INT16_MAX) return kInt16;
    if (v >= INT32_MIN && v <= INT32_MAX) return kInt32;
    return kInt64;
}

// Must agree with what WriteValue writes for the same cell, since buffers are sized from this sum
// before anything is written.
std::size_t PayloadSize(const Cell& cell) {
    switch (cell.kind) {
    case Cell::Null: return 0;
    case Cell::Real: return sizeof(double);
    case Cell::Text: return cell.text.size();
    case Cell::Integer: break;
    }
    switch (IntegerTag(cell.integer)) {
    case kInt8: return 1;
    case kInt16: return 2;
    case kInt32: return 4;
    case kInt64: return 8;
    default: return 0;
    }
}

std::size_t Payload(std::span<const Cell> cells) {
    std::size_t bytes = 0;
    for (const Cell& cell : cells) bytes += PayloadSize(cell);
    return bytes;
}

// The last end offset equals the whole payload, so testing the total covers every offset: 65535
// bytes still fit 2-byte ends, 65536 need 4-byte ones.
bool Wide(std::size_t payload) { return payload > UINT16_MAX; }

// Values lie unaligned between others, so they are copied out with memcpy rather than read through
// a cast pointer.
template <typename T>
T Read(const std::byte* at) {
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

template <typename T>
std::byte* Write(std::byte* at, T value) {
    std::memcpy(at, &value, sizeof value);
    return at + sizeof value;
}

// False for a null and for text that does not parse as a number; the caller then must not use
// `out`.
bool AsNumber(const Cell& cell, double& out) {
    if (cell.IsNumber()) {
        out = cell.ToDouble();
        return true;
    }
    return cell.kind == Cell::Text && TryStrToFloat(std::string(cell.text), out);
}

int Sign(int v) { return (v > 0) - (v < 0); }

}  // namespace

Cell Cell::Of(const Variant& value) {
    if (value.IsInteger()) return OfInteger(value.Integer());
    if (value.IsReal()) return OfReal(value.Real());
    if (value.IsText()) return OfText(value.Text());
    return {};
}

Variant Cell::ToVariant() const {
    switch (kind) {
    case Integer: return Variant(static_cast<long long>(integer));
    case Real: return Variant(real);
    case Text: return Variant(text);
    case Null: break;
    }
    return {};
}

std::string Cell::ToString() const {
    switch (kind) {
    case Integer: return std::to_string(integer);
    case Real: return FloatToStr(real);
    case Text: return std::string(text);
    case Null: break;
    }
    return {};
}

double Cell::ToDouble() const {
    switch (kind) {
    case Integer: return static_cast<double>(integer);
    case Real: return real;
    case Text: return StrToFloat(std::string(text));
    case Null: break;
    }
    return 0;
}

// Stricter than CompareCells: the kinds must match, so integer 1 and real 1.0 differ here although
// they compare as 0 there. Two nulls are equal.
bool operator==(const Cell& a, const Cell& b) {
    if (a.kind != b.kind) return false;
    switch (a.kind) {
    case Cell::Integer: return a.integer == b.integer;
    case Cell::Real: return a.real == b.real;
    case Cell::Text: return a.text == b.text;
    case Cell::Null: break;
    }
    return true;
}

int CompareCells(const Cell& a, const Cell& b, bool ignoreCase) {
    // Nulls sort before everything else: a null against a value gives 0 - 1 = -1, two nulls give
    // 0.
    if (a.IsNull() || b.IsNull()) return int(!a.IsNull()) - int(!b.IsNull());
    // Whole numbers are compared as such, because beyond 2^53 a double no longer tells neighbours
    // apart.
    if (a.kind == Cell::Integer && b.kind == Cell::Integer) return (a.integer > b.integer) - (a.integer < b.integer);
    double x, y;
    // One side must really be a number: 9 comes before the text "10" by value, while the texts "9"
    // and "10" are compared as text and order the other way. Text that does not parse falls
    // through to the text comparison.
    if ((a.IsNumber() || b.IsNumber()) && AsNumber(a, x) && AsNumber(b, y)) return (x > y) - (x < y);
    if (!ignoreCase && a.kind == Cell::Text && b.kind == Cell::Text) return Sign(a.text.compare(b.text));
    const std::string left = a.ToString(), right = b.ToString();
    if (ignoreCase) return Sign(strcasecmp(left.c_str(), right.c_str()));
    return Sign(left.compare(right));
}

namespace {

// Each column costs its tag plus its end offset, 1 + 2 or 1 + 4 bytes. For the cells 0, 300 and
// "abc" the payload is 0 + 2 + 3 = 5, so the row takes 3 + 3 * 3 + 5 = 17 bytes.
std::size_t PackedSizeOf(std::size_t columns, std::size_t payload) {
    return kHeader + columns * (Wide(payload) ? 5 : 3) + payload;
}

// Writes the value of `cell` at `at` and moves `at` past it; returns its tag.
Tag WriteValue(const Cell& cell, std::byte*& at) {
    switch (cell.kind) {
    case Cell::Null: return kNull;
    case Cell::Real: at = Write(at, cell.real); return kReal;
    case Cell::Text:
        // An empty text may have a null data pointer, which memcpy must not be given even for zero
        // bytes.
        if (!cell.text.empty()) std::memcpy(at, cell.text.data(), cell.text.size());
        at += cell.text.size();
        return kText;
    case Cell::Integer: break;
    }
    const Tag tag = IntegerTag(cell.integer);
    if (tag == kInt8) at = Write(at, static_cast<std::int8_t>(cell.integer));
    if (tag == kInt16) at = Write(at, static_cast<std::int16_t>(cell.integer));
    if (tag == kInt32) at = Write(at, static_cast<std::int32_t>(cell.integer));
    if (tag == kInt64) at = Write(at, cell.integer);
    return tag;
}

// One pass over the cells: the payload's size is known, so every tag, end and value is written
// as its cell is read.
void PackWithPayload(std::span<const Cell> cells, std::size_t payload, std::byte* out) {
    if (cells.size() > UINT16_MAX) throw std::length_error("a row has too many columns");
    const bool wide = Wide(payload);
    std::byte* tags = Write(out, static_cast<std::uint16_t>(cells.size()));
    *tags++ = std::byte{wide};
    std::byte* ends = tags + cells.size();
    std::byte* const data = ends + cells.size() * (wide ? 4 : 2);
    std::byte* at = data;
    for (size_t i = 0; i < cells.size(); ++i) {
        const Cell& cell = cells[i];
        tags[i] = std::byte{WriteValue(cell, at)};
        // Ends count from the start of the values. The cells 0, 300 and "abc" give 0, 2 and 5; a
        // cell without payload repeats the end before it.
        const std::size_t end = static_cast<std::size_t>(at - data);
        if (wide)
            ends = Write(ends, static_cast<std::uint32_t>(end));
        else
            ends = Write(ends, static_cast<std::uint16_t>(end));
    }
}

}  // namespace

std::size_t PackedSize(std::span<const Cell> cells) { return PackedSizeOf(cells.size(), Payload(cells)); }

void Pack(std::span<const Cell> cells, std::byte* out) { PackWithPayload(cells, Payload(cells), out); }

// Reads one column at a cost that does not grow with the row's width. A column outside the row
// gives a null cell instead of failing.
Cell CellAt(const std::byte* row, int column) {
    const auto columns = Read<std::uint16_t>(row);
    if (column < 0 || column >= columns) return {};
    const bool wide = row[2] != std::byte{0};
    const std::byte* tags = row + kHeader;
    const std::byte* ends = tags + columns;
    const std::byte* data = ends + columns * (wide ? 4 : 2);
    auto endOf = [&](int i) -> std::size_t {
        return wide ? Read<std::uint32_t>(ends + i * 4) : Read<std::uint16_t>(ends + i * 2);
    };
    // With the ends 0, 2 and 5, column 2 starts at 2 and its text is 5 - 2 = 3 bytes long.
    const std::size_t start = column ? endOf(column - 1) : 0;
    const std::byte* at = data + start;
    switch (static_cast<Tag>(tags[column])) {
    case kNull: return {};
    case kZero: return Cell::OfInteger(0);
    case kOne: return Cell::OfInteger(1);
    case kInt8: return Cell::OfInteger(Read<std::int8_t>(at));
    case kInt16: return Cell::OfInteger(Read<std::int16_t>(at));
    case kInt32: return Cell::OfInteger(Read<std::int32_t>(at));
    case kInt64: return Cell::OfInteger(Read<std::int64_t>(at));
    case kReal: return Cell::OfReal(Read<double>(at));
    case kText: return Cell::OfText({reinterpret_cast<const char*>(at), endOf(column) - start});
    }
    return {};
}

// The payload is measured once and serves both the allocation and the choice of offset width.
std::shared_ptr<const std::byte[]> PackOwned(std::span<const Cell> cells) {
    const std::size_t payload = Payload(cells);
    auto row = std::make_shared<std::byte[]>(PackedSizeOf(cells.size(), payload));
    PackWithPayload(cells, payload, row.get());
    return row;
}

std::shared_ptr<const std::byte[]> PackOwned(const std::vector<Variant>& values) {
    std::vector<Cell> cells;
    cells.reserve(values.size());
    for (const Variant& value : values) cells.push_back(Cell::Of(value));
    return PackOwned(cells);
}

// Asking for more columns than the row holds fills the rest with nulls, as CellAt gives them.
std::vector<Variant> Unpack(const std::byte* row, int columns) {
    std::vector<Variant> values;
    values.reserve(columns);
    for (int i = 0; i < columns; ++i) values.push_back(CellAt(row, i).ToVariant());
    return values;
}

// Returns uninitialised room that the caller must fill. Blocks are never resized, so rows handed
// out earlier keep their addresses when another block is added.
std::byte* RowArena::Allocate(std::size_t bytes) {
    if (bytes > left_) {
        // A row larger than the block size gets a block of its own; the current block stays open.
        if (bytes > blockSize_) return blocks_.emplace_back(std::make_unique_for_overwrite<std::byte[]>(bytes)).get();
        // What was left of the previous block is given up, since only one block is open at a time.
        next_ = blocks_.emplace_back(std::make_unique_for_overwrite<std::byte[]>(blockSize_)).get();
        left_ = blockSize_;
        // Takes effect from the next block on: sizes double until they reach 1 MiB.
        blockSize_ = std::min<std::size_t>(blockSize_ * 2, 1 << 20);
    }
    std::byte* at = next_;
    next_ += bytes;
    left_ -= bytes;
    return at;
}

// Packs straight into the open block without measuring first, betting on 2-byte ends. Null means
// the row did not fit or needs wide ends; `next_` and `left_` are then unchanged, so whatever was
// half written is simply overwritten later.
const std::byte* RowArena::PackInRoom(std::span<const Cell> cells) {
    const std::size_t columns = cells.size();
    const std::size_t fixed = kHeader + columns * 3;
    if (columns > UINT16_MAX || fixed > left_) return nullptr;
    std::byte* const row = next_;
    std::byte* const data = row + fixed;
    const std::byte* const limit = next_ + left_;
    std::byte* const tags = row + kHeader;
    std::byte* ends = tags + columns;
    std::byte* at = data;
    for (size_t i = 0; i < columns; ++i) {
        const Cell& cell = cells[i];
        // A number takes 8 bytes at the most.
        if (cell.kind != Cell::Null &&
            static_cast<std::size_t>(limit - at) < std::max(cell.text.size(), sizeof(double)))
            return nullptr;
        tags[i] = std::byte{WriteValue(cell, at)};
        const std::size_t end = static_cast<std::size_t>(at - data);
        // The row has outgrown 2-byte ends, and the values already written sit where wider ends
        // would have to go, so it must be packed again from the start.
        if (Wide(end)) return nullptr;
        ends = Write(ends, static_cast<std::uint16_t>(end));
    }
    Write(row, static_cast<std::uint16_t>(columns));
    row[2] = std::byte{false};
    const std::size_t used = static_cast<std::size_t>(at - row);
    // Only here is the room taken, once the whole row is known to fit.
    next_ += used;
    left_ -= used;
    return row;
}

// The measured path also catches rows that PackInRoom refused out of caution: it asks 8 bytes for
// even a small number, so a row may still fit the open block exactly.
const std::byte* RowArena::Add(std::span<const Cell> cells) {
    if (const std::byte* row = PackInRoom(cells)) return row;
    const std::size_t payload = Payload(cells);
    std::byte* row = Allocate(PackedSizeOf(cells.size(), payload));
    PackWithPayload(cells, payload, row);
    return row;
}

}  // namespace qlk::data
