// Numbers and date serials of spreadsheet cells turned into their texts.
#include <cstring>

#include "fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < sizeof(double)) return 0;
    double value;
    std::memcpy(&value, data, sizeof value);
    (void)qlk::sheet::NumberText(value);
    (void)qlk::sheet::DateText(value, false);
    (void)qlk::sheet::DateText(value, true);
    return 0;
}
