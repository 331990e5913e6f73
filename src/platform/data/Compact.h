#pragma once
// Compaction of a database file in place with SQLite's own means: its rollback journal makes the
// rewrite atomic, and it waits for and honours the locks of other connections (a second instance,
// a LAN client), which keep working on the same file afterwards. The file is never replaced by
// another, so no connection is left writing to an unlinked copy.
#include <filesystem>
#include <memory>

enum class CompactResult { Compacted, Busy };

namespace qlk::data::compaction {
class Connection;
}

// Rewrites the whole file (VACUUM): free pages given back and every table's pages laid end to end.
// Busy when other connections kept their locks for `busyTimeoutMs`: the file is left as it was.
// Raises EDatabaseError when the file cannot be opened or is no database.
CompactResult CompactDatabase(const std::filesystem::path& file, int busyTimeoutMs);

// Gives every free page back to the system, moving only the pages that lie behind them, which
// costs a fraction of a rewrite. The file must keep its free pages at its end for that
// (auto_vacuum=INCREMENTAL); a file that does not yet is rewritten that way once. Busy and errors
// as CompactDatabase.
CompactResult ReleaseFreePages(const std::filesystem::path& file, int busyTimeoutMs);

// A file that does not yet keep its free pages at its end is rewritten that way (the one full
// rewrite of ReleaseFreePages); one that does is left as it is. Busy and errors as CompactDatabase.
CompactResult KeepFreePagesAtEnd(const std::filesystem::path& file, int busyTimeoutMs);

// The free pages of a file that keeps them at its end, given back a slice at a time: each slice is
// a transaction of its own, so other connections read and write the file between two.
class FreePageRelease {
public:
    // Raises EDatabaseError when the file cannot be opened or is no database.
    FreePageRelease(const std::filesystem::path& file, int busyTimeoutMs);
    ~FreePageRelease();
    FreePageRelease(const FreePageRelease&) = delete;
    FreePageRelease& operator=(const FreePageRelease&) = delete;

    // Free pages it can give back: none for a file that does not keep them at its end.
    int Left();
    // Gives up to `pages` of them back. Busy when other connections kept their locks.
    CompactResult Release(int pages);

private:
    std::unique_ptr<qlk::data::compaction::Connection> db_;
};
