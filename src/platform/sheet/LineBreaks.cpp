/*
 * Decides at each lone CR or LF of a delimited text whether it ends a record, and afterwards tells
 * which of those decisions the text leaves open. EndsLine answers the reader and Took follows with
 * the record given; they share met_ and lastEnded_, so Took must see the record a break ended
 * before the next EndsLine overwrites the answer. A stretch closes at the first record no lone
 * break ended, and Settle then compares the joined widths with those of one-line records.
 */
#include "platform/sheet/LineBreaks.h"

#include <algorithm>
#include <string>
#include <utility>

namespace qlk::sheet {

bool LinesEndInCrLf(TextSource& text) {
    bool crLf = false;
    char before = '\0';  // across pieces
    std::string piece;
    while (!crLf && text.Next(piece)) {
        for (const char c : piece) {
            if (before == '\r' && c == '\n') {
                crLf = true;
                break;
            }
            before = c;
        }
    }
    text.Restart();
    return crLf;
}

bool WideAsARecord(std::string_view line, char delimiter, std::size_t recordFields) {
    const std::size_t fields = static_cast<std::size_t>(std::count(line.begin(), line.end(), delimiter)) + 1;
    // For records of 5 fields, a line of 3 passes (6 >= 5) and a line of 2 does not (4 < 5).
    return fields >= 2 && fields * 2 >= recordFields;
}

std::size_t FieldsOfFirstLine(std::string_view head, char delimiter) {
    const std::string_view first = head.substr(0, head.find_first_of("\r\n"));
    return static_cast<std::size_t>(std::count(first.begin(), first.end(), delimiter)) + 1;
}

LoneBreakWeighing::LoneBreakWeighing(char delimiter, std::size_t recordFields, std::vector<std::uint64_t> kept)
    : delimiter_(delimiter), recordFields_(recordFields), kept_(std::move(kept)) {}

bool LoneBreakWeighing::EndsLine(std::string_view next) {
    const std::uint64_t number = met_++;
    while (nextKept_ < kept_.size() && kept_[nextKept_] < number) ++nextKept_;
    // nextKept_ only moves forward, so kept_ has to be ascending.
    const bool keptInItsCell = nextKept_ < kept_.size() && kept_[nextKept_] == number;
    lastEnded_ = !keptInItsCell && WideAsARecord(next, delimiter_, recordFields_);
    return lastEnded_;
}

void LoneBreakWeighing::Took(const std::vector<std::string>& fields) {
    std::size_t inner = 0;
    for (const std::string& field : fields)
        for (std::size_t at = field.find_first_of("\r\n"); at != std::string::npos;
             at = field.find_first_of("\r\n", at)) {
            at += field.compare(at, 2, "\r\n") == 0 ? 2 : 1;
            ++inner;
        }
    const std::size_t first = line_;
    line_ += inner + 1;
    if (records_++ == 0) firstLine_ = first;
    // Joined at a lone break, the last field before it and the first after it become one: records
    // of 3 and 3 fields make 5.
    width_ += fields.size() - (records_ > 1 ? 1 : 0);
    if (!std::exchange(lastEnded_, false)) return EndStretch();
    breaks_.push_back(met_ - 1);
    if (breaks_.size() - breaksBegin_ == 1) firstLine_ = line_ - 1;
}

void LoneBreakWeighing::EndStretch() {
    if (records_ == 1 && width_ >= 2) widths_.insert(width_);
    if (records_ > 1 && records_ <= kMostRecords)
        stretches_.push_back({width_, firstLine_, breaksBegin_, breaks_.size()});
    else
        breaks_.resize(breaksBegin_);
    breaksBegin_ = breaks_.size();
    records_ = 0;
    width_ = 0;
}

LoneBreakDoubts LoneBreakWeighing::Settle() const {
    LoneBreakDoubts doubts;
    for (const Stretch& stretch : stretches_) {
        // Widths are compared only here because a one-line record may come after the stretch it
        // casts doubt on.
        if (!widths_.contains(stretch.width)) continue;
        if (doubts.firstLine == 0) doubts.firstLine = stretch.firstLine;
        doubts.breaks.insert(doubts.breaks.end(), breaks_.begin() + static_cast<std::ptrdiff_t>(stretch.breaksBegin),
                             breaks_.begin() + static_cast<std::ptrdiff_t>(stretch.breaksEnd));
    }
    return doubts;
}

}  // namespace qlk::sheet
