/*
 * Brings cells to one written form and hashes lines into 64-bit keys. AddContentCell does the
 * cleaning; the digests take name, phones, address and goods as they stand in the LineContent, so
 * these must have gone through it before, while the quantity is cleaned here by QuantityOf.
 * ContentKeys also remembers how often it has met each content, so its keys depend on the lines
 * coming in file order.
 */
#include "exchange/domain/LineContent.h"

#include <algorithm>

namespace qlk::exchange {

namespace {

// FNV-1a over the fields, each after its size, so that no two lists of fields run together.
class Digest {
public:
    Digest& Add(std::string_view field) {
        Word(field.size());
        for (const char byte : field) Byte(static_cast<unsigned char>(byte));
        return *this;
    }
    // Goes in low byte first by shifting, so the result does not hang on the machine's byte order.
    Digest& Word(std::uint64_t word) {
        for (int i = 0; i < 8; ++i, word >>= 8) Byte(static_cast<unsigned char>(word));
        return *this;
    }
    std::uint64_t Value() const { return hash_; }

private:
    // A change to this step or to the starting value gives the same content another key, and keys
    // kept from before would no longer match.
    void Byte(unsigned char byte) { hash_ = (hash_ ^ byte) * 0x100000001b3ull; }
    std::uint64_t hash_ = 0xcbf29ce484222325ull;
};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Takes "006", "-6.0" and "6"; refuses "", "-", ".5", "6.", "+6" and "1e3", which then stay as
// written.
bool IsPlainNumber(std::string_view text) {
    if (!text.empty() && text.front() == '-') text.remove_prefix(1);
    const std::size_t dot = text.find('.');
    const std::string_view whole = text.substr(0, dot);
    const std::string_view fraction = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
    return !whole.empty() && std::all_of(whole.begin(), whole.end(), IsDigit) &&
           (dot == std::string_view::npos ||
            (!fraction.empty() && std::all_of(fraction.begin(), fraction.end(), IsDigit)));
}

// The plain decimal number `field` ends in from `from` on by its value: "006", "6.0" and "6" are
// one.
void ByValue(std::string& field, std::size_t from) {
    // What stands from `from` on must have passed IsPlainNumber, so it is not empty. "-007.50"
    // becomes "-7.5", and "-0.0" becomes "0" without its sign.
    const std::string_view number = std::string_view(field).substr(from);
    const bool negative = number.front() == '-';
    std::string_view whole = number.substr(negative ? 1 : 0);
    std::string_view fraction;
    if (const std::size_t dot = whole.find('.'); dot != std::string_view::npos) {
        fraction = whole.substr(dot + 1);
        whole = whole.substr(0, dot);
    }
    while (whole.size() > 1 && whole.front() == '0') whole.remove_prefix(1);
    while (!fraction.empty() && fraction.back() == '0') fraction.remove_suffix(1);
    std::string value;
    if (negative && !(whole == "0" && fraction.empty())) value += '-';
    value += whole;
    if (!fraction.empty()) (value += '.') += fraction;
    // The pieces above are views into `field`, so the new text is built apart and put in last.
    field.replace(from, std::string::npos, value);
}

std::string QuantityOf(const LineContent& line) {
    std::string quantity;
    AddContentCell(quantity, line.quantity);
    // An empty cell, one of blanks, "1" and "1.0" thus all count as the same quantity.
    return quantity.empty() ? "1" : quantity;
}

std::string Hex(std::uint64_t value) {
    std::string text(16, '0');
    for (std::size_t i = text.size(); i-- > 0; value >>= 4) text[i] = "0123456789ABCDEF"[value & 0xF];
    return text;
}

// The first slot of `content` in a table of `slots`, a power of two.
std::size_t SlotOf(std::uint64_t content, std::size_t slots) {
    // Multiplying spreads the content over the upper bits; the mask keeps the slot inside the
    // table and works only for a power of two.
    return static_cast<std::size_t>((content * 0x9e3779b97f4a7c15ull) >> 32) & (slots - 1);
}

// `cell` with its full-width letters, digits and signs as their ASCII forms; `room` holds the
// text where it differs.
std::string_view HalfWidth(std::string_view cell, std::string& room) {
    if (cell.find("\xEF\xBC") == std::string_view::npos && cell.find("\xEF\xBD") == std::string_view::npos) return cell;
    room.clear();
    for (std::size_t i = 0; i < cell.size(); ++i) {
        const auto lead = static_cast<unsigned char>(cell[i]);
        if (lead == 0xEF && i + 2 < cell.size()) {
            const auto second = static_cast<unsigned char>(cell[i + 1]),
                       third = static_cast<unsigned char>(cell[i + 2]);
            // U+FF01 to U+FF5E: the ASCII signs from "!" to "~".
            const unsigned code = ((second & 0x3Fu) << 6 | (third & 0x3Fu)) + 0xF000u;
            if ((second == 0xBC || second == 0xBD) && (third & 0xC0) == 0x80 && code >= 0xFF01 && code <= 0xFF5E) {
                // The full-width "６" is EF BC 96: its code comes to 0xFF16, and less 0xFEE0 that
                // is 0x36, the ASCII "6".
                room += static_cast<char>(code - 0xFEE0);
                i += 2;
                continue;
            }
        }
        room += cell[i];
    }
    return room;
}

}  // namespace

void AddContentCell(std::string& field, std::string_view written, bool phone) {
    std::string room;
    const std::string_view cell = HalfWidth(written, room);
    // Only what this cell adds is tested as a number, so a field can gather several cells: "A"
    // followed by "06" gives "A6".
    const std::size_t from = field.size();
    // The characters kept go in runs, between those left out.
    std::size_t keptFrom = 0;
    for (std::size_t i = 0; i < cell.size(); ++i) {
        // The number of bytes to skip at this place, 0 to keep the byte. As a phone, "+86 12-34"
        // loses three bytes, then the blank and the dash, and leaves "1234".
        std::size_t leftOut = phone ? !IsDigit(cell[i]) : IsBlank(cell[i]);
        // China's calling code before a number is no part of it.
        if (phone && cell.compare(i, 3, "+86") == 0) leftOut = 3;
        // The ideographic space is a blank too.
        if (!leftOut && cell[i] == '\xE3' && cell.compare(i, 3, "\xE3\x80\x80") == 0) leftOut = 3;
        if (leftOut == 0) continue;
        field.append(cell, keptFrom, i - keptFrom);
        // One less than the skip, since the loop adds one itself.
        i += leftOut - 1;
        keptFrom = i + 1;
    }
    if (keptFrom < cell.size()) field.append(cell, keptFrom);
    // A phone is never taken by its value, which would cost it its leading zeros.
    if (!phone && IsPlainNumber(std::string_view(field).substr(from))) ByValue(field, from);
}

std::uint64_t RecipientOf(const LineContent& line) {
    return Digest().Add(line.name).Add(line.phones).Add(line.address).Value();
}

std::string GoodsDigest(const LineContent& line) { return Hex(Digest().Add(line.goods).Add(QuantityOf(line)).Value()); }

// Takes in the recipient, unlike GoodsDigest, but not the order, which OrderVersionKey adds by its
// number.
std::uint64_t LineVersion(const LineContent& line) {
    return Digest().Add(line.name).Add(line.phones).Add(line.address).Add(line.goods).Add(QuantityOf(line)).Value();
}

std::uint64_t OrderVersionKey(const std::string& number, std::uint64_t lines) {
    // Marked apart from the keys of lines, which begin with an order number's size.
    const std::uint64_t key = Digest().Word(~0ull).Add(number).Word(lines).Value();
    return key == 0 ? 1 : key;
}

std::uint64_t ContentKeys::Next(const LineContent& line) {
    const std::uint64_t content = Digest()
                                      .Add(line.order)
                                      .Add(line.name)
                                      .Add(line.phones)
                                      .Add(line.address)
                                      .Add(line.goods)
                                      .Add(QuantityOf(line))
                                      .Value();
    // Grows before the search, so at least half of the slots stay free and both probing loops end.
    // The first call makes 1024 slots; with 512 contents met, the next call doubles them.
    if (2 * (metContents_ + 1) > met_.size()) {
        std::vector<Met> grown(std::max<std::size_t>(1024, 2 * met_.size()));
        for (const Met& met : met_)
            if (met.count > 0) {
                // The mask depends on the table's size, so each content's slot is worked out anew.
                std::size_t slot = SlotOf(met.content, grown.size());
                while (grown[slot].count > 0) slot = (slot + 1) & (grown.size() - 1);
                grown[slot] = met;
            }
        met_.swap(grown);
    }
    std::size_t slot = SlotOf(content, met_.size());
    while (met_[slot].count > 0 && met_[slot].content != content) slot = (slot + 1) & (met_.size() - 1);
    if (met_[slot].count == 0) {
        met_[slot].content = content;
        ++metContents_;
    }
    // Counts from 0: two equal lines get places 0 and 1 and so different keys, and the same file
    // read again by a new ContentKeys gets the same two.
    const std::uint32_t place = met_[slot].count++;
    const std::uint64_t key = Digest().Word(content).Word(place).Value();
    return key == 0 ? 1 : key;
}

}  // namespace qlk::exchange
