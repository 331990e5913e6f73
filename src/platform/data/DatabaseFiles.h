#pragma once
// Whole database files, each through a connection of its own that waits for other connections'
// locks: checking, snapshotting and overwriting one. Failures are logged.
#include <string>

namespace qlk::data {

// The file opens read-only, passes SQLite's quick check and holds table `table`.
bool SoundDatabase(const std::string& file, const std::string& table);
// How a snapshot ended: written, refused by a full disk where it is written (or a file size the
// system does not allow), or failed otherwise.
enum class Snapshot { Written, Full, Failed };
// Writes a consistent copy of the database `from` to `to`.
Snapshot SnapshotDatabase(const std::string& from, const std::string& to);
// How an overwrite ended: written, refused by another connection's lock, refused by a full disk
// (or a file size the system does not allow), or failed otherwise.
enum class Overwrite { Written, Held, Full, Failed };
// Replaces the content of the database `to` with that of `from` through SQLite's online
// backup, which honours the locks of other connections on `to`.
Overwrite OverwriteDatabase(const std::string& from, const std::string& to);
// No other connection holds the database: an exclusive lock is had within the busy wait and given
// back at once (a journal left by a crash is rolled back on the way).
bool DatabaseFree(const std::string& file);

}  // namespace qlk::data
