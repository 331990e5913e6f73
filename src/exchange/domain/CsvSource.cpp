#include "exchange/domain/CsvSource.h"

#include "exchange/domain/ImportText.h"
#include "platform/text/Gbk.h"
#include "platform/text/SysUtils.h"

namespace qlk::exchange {

CsvSource ReadCsvSource(const std::string& path, const qlk::sheet::SheetLimits& limits) {
    bool tooLarge = false;
    const std::optional<std::string> bytes = ReadTextFileBytes(path, limits.fileBytes, tooLarge);
    if (tooLarge)
        throw qlk::sheet::SheetError(qlk::sheet::SheetError::Kind::TooLarge,
                                     path + " has more than " + std::to_string(limits.fileBytes) + " bytes",
                                     qlk::sheet::SheetError::Limit::FileBytes, limits.fileBytes);
    if (!bytes) throw qlk::sheet::SheetError(qlk::sheet::SheetError::Kind::Unreadable, "cannot read " + path);
    // The encoding is told from the file's first bytes; its fields are decoded one by one, so the
    // file is held once, a field past its bound is refused before it is converted, and a stray
    // byte spoils its own field alone.
    const qlk::gbk::TextFileBytes text = qlk::gbk::ClassifyTextFile(*bytes);
    const qlk::sheet::FieldDecoder decode = [utf8 = text.utf8](std::string_view field) {
        return qlk::gbk::TextFileText(field, utf8);
    };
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
