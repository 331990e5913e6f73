#pragma once
// The old .xls reader's work, done in a process of its own: the file's first worksheet read with
// the .xls library and written to `out` as XlsChannel.h says. Callable in-process too (a fuzzing
// harness), since it touches nothing but the file and `out`.
#include <cstdint>
#include <cstdio>

namespace qlk::sheet::xls {

// `heldBytes` is the budget of what the cells may hold; a sheet whose rectangle of cells would
// take more is refused (in a process whose memory is bounded, as soon as the library's memory is
// refused). Returns false when `out` could not be written.
bool WriteXlsCells(const char* path, std::uint64_t heldBytes, std::FILE* out);

}  // namespace qlk::sheet::xls
