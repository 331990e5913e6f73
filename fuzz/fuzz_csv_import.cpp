// A CSV file on the spreadsheet import's road: its decoding, rows and marketplace header.
#include "exchange/domain/CsvSource.h"
#include "fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        (void)qlk::exchange::ReadCsvSource(qlk::fuzz::InputFile(qlk::fuzz::Bytes(data, size), ".csv"),
                                           qlk::fuzz::SmallLimits());
    } catch (const qlk::sheet::SheetError&) {
    }
    return 0;
}
