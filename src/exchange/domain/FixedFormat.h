#pragma once
// The program's fixed order layouts: comma-separated lines of recipient, phones, a one-field or
// four-field address, goods, specification, quantity, optionally three amounts, and a remark that
// takes the rest of its line.
// A header line (its first 10 GBK bytes hold "人" or "姓名") chooses the layout: "单价" adds the
// amounts, "省" the four address fields.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/domain/AddressSplit.h"
#include "exchange/domain/ImportRow.h"
#include "exchange/domain/LineContent.h"
#include "exchange/domain/RegionTable.h"
#include "platform/sheet/DelimitedText.h"

namespace qlk::exchange {

// One field, or a remark, holds no more than one cell of the other roads does.
inline constexpr std::uint64_t kFixedFormatFieldLimit = qlk::sheet::SheetLimits{}.textBytes;

// Whether a text holds quotes and every one stands as a spreadsheet program writes it: opening a
// field, doubled inside it, or closing it before a comma or a line end. Reads `text` through and
// starts it again.
bool QuotedAsASpreadsheetWrites(qlk::sheet::TextSource& text);

// What a file's lines leave to the seller, found by reading the file through once before any
// order is made of it.
struct FixedFormatDoubts {
    // The orders the file gives as it is read.
    int orders = 0;
    // In a file of CR LF lines without quoting, lone LF or CR breaks that end an order line (the
    // line after each reads as one) where the stretch between their CR LF ends also reads as one
    // order with a cell over lines (a name, then a phone or a quantity in its place, and as wide as
    // an order of the file on one line): the file's line the first of them ends, how many there
    // are, and the orders the file gives where they stand in their cells.
    std::size_t loneBreakLine = 0, loneBreaks = 0;
    int ordersJoined = 0;
    // Where the file holds doubtful stretches of both kinds, those each of whose lines reads as a
    // whole order line of the file (lines pasted in, or a remark holding an order's line) are
    // asked apart from the others (a remark or an address typed on over a line): their first
    // line, how many breaks, and how many orders fewer the file gives where they stand in cells.
    std::size_t wholeLinesBreakLine = 0, wholeLinesBreaks = 0;
    int fewerJoiningWholeLines = 0;
    // A file a spreadsheet program wrote: the first quoted cell over lines a stray quote may have
    // made (DelimitedText.h), their number and the header line's fields (none when no header names
    // its columns).
    std::optional<qlk::sheet::Sheet::CellOverLines> cellOverLines;
    std::size_t cellsOverLines = 0;
    std::vector<std::string> cellHeaders;
};

// Reads the order lines of a file one at a time. `text` is the decoded file, read once for its
// quotes, once through for its doubts (above), as far as its first CR LF and then as far as the
// line being made. A file whose quotes are a spreadsheet program's is read as quoted CSV.
// Elsewhere a quote is an ordinary character, and in a file whose lines end in CR LF a lone LF
// or CR is a character of its field (a cell typed over lines) unless the line after it reads as an
// order line of its own (a name, then a phone or a quantity in its place). In a file whose name
// ends in "txt" or "TXT" the full-width comma separates fields too.
class FixedFormatReader {
public:
    FixedFormatReader(qlk::sheet::TextSource& text, const std::string& fileName);
    FixedFormatReader(const FixedFormatReader&) = delete;
    FixedFormatReader& operator=(const FixedFormatReader&) = delete;

    const FixedFormatDoubts& Doubts() const { return doubts_; }
    // The doubtful lone breaks stay characters of their cells: each of their stretches is one
    // order. Before the first Next().
    void JoinDoubtfulLines() { Keep(doubtfulBreaks_); }
    // The same for the doubtful breaks of whole order lines asked apart.
    void JoinWholeLines() { Keep(wholeLineBreaks_); }

