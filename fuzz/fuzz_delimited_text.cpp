// Delimited text: records and quoted fields, the text's decoding, and the sheet made of it. The
// text read in pieces of a few bytes gives the records it gives whole.
#include <cstdlib>
#include <optional>

#include "fuzz/FuzzInput.h"
#include "platform/sheet/DelimitedText.h"
#include "platform/text/Gbk.h"
#include "platform/text/TextFile.h"

namespace {

// The records, or nothing when a field passed its bound.
std::optional<std::vector<qlk::sheet::DelimitedRecord>> Records(qlk::sheet::TextSource& text,
                                                                const qlk::sheet::DelimitedReader::Options& options) {
    std::vector<qlk::sheet::DelimitedRecord> records;
    try {
        qlk::sheet::DelimitedReader reader(text, options);
        for (qlk::sheet::DelimitedRecord fields; reader.Next(fields);) records.push_back(fields);
    } catch (const qlk::sheet::SheetError&) {
        return std::nullopt;
    }
    return records;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = qlk::fuzz::Bytes(data, size);
    const std::string utf8 = qlk::text::TextFileToUtf8(bytes);
    // Whatever the bytes, the text the program goes on with is UTF-8.
    if (!qlk::gbk::IsValidUtf8(utf8)) std::abort();
    const bool quoted = size < 2 || data[1] != '!';
    const qlk::sheet::DelimitedReader::Options options{.delimiter = size > 0 && data[0] == '\t' ? '\t' : ',',
                                                       .quoted = quoted,
                                                       .fullWidthComma = size > 2 && data[2] == '!',
                                                       .maxFields = 64,
                                                       .maxFieldBytes = 4096,
                                                       .crLfEndsLines = !quoted && size > 3 && data[3] == '!'};
    qlk::sheet::WholeText whole(utf8);
    const auto expected = Records(whole, options);
    for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{64}}) {
        qlk::sheet::WholeText pieces(utf8, piece);
        if (Records(pieces, options) != expected) std::abort();
    }
    try {
        qlk::sheet::WholeText text(utf8);
        (void)qlk::sheet::DelimitedSheet(text, qlk::fuzz::SmallLimits());
    } catch (const qlk::sheet::SheetError&) {
    }
    return 0;
}
