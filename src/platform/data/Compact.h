#pragma once
// Compaction of a database file: a compact copy is written beside it and replaces it in one
// rename, so an interruption at any moment leaves the old file or the new one, never less.
#include <filesystem>
#include <functional>

enum class CompactStep { CopyWritten, CopyVerified, CopySynced, Replaced };

// `afterStep` runs after each step (tests interrupt there). Raises EDatabaseError when the file
// cannot be compacted; the original is then untouched. Needs no other connection on the file.
void CompactDatabase(const std::filesystem::path& file,
                     const std::function<void(CompactStep)>& afterStep = {});
