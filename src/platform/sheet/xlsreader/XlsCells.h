#pragma once
// The .xls reader's work, done in a process of its own: the compound file opened with libgsf,
// its workbook stream's active worksheet read (Biff.h) and written as XlsChannel.h says.
// Callable in-process too (a fuzzing harness), since it touches nothing but its input and output.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace qlk::sheet::xls {

// `heldBytes` is the budget of what the cells may hold: the records they take count against it.
// Returns false when `out` could not be written.
bool WriteXlsCells(const char* path, std::uint64_t heldBytes, std::FILE* out);

// The same for a file's bytes in memory, the records returned whole.
std::string XlsCellRecords(std::string_view fileBytes, std::uint64_t heldBytes);

}  // namespace qlk::sheet::xls
