#pragma once
// Whether a line break of delimited text ends a record or stands in a field, weighed the same way
// on every road that reads lines: where a text's lines end in CR LF, a lone LF or CR ends a record
// only where the line after it reads as a record of its own; elsewhere every line break ends one.
#include <cstddef>
#include <functional>
#include <string_view>

#include "platform/sheet/TextSource.h"

namespace qlk::sheet {

// Whether a text's lines end in CR LF: it holds one. Reads `text` as far as the first and starts
// it again.
bool LinesEndInCrLf(TextSource& text);

// Whether the line after a lone break reads as a record of a text whose records have
// `recordFields` fields, by its width alone where nothing tells its columns: it holds at least
// two fields and at least half as many as a record.
bool WideAsARecord(std::string_view line, char delimiter, std::size_t recordFields);

// The number of fields of a text's first line.
std::size_t FieldsOfFirstLine(std::string_view head, char delimiter);

}  // namespace qlk::sheet
