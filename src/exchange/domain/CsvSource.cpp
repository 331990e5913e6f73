/*
 * Reads a comma-separated file into a sheet and tells the marketplace from the names in its first
 * row.
 */
#include "exchange/domain/CsvSource.h"

#include "platform/sheet/DecodedFile.h"
#include "platform/text/SysUtils.h"

namespace qlk::exchange {

CsvSource ReadCsvSource(const std::string& path, const qlk::sheet::SheetLimits& limits) {
    qlk::sheet::FilePieces file(path, limits);
    qlk::sheet::DecodedFile text(file, limits);
    CsvSource source;
    source.rows = qlk::sheet::DelimitedSheet(text, limits, ',');
    source.rows.SetFileDigest(file.Digest());
    // An empty name still adds its comma, so positions are kept: 商品,,数量,
    for (int column = 1; column <= source.rows.ColumnCount(1); ++column)
        source.headerLine.append(source.rows.Cell(1, column)) += ",";
    if (source.headerLine.empty()) source.headerLine = ",";
    // 京东价 is tested first and wins wherever it stands; the second test also needs the line to
    // begin with 商品.
    if (Contains(source.headerLine, "京东价"))
        source.platform = "JD";
    else if (source.headerLine.starts_with("商品") && Contains(source.headerLine, "拼单成功时间"))
        source.platform = "PIN_DUO_DUO";
    else
        source.platform = "OTHERS";
    return source;
}

}  // namespace qlk::exchange
