#pragma once
// Whether a line break of delimited text ends a record or stands in a field, weighed the same way
// on every road that reads lines: where a text's lines end in CR LF, a lone LF or CR ends a record
// only where the line after it reads as a record of its own; elsewhere every line break ends one.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <string_view>
#include <vector>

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

// Lone breaks that ended records where the records they part also read as one record of the
// text: the file's line the first of them ends, and their numbers in the order a reader meets
// lone breaks, ascending. None where the text settles every break.
struct LoneBreakDoubts {
    std::size_t firstLine = 0;
    std::vector<std::uint64_t> breaks;
    bool Any() const { return !breaks.empty(); }
};

// Weighs the lone breaks of a text whose lines end in CR LF as a DelimitedReader meets them: a
// break ends a record where the line after it is as wide as a record (WideAsARecord), unless it is
// one of `kept`. Where the stretch between two CR LF ends then gives records that, joined as one,
// are exactly as wide as a record of the text on one line, the text says both and the stretch's
// breaks are doubtful; where the joined width is no record's (lines pasted in whole), they end
// their records.
class LoneBreakWeighing {
public:
    LoneBreakWeighing(char delimiter, std::size_t recordFields, std::vector<std::uint64_t> kept = {});
    // The reader's question at each lone break (DelimitedReader::Options::loneBreakEndsLine).
    bool EndsLine(std::string_view next);
    // Each record the reader gave, in turn, with the line breaks its fields hold.
    void Took(const std::vector<std::string>& fields);
    // Once the text is read through.
    LoneBreakDoubts Settle() const;

private:
    // No stretch of more records than this reads as one.
    static constexpr std::size_t kMostRecords = 64;
    struct Stretch {
        std::size_t width, firstLine;
        std::size_t breaksBegin, breaksEnd;
    };
    void EndStretch();

    char delimiter_;
    std::size_t recordFields_;
    std::vector<std::uint64_t> kept_;
    std::size_t nextKept_ = 0;
    std::uint64_t met_ = 0;
    bool lastEnded_ = false;
    std::size_t line_ = 1;  // the file's line the next record begins on
    // The stretch being read: its records, their fields joined, and its breaks from breaksBegin_.
    std::size_t records_ = 0, width_ = 0, firstLine_ = 0, breaksBegin_ = 0;
    std::vector<std::uint64_t> breaks_;
    std::set<std::size_t> widths_;  // of records on one line
    std::vector<Stretch> stretches_;
};

}  // namespace qlk::sheet
