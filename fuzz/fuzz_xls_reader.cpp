// The .xls reader program's work run in-process over the input's bytes: the compound file and the
// BIFF8 and BIFF5 records of its workbook stream, as fast as the fuzzer can feed them.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/sheet/xlsreader/XlsCells.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)qlk::sheet::xls::XlsCellRecords({reinterpret_cast<const char*>(data), size}, 64ull << 20);
    return 0;
}
