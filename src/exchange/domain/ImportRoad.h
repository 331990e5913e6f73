#pragma once
// Which road the import dialog sends a file down, from the kind chosen, the file's name and,
// for a CSV file of the normal kind, its first bytes.
#include <string>
#include <string_view>

namespace qlk::exchange {

enum class ImportKind { Normal, Weidian, JD, Encrypted };
enum class ImportRoad { FixedFormat, AnyFormat, ExchangeFile };

// A name with ".xls" or ".XLS" anywhere, as typed: ".xlsx" counts, ".Xls" does not.
bool NamesWorkbook(const std::string& path);

// True when `head` begins with one of the two fixed headers, byte for byte in GBK.
bool BeginsWithFixedHeader(std::string_view head);

// Reads the first bytes of `path` when the decision needs them: for a CSV file of the normal
// kind its first 49, which may begin with a fixed header; for a file of another name its first
// line, which tells a spreadsheet program's tab-separated text (the any-format road reads it). An
// unreadable file matches no header and holds no tabs.
ImportRoad ChooseImportRoad(ImportKind kind, const std::string& path);

}  // namespace qlk::exchange
