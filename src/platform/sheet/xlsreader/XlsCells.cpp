#include "platform/sheet/xlsreader/XlsCells.h"

#include <freexl.h>

#include <bit>
#include <cerrno>
#include <memory>
#include <new>
#include <string>

#include "platform/sheet/SheetReader.h"
#include "platform/sheet/XlsChannel.h"

namespace qlk::sheet::xls {

namespace {

constexpr auto kDamaged = static_cast<std::uint8_t>(SheetError::Kind::Damaged);
constexpr auto kTooLarge = static_cast<std::uint8_t>(SheetError::Kind::TooLarge);
constexpr auto kEncrypted = static_cast<std::uint8_t>(SheetError::Kind::Encrypted);
constexpr auto kNoLimit = static_cast<std::uint8_t>(SheetError::Limit::None);
constexpr auto kHeldBytes = static_cast<std::uint8_t>(SheetError::Limit::HeldBytes);

void Refuse(std::string& out, std::uint8_t kind, const std::string& reason, std::uint8_t limit = kNoLimit,
            std::uint64_t bound = 0) {
    out += kRefusal;
    PutNumber(out, kind, 1);
    PutNumber(out, limit, 1);
    PutNumber(out, bound, 8);
    PutNumber(out, reason.size(), 4);
    out += reason;
}

void Cell(std::string& out, char kind, unsigned row, unsigned column) {
    out += kind;
    PutNumber(out, row, 4);
    PutNumber(out, column, 4);
}

// The first worksheet's rectangle, or false when the library finds none.
bool FirstSheet(const void* handle, unsigned int& rows, unsigned short& columns) {
    unsigned int sheets = 0;
    return freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheets) == FREEXL_OK && sheets > 0 &&
           freexl_select_active_worksheet(handle, 0) == FREEXL_OK &&
           freexl_worksheet_dimensions(handle, &rows, &columns) == FREEXL_OK;
}

// The records of the file, ending in a refusal or the end mark.
void Records(const char* path, std::uint64_t heldBytes, std::string& out, std::FILE* stream) {
    const void* handle = nullptr;
    errno = 0;
    const int opened = freexl_open(path, &handle);
    // The library takes the memory of every cell of a sheet's rectangle as it opens the file, and
    // drops a sheet without a word when that memory is refused: only errno tells.
    const bool memoryRefused = opened == FREEXL_INSUFFICIENT_MEMORY || errno == ENOMEM;
    std::unique_ptr<const void, int (*)(const void*)> closer(handle, freexl_close);
    if (memoryRefused)
        return Refuse(out, kTooLarge, "the workbook takes more memory than its cells may", kHeldBytes, heldBytes);
    if (opened != FREEXL_OK) {
        // Password-protected workbooks come as a compound file without a readable workbook.
        return Refuse(out, opened == FREEXL_BIFF_WORKBOOK_NOT_FOUND ? kEncrypted : kDamaged,
                      "the .xls reader refused the file (" + std::to_string(opened) + ")");
    }
    unsigned int info = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED)
        return Refuse(out, kEncrypted, "the workbook is protected by a password");
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (!FirstSheet(handle, rows, columns)) return Refuse(out, kDamaged, "the workbook has no worksheet");
    // The library asks for every cell of the rectangle: two far cells make millions.
    if (static_cast<std::uint64_t>(rows) * columns > heldBytes / kBytesPerCell)
        return Refuse(
            out, kTooLarge,
            "the worksheet spans " + std::to_string(rows) + " rows of " + std::to_string(columns) + " columns",
            kHeldBytes, heldBytes);
    for (unsigned int r = 0; r < rows; ++r) {
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue value;
            if (freexl_get_cell_value(handle, r, c, &value) != FREEXL_OK)
                return Refuse(out, kDamaged, "a cell cannot be read");
            switch (value.type) {
            case FREEXL_CELL_INT:
            case FREEXL_CELL_DOUBLE: {
                const double number = value.type == FREEXL_CELL_INT ? value.value.int_value : value.value.double_value;
                Cell(out, kNumber, r, c);
                PutNumber(out, std::bit_cast<std::uint64_t>(number), 8);
                break;
            }
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME:
                if (value.value.text_value && *value.value.text_value) {
                    const std::string text = value.value.text_value;
                    Cell(out, kText, r, c);
                    PutNumber(out, text.size(), 4);
                    out += text;
                }
                break;
            default: break;
            }
            if (out.size() >= (64 << 10)) {
                if (std::fwrite(out.data(), 1, out.size(), stream) != out.size()) return;
                out.clear();
            }
        }
    }
    out += kDone;
}

}  // namespace

bool WriteXlsCells(const char* path, std::uint64_t heldBytes, std::FILE* out) {
    std::string records;
    try {
        Records(path, heldBytes, records, out);
    } catch (const std::bad_alloc&) {
        records.clear();
        Refuse(records, kTooLarge, "the .xls reader ran out of its memory", kHeldBytes, heldBytes);
    }
    return std::fwrite(records.data(), 1, records.size(), out) == records.size() && std::fflush(out) == 0;
}

}  // namespace qlk::sheet::xls
