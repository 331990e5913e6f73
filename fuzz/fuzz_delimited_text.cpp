// Delimited text: records and quoted fields, the text's decoding, and the sheet made of it.
#include <cstdlib>

#include "fuzz/FuzzInput.h"
#include "platform/sheet/DelimitedText.h"
#include "platform/text/Gbk.h"
#include "platform/text/TextFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = qlk::fuzz::Bytes(data, size);
    const std::string utf8 = qlk::text::TextFileToUtf8(bytes);
    // Whatever the bytes, the text the program goes on with is UTF-8.
    if (!qlk::gbk::IsValidUtf8(utf8)) std::abort();
    try {
        qlk::sheet::DelimitedReader reader(utf8, size > 0 && data[0] == '\t' ? '\t' : ',', 64);
        qlk::sheet::DelimitedRecord fields;
        while (reader.Next(fields)) {
        }
    } catch (const qlk::sheet::SheetError&) {
    }
    try {
        (void)qlk::sheet::DelimitedSheet(utf8, qlk::fuzz::SmallLimits());
    } catch (const qlk::sheet::SheetError&) {
    }
    return 0;
}
