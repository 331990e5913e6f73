#pragma once
// Compaction of a database file in place with SQLite's own VACUUM: its rollback journal makes
// the rewrite atomic, and it waits for and honours the locks of other connections (a second
// instance, a LAN client), which keep working on the same file afterwards. The file is never
// replaced by another, so no connection is left writing to an unlinked copy.
#include <filesystem>

enum class CompactResult { Compacted, Busy };

// Busy when other connections kept their locks for `busyTimeoutMs`: the file is left as it was.
// Raises EDatabaseError when the file cannot be opened or is no database.
CompactResult CompactDatabase(const std::filesystem::path& file, int busyTimeoutMs);
