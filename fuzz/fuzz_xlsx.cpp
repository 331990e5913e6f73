// .xlsx workbooks: the package, its parts' XML, shared strings, styles and dates.
#include "fuzz/SheetFileFuzzer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qlk::fuzz::ReadSheetFile(data, size, ".xlsx");
    return 0;
}
