#pragma once
// What tells an order line from the other lines the order file holds, whatever file brings it: a
// line without an order number of its own by its order (the numbered order it goes on, if any),
// its recipient, goods and quantity, and its place among its order's lines of the same content;
// a line of a numbered order, within that order, by its goods and quantity. A spreadsheet program
// that saves the file again, or the platform's next export, may write a cell otherwise: blanks
// count for nothing, full-width letters and digits as their ASCII forms, a number by its value and
// a phone by its digits, without China's calling code.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qlk::exchange {

// A line's content as its file gives it, the road's carry-over from the line above done.
struct LineContent {
    std::string order;  // the number of the order the line goes on; "" for none
    std::string name, phones, address;
    std::string goods;     // the goods' name, specification and merchant code
    std::string quantity;  // "" counts as 1
};

// Appends `cell` to `field` as the content counts it; `phone` keeps its digits only.
void AddContentCell(std::string& field, std::string_view cell, bool phone = false);

// What tells the line's recipient from another: its name, phones and address.
std::uint64_t RecipientOf(const LineContent& line);

// The digest of a numbered order's line by its goods and quantity, as 16 hexadecimal digits.
std::string GoodsDigest(const LineContent& line);

// What tells a line of a numbered order among the lines a file gives that order: its recipient,
// goods and quantity as its cells give them.
std::uint64_t LineVersion(const LineContent& line);
// The key a numbered order is kept under as a file gave it: its number and the sum of its lines'
// versions, whatever order they stand in.
std::uint64_t OrderVersionKey(const std::string& number, std::uint64_t lines);

// A numbered order as a file gives it: its lines' content, and the sum of their versions.
struct NumberedOrder {
    std::vector<LineContent> lines;
    std::uint64_t version = 0;
};

// Gives the lines of one file without an order number their content keys, in file order: a line
// of the same content as one before it is the next of its like, and gets another key. Never 0.
class ContentKeys {
public:
    std::uint64_t Next(const LineContent& line);

private:
    // Lines met so far, by their content without their place: open slots, a power of two of them,
    // at most half in use; a slot that counts none is free.
    struct Met {
        std::uint64_t content = 0;
        std::uint32_t count = 0;
    };
    std::vector<Met> met_;
    std::size_t metContents_ = 0;
};

}  // namespace qlk::exchange
