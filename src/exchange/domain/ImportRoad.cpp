#include "exchange/domain/ImportRoad.h"

#include <fstream>

#include "platform/sheet/FilePieces.h"
#include "platform/text/Gbk.h"
#include "platform/text/SysUtils.h"
#include "platform/text/TextFile.h"

namespace qlk::exchange {

namespace {

// The first 49 bytes of the file, ending early at a zero byte.
std::string FileHead(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char buffer[49] = {};
    in.read(buffer, sizeof buffer);
    const std::string head(buffer, static_cast<std::size_t>(in.gcount()));
    return head.substr(0, head.find('\0'));
}

// A spreadsheet program's tab-separated text ("Unicode text" among them, UTF-16): its fields are
// no fixed layout's, which commas separate, and the any-format road reads it as the sheet it is.
// Told by its first line, read in its encoding, as the sheet reader tells tabs.
bool IsTabSeparatedText(const std::string& path) {
    std::string head;
    try {
        head = qlk::sheet::ReadFile(path, {}, 4 << 10);
    } catch (const qlk::sheet::SheetError&) {
        return false;
    }
    // A full-width comma separates a fixed layout's fields as a comma does: such a line stays
    // the fixed road's.
    return qlk::sheet::TextDelimiter(StringReplace(qlk::text::TextFileToUtf8(head), "，", ",")) == '\t';
}

}  // namespace

bool NamesWorkbook(const std::string& path) { return Contains(path, ".xls") || Contains(path, ".XLS"); }

bool BeginsWithFixedHeader(std::string_view head) {
    static const std::string oneAddress = qlk::gbk::FromUtf8("收件人,电话,地址,品名");
    static const std::string fourFields = qlk::gbk::FromUtf8("收件人,电话,省,市,区县,乡镇街道具体地址,品名");
    return head.starts_with(oneAddress) || head.starts_with(fourFields);
}

ImportRoad ChooseImportRoad(ImportKind kind, const std::string& path) {
    switch (kind) {
    case ImportKind::Weidian:
    case ImportKind::JD: return ImportRoad::AnyFormat;
    case ImportKind::Encrypted: return ImportRoad::ExchangeFile;
    case ImportKind::Normal: break;
    }
    if (NamesWorkbook(path)) return ImportRoad::AnyFormat;
    if ((std::string_view(path).ends_with("csv") || std::string_view(path).ends_with("CSV")) &&
        !BeginsWithFixedHeader(FileHead(path)))
        return ImportRoad::AnyFormat;
    if (IsTabSeparatedText(path)) return ImportRoad::AnyFormat;
    return ImportRoad::FixedFormat;
}

}  // namespace qlk::exchange
