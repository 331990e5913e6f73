#pragma once
// The records of an old binary workbook's stream (BIFF8 of Excel 97 and later, BIFF5 of Excel 5
// and 95): the active worksheet's cells, written as the channel's records (XlsChannel.h). Every
// length and count in a record is the file's word only: reads stop at the record's end and the
// stream's, and nothing is set aside by a count.
#include <gsf/gsf-input.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/sheet/NumberFormats.h"

namespace qlk::sheet::xls {

// The records written so far, sent on to `out` in pieces (kept whole without one). The bytes
// they take count against the cells' budget: a workbook past it is refused.
class Channel {
public:
    Channel(std::uint64_t budget, std::FILE* out) : budget_(budget), out_(out) {}

    void SharedString(std::string_view text);
    void SharedCell(std::uint32_t row, std::uint32_t column, std::uint32_t index);
    void Text(std::uint32_t row, std::uint32_t column, std::string_view text);
    void Number(std::uint32_t row, std::uint32_t column, double value);
    void Date(std::uint32_t row, std::uint32_t column, double serial, bool date1904, DateForm form);
    void Boolean(std::uint32_t row, std::uint32_t column, bool value);
    void Error(std::uint32_t row, std::uint32_t column, std::uint8_t code);
    void Merge(std::uint32_t row, std::uint32_t column, std::uint32_t lastRow, std::uint32_t lastColumn);
    // Notes: the workbook's code page is not known here; the sheet ends before its end record.
    void UnknownCodePage(std::uint16_t codePage);
    void CutShort();
    // The end mark, or a refusal in place of what was not sent yet.
    void Done();
    void Refuse(std::uint8_t kind, const std::string& reason, std::uint8_t limit, std::uint64_t bound);
    // Sends what is left; false when `out` could not take it.
    bool Finish();

    std::uint32_t SharedStrings() const { return sharedStrings_; }
    const std::string& Kept() const { return records_; }

private:
    void Cell(char kind, std::uint32_t row, std::uint32_t column);
    // Checks the budget and sends a full piece.
    void Close();

    const std::uint64_t budget_;
    std::FILE* const out_;
    std::string records_;
    std::uint64_t sent_ = 0;
    std::uint32_t sharedStrings_ = 0;
    bool failed_ = false;
};

// Reads the workbook stream and writes its active worksheet's cells to `channel` (without the
// end mark). A workbook it cannot read is thrown as a SheetError.
void ReadWorkbookStream(GsfInput* stream, Channel& channel);

}  // namespace qlk::sheet::xls
