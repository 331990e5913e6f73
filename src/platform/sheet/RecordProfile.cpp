#include "platform/sheet/RecordProfile.h"

#include <algorithm>
#include <cstdlib>

namespace qlk::sheet {

std::uint32_t IdentifierShape(std::string_view field) {
    constexpr std::size_t kFewestDigits = 6;
    if (field.size() > kLongestIdentifier) return 0;
    std::uint32_t hash = 2166136261u;
    std::size_t digits = 0;
    for (const char c : field) {
        if (c == '"' || c == '=' || c == ' ' || c == '\t') continue;
        char kind = c;
        if (c >= '0' && c <= '9') {
            kind = '9';
            ++digits;
        } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            kind = 'a';
        }
        hash = (hash ^ static_cast<unsigned char>(kind)) * 16777619u;
    }
    return digits >= kFewestDigits ? (hash | 1u) : 0;
}

bool Blank(std::string_view field) { return field.find_first_not_of(" \t") == std::string_view::npos; }

namespace {

// A full-width digit in UTF-8 at `at` of `field`: its value's character, else 0.
char FullWidthDigit(std::string_view field, std::size_t at) {
    return at + 2 < field.size() && field[at] == '\xEF' && field[at + 1] == '\xBC' &&
                   static_cast<unsigned char>(field[at + 2]) >= 0x90 &&
                   static_cast<unsigned char>(field[at + 2]) <= 0x99
               ? static_cast<char>('0' + (static_cast<unsigned char>(field[at + 2]) - 0x90))
               : 0;
}

// What a phone may carry between its digits beside ASCII signs: an extension's 转 or 分机, and
// the marks between two numbers.
constexpr std::string_view kPhoneWords[] = {
    "\xE8\xBD\xAC", "\xE5\x88\x86\xE6\x9C\xBA", "\xE3\x80\x81", "\xEF\xBC\x8C", "\xEF\xBC\x9B", "\xEF\xBC\x8F"};
// What a seller writes for no phone: 无, 暂无, 空.
constexpr std::string_view kNoPhone[] = {"\xE6\x97\xA0", "\xE6\x9A\x82\xE6\x97\xA0", "\xE7\xA9\xBA"};

}  // namespace

FieldLook LookOf(std::string_view field) {
    FieldLook look;
    // Too long for an identifier, a phone or an amount: only whether it is blank tells.
    if (field.size() > kLongestIdentifier) {
        look.blank = Blank(field);
        return look;
    }
    look.shape = IdentifierShape(field);
    std::size_t digits = 0, masked = 0, written = 0, run = 0, longestRun = 0;
    bool phoneCharacters = true, amountCharacters = true;
    for (std::size_t at = 0; at < field.size(); ++at) {
        const char c = field[at];
        if (c == ' ' || c == '\t') continue;
        ++written;
        const bool fullWidth = c == '\xEF' && FullWidthDigit(field, at) != 0;
        if ((c >= '0' && c <= '9') || fullWidth) {
            ++digits;
            longestRun = std::max(longestRun, ++run);
            if (fullWidth) {
                at += 2;
                amountCharacters = false;
            }
            continue;
        }
        run = 0;
        amountCharacters = amountCharacters && c == '.';
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            // An extension after a number: "x1234", "ext 1234".
            const std::string_view rest = field.substr(at);
            if (phoneCharacters && digits >= 7 &&
                (c == 'x' || c == 'X' || rest.starts_with("ext") || rest.starts_with("EXT"))) {
                at += c == 'x' || c == 'X' ? 0 : 2;
                continue;
            }
            look.letters = true;
            phoneCharacters = false;
            continue;
        }
        // Past a character no phone holds only letters and digits are counted.
        if (!phoneCharacters) continue;
        if (static_cast<unsigned char>(c) >= 0x80) {
            phoneCharacters = false;
            // Their first bytes are few: most text is passed over at its first character.
            if (c != '\xE8' && c != '\xE5' && c != '\xE3' && c != '\xEF') continue;
            const std::string_view rest = field.substr(at);
            for (const std::string_view word : kPhoneWords) {
                if (!rest.starts_with(word)) continue;
                phoneCharacters = true;
                at += word.size() - 1;
                break;
            }
            continue;
        }
        masked += c == '*' ? 1 : 0;
        // What phones are written with between their digits, and a spreadsheet's ="…".
        phoneCharacters = std::string_view("-+()'\"=#*/;").find(c) != std::string_view::npos;
    }
    look.blank = written == 0;
    look.digits = static_cast<std::uint8_t>(std::min<std::size_t>(digits, 255));
    // A landline with its area code runs to 12 digits at most, and two numbers or one with its
    // extension to 24; an order number runs on. A number masked but for a few digits is one too.
    constexpr std::size_t kLongestRun = 12, kMostDigits = 24;
    const std::size_t shown = digits + masked;
    look.phone = phoneCharacters && shown >= 7 && shown <= kMostDigits && longestRun <= kLongestRun &&
                 (digits >= 7 || (digits >= 3 && masked >= 3));
    constexpr std::size_t kLongestNoPhone = 6;
    if (!look.phone && digits == 0 && written > 0 && written <= kLongestNoPhone) {
        const std::size_t first = field.find_first_not_of(" \t");
        const std::string_view trimmed = field.substr(first, field.find_last_not_of(" \t") + 1 - first);
        look.phone = std::find(std::begin(kNoPhone), std::end(kNoPhone), trimmed) != std::end(kNoPhone);
    }
    constexpr std::size_t kLongestAmount = 10;
    look.amount = digits > 0 && look.shape == 0 && amountCharacters && written <= kLongestAmount;
    return look;
}

