#pragma once
// A merge run asked for and not yet run to its end, recorded beside the order file with the stamp
// of the data it is about. A program killed before its run ended (or before the job that asked for
// it came so far) leaves the record, and the next start runs the merge; a start on data a restore
// has replaced since never does, and lets the record go.
#include <cstdint>
#include <string>

namespace qlk::contents {

// The record's file, in the folder of `orderFile`.
std::string OwedMergeFile(const std::string& orderFile);
// Records that the data of `orderFile`, at `stamp`, wants a merge run. Returns what this asking is
// known by. A record that cannot be written goes to the log: the run asked for still runs.
std::string OweMerge(const std::string& orderFile, std::int32_t stamp);
// What the standing asking for the data at `stamp` is known by; empty when none. A record of other
// data, or one that cannot be read as a record, goes.
std::string MergeOwed(const std::string& orderFile, std::int32_t stamp);
// A run that took up `asking` (MergeOwed at its start) has ended whole: the record goes, unless
// another asking came since.
void MergePaid(const std::string& orderFile, const std::string& asking);

}  // namespace qlk::contents
