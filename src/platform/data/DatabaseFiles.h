#pragma once
// Whole database files, each through a connection of its own that waits for other connections'
// locks: checking, snapshotting and overwriting one. Failures are logged.
#include <atomic>
#include <functional>
#include <string>

namespace qlk::data {

// A stop asked from another thread ends the work part way: the file it writes is left as it was
// (a copy made so far is not complete).
using StopFlag = const std::atomic<bool>*;

// The file opens read-only, passes SQLite's quick check and holds table `table`. False as well
// when stopped.
bool SoundDatabase(const std::string& file, const std::string& table, StopFlag stop = nullptr);
// How a snapshot ended: written, refused by a full disk where it is written (or a file size the
// system does not allow), or failed otherwise (stopped as well).
enum class Snapshot { Written, Full, Failed };
// Writes a consistent copy of the database `from` to `to`.
Snapshot SnapshotDatabase(const std::string& from, const std::string& to, StopFlag stop = nullptr);
// How an overwrite ended: written, refused by another connection's lock, refused by a full disk
// (or a file size the system does not allow), failed otherwise, or stopped.
enum class Overwrite { Written, Held, Full, Failed, Stopped };
// How far an overwrite is, 0 to 100, told after each slice of pages.
using CopyProgress = std::function<void(int percent)>;
// Replaces the content of the database `to` with that of `from` through SQLite's online
// backup, which honours the locks of other connections on `to`. It copies a slice of pages at a
// time into one transaction on `to`, which takes the new content whole or, stopped or killed part
// way, keeps the old.
Overwrite OverwriteDatabase(const std::string& from, const std::string& to, const CopyProgress& progress = {},
                            StopFlag stop = nullptr);
// Gives the database `file` a new stamp, unlike its own and that of the database `unlike`: a program
// that knows the data it read by the stamp (KnownData) tells the data switched once `file`'s
// content replaces `unlike`'s. Written, or refused as an overwrite is (Full, Failed).
Overwrite StampAnew(const std::string& file, const std::string& unlike);
// No other connection holds the database: an exclusive lock is had within the busy wait and given
// back at once (a journal left by a crash is rolled back on the way).
bool DatabaseFree(const std::string& file);

}  // namespace qlk::data
