#include "exchange/domain/CsvSource.h"

#include "exchange/domain/ImportText.h"
#include "platform/text/TextFile.h"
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
    std::size_t nulLine = 0;
    const std::string text = qlk::text::TextFileToUtf8(*bytes, &nulLine);
    CsvSource source;
    source.rows = qlk::sheet::DelimitedSheet(text, limits, ',', nulLine);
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