    // One-field addresses take the districts the table knows whole from here on.
    void UseRegions(RegionTable& regions) {
        districtsOf_ = [&regions](const std::string& city) -> const CityDistricts& {
            return regions.DistrictsOf(city);
        };
    }
    // The order lines of the file as the doubts' reading found them: the content key of each
    // (ContentKeys) and its file line.
    struct LineKeys {
        std::vector<std::uint64_t> contents;
        std::vector<int> lines;
    };
    const LineKeys& Lines() const { return lineKeys_; }
    // The content key of the row Next() made last.
    std::uint64_t RowContent() const { return rowContent_; }
    bool HasPrice() const { return hasPrice_; }
    bool FourFieldAddress() const { return fourFieldAddress_; }
    // The next order line's row, without its key, times, contents text and 国家; false at the
    // end. Lines that give no order are passed over.
    bool Next(ImportRow& row);
    // The line whose field (or remark) passed kFixedFormatFieldLimit: the reading ended before
    // it. 0 while none did.
    int LongFieldLine() const { return longFieldLine_; }
    // The line the file could no longer be read at, and why: the reading ended before it.
    int UnreadLine() const { return unreadLine_; }
    const std::string& ReadFailure() const { return readFailure_; }

private:
    // Answers the reader at each lone line break of a CR LF file. The doubts' reading and the
    // orders' reading meet the same breaks in the same order, so a break is known by its number.
    struct LoneBreaks {
        bool fullWidthComma = false;
        bool fourFieldAddress = false;  // the header's layout, once it is read
        std::uint64_t met = 0;
        bool lastEndedLine = false;
        std::vector<std::uint64_t> kept;  // numbers of breaks that end no line, ascending
        std::size_t nextKept = 0;
        bool EndsLine(std::string_view next);
        void Begin() { met = 0, nextKept = 0, fourFieldAddress = false; }
    };
    // Reads `text` through for the doubts and starts it again.
    void WeighDoubts(qlk::sheet::TextSource& text);
    // Whether the text `reader` stands at the start of begins with a header line (its first 10 GBK
    // bytes hold "人" or "姓名"); if so its fields are read into `fields`. Raises SheetError.
    bool ReadHeader(qlk::sheet::DelimitedReader& reader, qlk::sheet::DelimitedRecord& fields);
    void Stop(const qlk::sheet::SheetError& error);
    void Keep(std::vector<std::uint64_t>& breaks);
    // The orders `text` gives where the lone breaks numbered `kept` stay in their cells. Raises
    // SheetError.
    int CountOrders(qlk::sheet::TextSource& text, const std::vector<std::uint64_t>& kept);

    bool fullWidthComma_;
    LoneBreaks loneBreaks_;
    qlk::sheet::DelimitedReader::Options layout_;
    qlk::sheet::DelimitedReader reader_;
    qlk::sheet::DelimitedRecord fields_;
    FixedFormatDoubts doubts_;
    std::vector<std::uint64_t> doubtfulBreaks_, wholeLineBreaks_;
    LineKeys lineKeys_;
    std::size_t nextLine_ = 0;  // of lineKeys_, for the orders' reading
    ContentKeys rowContents_;
    std::uint64_t rowContent_ = 0;
    int line_ = 0;
    int longFieldLine_ = 0;
    int unreadLine_ = 0;
    std::string readFailure_;
    bool hasPrice_ = false;
    bool fourFieldAddress_ = false;
    DistrictsOfCity districtsOf_;
};

struct FixedFormatFile {
    bool hasPrice = false;
    bool fourFieldAddress = false;
    // One row per order line, without its key, times, contents text and 国家.
    std::vector<ImportRow> rows;
    FixedFormatDoubts doubts;
};

// Every order line of a decoded text at once; `joinDoubtful` reads doubtful lone breaks as
// characters of their cells, `joinWholeLines` those of whole order lines asked apart.
FixedFormatFile ReadFixedFormat(std::string_view text, const std::string& fileName, bool joinDoubtful = false,
                                bool joinWholeLines = false);

// The district a waybill uses (国家) when the order's own is not a district of its city, from
// the districts of the order's city in table order; nothing when the column stays unwritten.
std::optional<std::string> FixedFormatCountry(const CityDistricts& city, const std::string& district);

}  // namespace qlk::exchange
