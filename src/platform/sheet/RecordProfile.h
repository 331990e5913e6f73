#pragma once
// What the records of a file on one line hold in each of their first columns, so that a line of
// doubtful standing (inside a quoted cell, after a lone line break) is weighed by all its fields:
// identifiers (order numbers, phones) by their kind and digits, phones by their digits alone (an
// extension, a landline, a privacy number's suffix), and the columns nearly every record fills (a
// name, an address, goods) by whether the line fills them too.
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace qlk::sheet {

// The shape of an identifier in a field (digits as one kind, Latin letters as another, the quotes
// and "=" a spreadsheet writes around a number left out), 0 where it holds too few digits to be
// one or is too long to be one.
inline constexpr std::size_t kLongestIdentifier = 64;
std::uint32_t IdentifierShape(std::string_view field);

// A field as far as the weighing looks at it.
struct FieldLook {
    std::uint32_t shape = 0;  // IdentifierShape
    std::uint8_t digits = 0;  // up to 255
    bool blank = true;
    bool letters = false;
    // Digits (full-width too) with only what phones are written with between them (an
    // extension's 转 or x, two numbers' marks, a mask's *), 7 to 24 of them and no more than 12 in
    // a run; or a word for no phone (无).
    bool phone = false;
    // A quantity or a sum: a few digits, perhaps with a point.
    bool amount = false;
};
FieldLook LookOf(std::string_view field);
// Whether the field holds nothing but spaces and tabs, as its look tells.
bool Blank(std::string_view field);

class RecordProfile {
public:
    static constexpr std::size_t kColumns = 16;
    // The identifier most records hold in a column (shape 0 where none): its kind, and whether
    // some records hold nothing there.
    struct Key {
        std::uint32_t shape = 0;
        bool mayBeBlank = false;
        bool phone = false, letters = false;
        std::uint8_t digits = 0;
    };
    // What a line's fields show against the columns.
    struct Fit {
        std::size_t held = 0;       // identifiers where the records hold them, of their kind
        std::size_t blank = 0;      // nothing where some records hold nothing either
        std::size_t blankKey = 0;   // nothing where every record holds an identifier
        std::size_t missed = 0;     // something else where the records hold identifiers
        std::size_t unfilled = 0;   // nothing (or no field) in another column nearly every record fills
        std::size_t misplaced = 0;  // text where nearly every record holds an amount
        std::size_t filled = 0;     // something in another column nearly every record fills
        // Whether the fields together are an order's: identifiers where the records hold them,
        // and no more amiss than what fits (one field amiss is no line's veto).
        bool Identified() const;
    };

    // A record on one line of two fields or more.
    void Add(const std::vector<std::string>& fields);
    void Add(const FieldLook* looks, std::size_t count);
    // A record counted only by the columns it fills: enough for Filled and UnfilledBy, which are
    // all a profile so made answers.
    void AddFilled(const std::vector<std::string>& fields);
    std::uint32_t Records() const { return columns_[0].records; }
    // Per column, computed from the records added so far.
    std::vector<Key> Keys() const;
    // Whether nearly every record fills `column`, and with an amount.
    bool Filled(std::size_t column) const;
    bool Amounts(std::size_t column) const;
    static bool Fits(const FieldLook& look, const Key& key);
    // The columns a line fills (a bit each, of the first kColumns), and how many of those nearly
    // every record fills it leaves empty.
    static std::uint16_t FilledColumns(const std::vector<std::string>& fields);
    std::size_t UnfilledBy(std::uint16_t filled) const;
    // `looks` of a line's first fields (of `fields` in all); a field from `shiftedFrom` on stands
    // `shift` columns off its own, and where that column holds the same kind of identifier it
    // tells nothing.
    Fit Weigh(const FieldLook* looks, std::size_t fields, const std::vector<Key>& keys,
              std::size_t shiftedFrom = SIZE_MAX, std::ptrdiff_t shift = 0) const;

private:
    struct Seen {
        std::uint32_t count = 0;
        FieldLook look;
    };
    struct Column {
        std::map<std::uint32_t, Seen> shapes;
        std::uint32_t records = 0, filled = 0;  // reaching it, and holding something there
        std::uint32_t amounts = 0;
    };
    std::array<Column, kColumns> columns_;
};

}  // namespace qlk::sheet
