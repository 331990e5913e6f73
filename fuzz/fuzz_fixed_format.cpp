// The fixed-format order file: its lines made into order rows.
#include "exchange/domain/FixedFormat.h"
#include "fuzz/FuzzInput.h"
#include "platform/text/TextFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        (void)qlk::exchange::ReadFixedFormat(qlk::text::TextFileToUtf8(qlk::fuzz::Bytes(data, size)), "orders.txt");
    } catch (const qlk::sheet::SheetError&) {
    }
    return 0;
}