void RecordProfile::Add(const std::vector<std::string>& fields) {
    std::array<FieldLook, kColumns> looks;
    const std::size_t count = std::min(fields.size(), kColumns);
    for (std::size_t column = 0; column < count; ++column) looks[column] = LookOf(fields[column]);
    Add(looks.data(), count);
}

void RecordProfile::Add(const FieldLook* looks, std::size_t count) {
    constexpr std::size_t kMostShapes = 64;
    for (std::size_t column = 0; column < std::min(count, kColumns); ++column) {
        Column& held = columns_[column];
        if (held.records < UINT32_MAX) ++held.records;
        const FieldLook& look = looks[column];
        if (look.blank) continue;
        if (held.filled < UINT32_MAX) ++held.filled;
        if (look.amount && held.amounts < UINT32_MAX) ++held.amounts;
        if (look.shape == 0) continue;
        const auto at = held.shapes.find(look.shape);
        if (at != held.shapes.end()) {
            if (at->second.count < UINT32_MAX) ++at->second.count;
        } else if (held.shapes.size() < kMostShapes) {
            held.shapes.emplace(look.shape, Seen{1, look});
        }
    }
}

void RecordProfile::AddFilled(const std::vector<std::string>& fields) {
    for (std::size_t column = 0; column < std::min(fields.size(), kColumns); ++column) {
        Column& held = columns_[column];
        if (held.records < UINT32_MAX) ++held.records;
        if (!Blank(fields[column]) && held.filled < UINT32_MAX) ++held.filled;
    }
}

bool RecordProfile::Fits(const FieldLook& look, const Key& key) {
    if (key.shape == 0) return false;
    // Phones by their digits alone (full-width, masked or none written among them); other
    // identifiers by their kind and about their length.
    if (key.phone) return look.phone;
    if (look.shape == 0) return false;
    if (look.shape == key.shape) return true;
    constexpr int kDigitsApart = 2;
    return look.letters == key.letters && std::abs(int{look.digits} - int{key.digits}) <= kDigitsApart;
}

