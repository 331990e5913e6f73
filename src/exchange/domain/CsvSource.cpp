#include "exchange/domain/CsvSource.h"

#include "exchange/domain/ImportText.h"
#include "platform/text/Gbk.h"
#include "platform/text/SysUtils.h"

namespace qlk::exchange {

bool IsUtf8Text(std::string_view bytes, std::size_t limit) {
    if (bytes.starts_with("\xEF\xBB\xBF")) return true;
    const bool cut = bytes.size() > limit;
    bytes = bytes.substr(0, limit);
    int expected = 0;
    bool plain = true;
    for (const unsigned char b : bytes) {
        if (b >= 0x80) plain = false;
        if (expected > 0) {
            if (b < 0x80 || b > 0xBF) return false;
            --expected;
            continue;
        }
        if (b < 0x80) continue;
        if (b <= 0xBF) return false;
        expected = b <= 0xDF ? 1 : b <= 0xEF ? 2 : b <= 0xF7 ? 3 : b <= 0xFB ? 4 : b <= 0xFD ? 5 : 4;
    }
    if (expected > 0 && !cut) return false;
    return !plain;
}

CsvSource ReadCsvSource(const std::string& path, const qlk::sheet::SheetLimits& limits) {
    bool tooLarge = false;
    const std::optional<std::string> bytes = ReadTextFileBytes(path, limits.fileBytes, tooLarge);
    if (tooLarge)
        throw qlk::sheet::SheetError(qlk::sheet::SheetError::Kind::TooLarge,
                                     path + " has more than " + std::to_string(limits.fileBytes) + " bytes",
                                     qlk::sheet::SheetError::Limit::FileBytes, limits.fileBytes);
    if (!bytes) throw qlk::sheet::SheetError(qlk::sheet::SheetError::Kind::Unreadable, "cannot read " + path);
    // The encoding is told from the whole file; its fields are decoded one by one, so the file is
    // held once and a field past its bound is refused before it is converted.
    const qlk::gbk::TextFileBytes text = qlk::gbk::WithoutByteOrderMark(*bytes);
    qlk::sheet::FieldDecoder decode;
    if (text.marked ? !text.utf8 : !IsUtf8Text(text.bytes))
        decode = [](std::string_view field) { return qlk::gbk::ToUtf8(field); };
    else if (!text.utf8)
        decode = [](std::string_view field) { return qlk::gbk::ToUtf8(qlk::gbk::FromUtf8(field)); };
    CsvSource source;
    source.rows = qlk::sheet::DelimitedSheet(text.bytes, limits, ',', decode);
    for (int column = 1; column <= source.rows.ColumnCount(1); ++column)
        source.headerLine += source.rows.Cell(1, column) + ",";
    if (source.headerLine.empty()) source.headerLine = ",";
    if (Contains(source.headerLine, "京东价"))
        source.platform = "JD";
    else if (source.headerLine.starts_with("商品") && Contains(source.headerLine, "拼单成功时间"))
        source.platform = "PIN_DUO_DUO";
    else
        source.platform = "OTHERS";
    return source;
}

}  // namespace qlk::exchange
