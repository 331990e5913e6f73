// Excel's XML spreadsheets saved under a workbook's name: the cells of their active worksheet.
#include "fuzz/SheetFileFuzzer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qlk::fuzz::ReadSheetFile(data, size, ".xls");
    return 0;
}