std::vector<RecordProfile::Key> RecordProfile::Keys() const {
    std::vector<Key> keys(kColumns);
    const std::uint32_t records = Records();
    for (std::size_t column = 0; column < kColumns; ++column) {
        const Column& held = columns_[column];
        const auto most = std::max_element(held.shapes.begin(), held.shapes.end(), [](const auto& a, const auto& b) {
            return a.second.count < b.second.count;
        });
        if (most == held.shapes.end()) continue;
        const FieldLook& look = most->second.look;
        // The longest phones are a landline's with its extension; order numbers run longer.
        constexpr std::uint8_t kLongestPhone = 13;
        const Key key{most->first, records - held.filled >= 2, look.phone && look.digits <= kLongestPhone, look.letters,
                      look.digits};
        std::uint64_t ofItsKind = 0;
        for (const auto& [shape, seen] : held.shapes)
            if (Fits(seen.look, key)) ofItsKind += seen.count;
        // One record apart (a header) and a tenth of the rest may hold something else there, and
        // goods lines under their orders' head rows nothing (or end before it); but most records
        // hold it.
        if (most->second.count >= 2 && (ofItsKind + 1) * 10 >= std::uint64_t{held.filled} * 9 &&
            ofItsKind * 2 >= records)
            keys[column] = key;
    }
    return keys;
}

bool RecordProfile::Filled(std::size_t column) const {
    const std::uint32_t records = Records();
    return column < kColumns && records >= 2 &&
           std::uint64_t{columns_[column].filled} * 10 >= std::uint64_t{records} * 9;
}

std::uint16_t RecordProfile::FilledColumns(const std::vector<std::string>& fields) {
    std::uint16_t filled = 0;
    for (std::size_t column = 0; column < std::min(fields.size(), kColumns); ++column)
        if (!Blank(fields[column])) filled |= static_cast<std::uint16_t>(1u << column);
    return filled;
}

std::size_t RecordProfile::UnfilledBy(std::uint16_t filled) const {
    std::size_t unfilled = 0;
    for (std::size_t column = 0; column < kColumns; ++column)
        unfilled += Filled(column) && (filled & (1u << column)) == 0 ? 1 : 0;
    return unfilled;
}

bool RecordProfile::Amounts(std::size_t column) const {
    if (column >= kColumns) return false;
    const Column& held = columns_[column];
    // One record apart (a header) may hold something else there.
    return held.amounts >= 2 && (std::uint64_t{held.amounts} + 1) * 10 >= std::uint64_t{held.filled} * 9;
}

bool RecordProfile::Fit::Identified() const {
    // Each field amiss (an identifier of another kind, an empty key, an unfilled column, text for
    // an amount) weighs as much as two that fit: a remark's line holding an order number and a
    // phone alone is none, an order with an odd phone or a hand-made number is one.
    const std::size_t amiss = missed + blankKey + unfilled + misplaced;
    return held > 0 && held + filled >= 2 * amiss;
}

RecordProfile::Fit RecordProfile::Weigh(const FieldLook* looks, std::size_t fields, const std::vector<Key>& keys,
                                        std::size_t shiftedFrom, std::ptrdiff_t shift) const {
    Fit fit;
    for (std::size_t column = 0; column < kColumns; ++column) {
        const Key& key = keys[column];
        if (column >= fields) {
            fit.unfilled += Filled(column) ? 1 : 0;
            continue;
        }
        const FieldLook& look = looks[column];
        if (key.shape == 0) {
            const bool misplaced = !look.blank && !look.amount && Amounts(column);
            fit.unfilled += look.blank && Filled(column) ? 1 : 0;
            fit.misplaced += misplaced ? 1 : 0;
            fit.filled += !look.blank && !misplaced && Filled(column) ? 1 : 0;
            continue;
        }
        // A field after a cell moved into a column of the same kind of identifier as its own (a
        // second phone) tells nothing.
        const auto own = static_cast<std::ptrdiff_t>(column) + shift;
        if (column >= shiftedFrom && shift != 0 && Fits(look, key) && own >= 0 &&
            own < static_cast<std::ptrdiff_t>(kColumns) && keys[static_cast<std::size_t>(own)].shape != 0 &&
            Fits(look, keys[static_cast<std::size_t>(own)]))
            continue;
        if (Fits(look, key))
            ++fit.held;
        else if (!look.blank)
            ++fit.missed;
        else
            ++(key.mayBeBlank ? fit.blank : fit.blankKey);
    }
    return fit;
}

}  // namespace qlk::sheet
