/*
 * Keeps a row's columns in the order they were set, beside a 32-bit key for each name, with a
 * small open-addressed table leading from key to place. Set and Find both look a name up through
 * KeyOf and PlaceOf; Set then appends a new column to both lists and indexes it. PackInto and
 * UnpackFrom write and read the same sequence of raw fields, so a change to one must be made in
 * the other.
 */
#include "exchange/domain/ImportRow.h"

#include <bit>
#include <cstring>

namespace qlk::exchange {

namespace {

// `size` is at most 8; the bytes not copied stay zero, so a short name gives the same word every
// time.
std::uint64_t Load(const char* bytes, std::size_t size) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes, size);
    return word;
}

enum PackedKind : char { kNull, kInteger, kReal, kText };

template <typename T>
void Put(std::string& packed, T value) {
    packed.append(reinterpret_cast<const char*>(&value), sizeof value);
}

void PutText(std::string& packed, std::string_view text) {
    Put(packed, static_cast<std::uint32_t>(text.size()));
    packed += text;
}

template <typename T>
T Get(std::string_view packed, std::size_t& at) {
    T value;
    // Packed values stand at any byte offset, so they are copied out rather than read through a
    // cast pointer.
    std::memcpy(&value, packed.data() + at, sizeof value);
    at += sizeof value;
    return value;
}

std::string_view GetText(std::string_view packed, std::size_t& at) {
    const auto size = Get<std::uint32_t>(packed, at);
    const std::string_view text = packed.substr(at, size);
    at += size;
    return text;
}

void PutValue(std::string& packed, const Variant& value) {
    if (value.IsInteger()) {
        packed += kInteger;
        Put(packed, value.Integer());
    } else if (value.IsReal()) {
        packed += kReal;
        Put(packed, value.Real());
    } else if (value.IsText()) {
        packed += kText;
        PutText(packed, value.Text());
    } else {
        packed += kNull;
    }
}

Variant GetValue(std::string_view packed, std::size_t& at) {
    switch (static_cast<PackedKind>(packed[at++])) {
    case kInteger: return Variant(static_cast<long long>(Get<std::int64_t>(packed, at)));
    case kReal: return Variant(Get<double>(packed, at));
    case kText: return Variant(GetText(packed, at));
    case kNull: break;
    }
    return Variant();
}

}  // namespace

void ImportRow::PackInto(std::string& packed, bool names) const {
    Put(packed, static_cast<std::int32_t>(sourceLine));
    Put(packed, static_cast<std::int32_t>(refused.count));
    // Written only for a count above 0; UnpackFrom reads the name under the same condition.
    if (refused.count > 0) PutText(packed, refused.firstColumn);
    Put(packed, static_cast<std::uint32_t>(columns_.size()));
    packed += static_cast<char>(names);
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        if (names) {
            Put(packed, keys_[i]);
            PutText(packed, columns_[i].first);
        }
        PutValue(packed, columns_[i].second);
    }
}

void ImportRow::UnpackFrom(std::string_view packed, std::size_t& at) {
    sourceLine = Get<std::int32_t>(packed, at);
    // Gathered aside because Clear(), called further down, empties `refused`.
    RefusedValues made;
    made.count = Get<std::int32_t>(packed, at);
    if (made.count > 0) {
        made.firstLine = sourceLine;
        made.firstColumn = GetText(packed, at);
    }
    const auto columns = Get<std::uint32_t>(packed, at);
    if (packed[at++] == 0) {
        // The names stay as they are, so keys_ and slots_ still fit; only the values are replaced,
        // one for each column this row already has.
        for (auto& column : columns_) column.second = GetValue(packed, at);
        refused = std::move(made);
        return;
    }
    Clear();
    refused = std::move(made);
    if (columns_.capacity() < columns) {
        columns_.reserve(columns);
        keys_.reserve(columns);
    }
    for (std::uint32_t c = 0; c < columns; ++c) {
        // The names of a packed row are its own, each once: no need to look for them.
        keys_.push_back(Get<std::uint32_t>(packed, at));
        // Read in a statement of its own before the value: both reads move `at`, and the order in
        // which arguments are evaluated is not fixed.
        const std::string_view name = GetText(packed, at);
        columns_.emplace_back(name, GetValue(packed, at));
        Index(c);
    }
}

std::uint32_t ImportRow::KeyOf(std::string_view column) {
    const std::size_t size = column.size();
    const char* bytes = column.data();
    // The first and the last bytes of the name, overlapping in a short one.
    std::uint64_t head = 0, tail = 0;
    if (size >= 8) {
        head = Load(bytes, 8);
        tail = Load(bytes + size - 8, 8);
    } else if (size >= 4) {
        head = Load(bytes, 4);
        tail = Load(bytes + size - 4, 4);
    } else {
        head = Load(bytes, size);
    }
    // In a name longer than 16 bytes the middle does not count, so different names may share a key
    // and PlaceOf compares the names too. A 5-byte name gives bytes 0 to 3 as head and 1 to 4 as
    // tail.
    std::uint64_t hash = (head * 0x9e3779b97f4a7c15ull) ^ std::rotl(tail * 0xc2b2ae3d27d4eb4full, 31) ^ size;
    hash = (hash ^ (hash >> 29)) * 0xbf58476d1ce4e5b9ull;
    return static_cast<std::uint32_t>(hash >> 32);
}

std::size_t ImportRow::PlaceOf(std::string_view column, std::uint32_t key) const {
    // At most 64 of the 128 slots are filled, so the walk always meets an empty one and ends. From
    // slot 127 it goes on at slot 0.
    for (std::size_t slot = key % kSlots; slots_[slot] != 0; slot = (slot + 1) % kSlots) {
        const std::size_t place = slots_[slot] - 1u;
        if (keys_[place] == key && columns_[place].first == column) return place;
    }
    for (std::size_t place = kIndexed; place < keys_.size(); ++place)
        if (keys_[place] == key && columns_[place].first == column) return place;
    // Not found is told by the column count, which is also the place Set gives a new column.
    return columns_.size();
}

void ImportRow::Index(std::size_t place) {
    if (place >= kIndexed) return;
    std::size_t slot = keys_[place] % kSlots;
    while (slots_[slot] != 0) slot = (slot + 1) % kSlots;
    // Stored as place + 1, because 0 marks a free slot: the first column is 1, the last indexed
    // one 64.
    slots_[slot] = static_cast<std::uint8_t>(place + 1);
}

void ImportRow::Set(std::string_view column, Variant value) {
    if (columns_.empty()) {
        columns_.reserve(48);
        keys_.reserve(48);
    }
    const std::uint32_t key = KeyOf(column);
    const std::size_t place = PlaceOf(column, key);
    if (place < columns_.size()) {
        columns_[place].second = std::move(value);
        return;
    }
    columns_.emplace_back(std::string(column), std::move(value));
    keys_.push_back(key);
    Index(place);
}

const Variant* ImportRow::Find(std::string_view column) const {
    const std::size_t place = PlaceOf(column, KeyOf(column));
    // The pointer leads into the row's own list: a later Set, Clear or UnpackFrom may change the
    // value or leave the pointer dangling.
    return place < columns_.size() ? &columns_[place].second : nullptr;
}

std::string ImportRow::Text(std::string_view column) const {
    const Variant* value = Find(column);
    return value ? value->ToString() : std::string();
}

}  // namespace qlk::exchange
