#include "platform/sheet/DelimitedText.h"

#include <algorithm>
#include <tuple>

namespace qlk::sheet {

namespace {

constexpr std::string_view kFullWidthComma = "\xEF\xBC\x8C";

}  // namespace

DelimitedReader::DelimitedReader(TextSource& text, const Options& options) : text_(text), options_(options) {
    options_.maxFields = std::max<std::size_t>(options_.maxFields, 1);
}

bool DelimitedReader::Has(std::size_t& at) {
    while (at >= buffer_.size()) {
        if (ended_) return false;
        // What lies before the reader's place is read.
        if (at_ > 0) {
            buffer_.erase(0, at_);
            base_ += at_;
            at -= at_;
            at_ = 0;
        }
        std::string piece;
        if (!text_.Next(piece)) {
            ended_ = true;
            return false;
        }
        buffer_ += piece;
    }
    return true;
}

std::string_view DelimitedReader::Peek(std::size_t bytes) {
    std::size_t last = at_ + std::max<std::size_t>(bytes, 1) - 1;
    Has(last);
    return std::string_view(buffer_).substr(at_, bytes);
}

void DelimitedReader::RefuseField() const {
    throw SheetError(SheetError::Kind::TooLarge,
                     "line " + std::to_string(line_) + " has a field of more than " +
                         std::to_string(options_.maxFieldBytes) + " bytes",
                     SheetError::Limit::TextBytes, options_.maxFieldBytes);
}

void DelimitedReader::Append(std::string& field, std::string_view bytes) const {
    if (field.size() + bytes.size() > options_.maxFieldBytes) RefuseField();
    field.append(bytes);
}

std::size_t DelimitedReader::DelimiterAt() {
    if (buffer_[at_] == options_.delimiter) return 1;
    if (!options_.fullWidthComma || buffer_[at_] != kFullWidthComma[0]) return 0;
    std::size_t last = at_ + kFullWidthComma.size() - 1;
    return Has(last) && std::string_view(buffer_).substr(at_, kFullWidthComma.size()) == kFullWidthComma
               ? kFullWidthComma.size()
               : 0;
}

bool DelimitedReader::LineEndAt() {
    const char c = buffer_[at_];
    if (c != '\r') return c == '\n' && !options_.crLfEndsLines;
    std::size_t next = at_ + 1;
    return !options_.crLfEndsLines || (Has(next) && buffer_[next] == '\n');
}

void DelimitedReader::ReadPlain(std::string& field) {
    const char delimiter = options_.delimiter;
    const char fullWidth = options_.fullWidthComma ? kFullWidthComma[0] : delimiter;
    while (true) {
        // Looked for byte by byte: find_first_of searches its set once for every byte.
        std::size_t end = at_;
        while (end < buffer_.size()) {
            const char c = buffer_[end];
            if (c == delimiter || c == '\r' || c == '\n' || c == fullWidth) break;
            ++end;
        }
        Append(field, std::string_view(buffer_).substr(at_, end - at_));
        at_ = end;
        if (at_ == buffer_.size()) {
            std::size_t next = at_;
            if (!Has(next)) return;
            continue;
        }
        const bool lineBreak = buffer_[at_] == '\r' || buffer_[at_] == '\n';
        if (lineBreak ? LineEndAt() : buffer_[at_] != fullWidth || buffer_[at_] == delimiter || DelimiterAt() > 0)
            return;
        // A lone CR or LF that ends no line, or the first byte of another character.
        Append(field, std::string_view(buffer_).substr(at_, 1));
        ++at_;
    }
}

bool DelimitedReader::SkipLine() {
    std::size_t next = at_;
    if (!Has(next)) return false;
    ++records_;
    while (true) {
        while (at_ < buffer_.size() && buffer_[at_] != '\r' && buffer_[at_] != '\n') ++at_;
        next = at_;
        if (!Has(next)) return true;
        if (LineEndAt()) break;
        ++at_;
    }
    const char stop = buffer_[at_++];
    next = at_;
    if (stop == '\r' && Has(next) && buffer_[at_] == '\n') ++at_;
    ++line_;
    return true;
}

bool DelimitedReader::ClosesLater(std::size_t at) {
    const char delimiter = options_.delimiter;
    at_ = at;
    while (true) {
        std::size_t next = at_;
        if (!Has(next)) return false;
        const std::size_t quote = buffer_.find('"', at_);
        if (quote == std::string::npos) {
            at_ = buffer_.size();
            continue;
        }
        at_ = quote;
        next = quote + 1;
        if (!Has(next)) return true;
        const char after = buffer_[next];
        if (after == delimiter || after == '\r' || after == '\n') return true;
        at_ = after == '"' ? next + 1 : next;
    }
}

void DelimitedReader::ReadAgainFrom(std::uint64_t place, std::size_t line) {
    text_.Restart();
    buffer_.clear();
    base_ = 0;
    ended_ = false;
    std::string piece;
    while (base_ + buffer_.size() <= place) {
        base_ += buffer_.size();
        buffer_.clear();
        if (!text_.Next(piece)) {
            ended_ = true;
            break;
        }
        buffer_.swap(piece);
    }
    at_ = static_cast<std::size_t>(place - base_);
    line_ = line;
}

bool DelimitedReader::ReadQuoted(std::string& field, std::size_t record, std::size_t index) {
    const char delimiter = options_.delimiter;
    auto endsCell = [delimiter](char c) { return c == delimiter || c == '\r' || c == '\n'; };
    const std::uint64_t opening = base_ + at_;
    field.clear();
    std::size_t at = at_ + 1;
    if (opening + 1 > unclosedFrom_) {
        // The reading of that cell went through this one's opening quote: past the run of quotes
        // after it, the two read alike to the text's end, and no quote closes this one there.
        std::size_t quotes = 0;
        while (Has(at) && buffer_[at] == '"') {
            ++quotes;
            ++at;
        }
        if (quotes % 2 == 0 || (Has(at) && !endsCell(buffer_[at]))) return false;
        field.assign(quotes / 2, '"');
        at_ = at;
        ++quotedFieldsOfRecord_;
        return true;
    }
    // Delimiters on each line inside the cell: the first, the most on any, and the fewest and most
    // on the lines it runs over whole.
    std::size_t lines = 0, onLine = 0, onFirstLine = 0, mostOnALine = 0;
    std::size_t fewestOnAWholeLine = SIZE_MAX, mostOnAWholeLine = 0;
    bool loneQuote = false, tooLong = false;
    while (true) {
        if (!Has(at)) {
            // No quote closes it: the opening quote is an ordinary character.
            unclosedFrom_ = opening + 1;
            field.clear();
            return false;
        }
        if (buffer_[at] == '"') {
            std::size_t next = at + 1;
            const bool more = Has(next);
            at = next - 1;
            if (!more || endsCell(buffer_[next])) {
                at = next;
                break;
            }
            tooLong = field.size() + 1 > options_.maxFieldBytes;
            if (tooLong) break;
            // "" is a quote, and a quote before any other character an ordinary one.
            field += '"';
            loneQuote = loneQuote || buffer_[next] != '"';
            at = buffer_[next] == '"' ? next + 1 : next;
            continue;
        }
        std::size_t end = at;
        while (end < buffer_.size() && buffer_[end] != '"') {
            const char c = buffer_[end];
            if (c == '\r' || (c == '\n' && buffer_[end - 1] != '\r')) {
                if (lines == 0) {
                    onFirstLine = onLine;
                } else {
                    fewestOnAWholeLine = std::min(fewestOnAWholeLine, onLine);
                    mostOnAWholeLine = std::max(mostOnAWholeLine, onLine);
                }
                mostOnALine = std::max(mostOnALine, onLine);
                onLine = 0;
                ++lines;
            } else if (c == delimiter) {
                ++onLine;
            }
            ++end;
        }
        tooLong = field.size() + (end - at) > options_.maxFieldBytes;
        if (tooLong) break;
        field.append(buffer_, at, end - at);
        at = end;
    }
    if (tooLong) {
        // Past the bound before its closing quote: a cell too long, unless no quote closes it,
        // and then it is read again from its opening quote, an ordinary character.
        field.clear();
        const std::size_t line = line_;
        if (ClosesLater(at)) RefuseField();
        ReadAgainFrom(opening, line);
        unclosedFrom_ = opening + 1;
        return false;
    }
    at_ = at;
    const std::size_t firstLine = line_;
    line_ += lines;
    ++quotedFieldsOfRecord_;
    // Cells past the fields a record may have are of no record read.
    if (lines > 0 && cellsOfRecord_.size() < options_.maxFields)
        cellsOfRecord_.push_back({{record, index, firstLine, line_},
                                  onFirstLine,
                                  onLine,
                                  fewestOnAWholeLine,
                                  mostOnAWholeLine,
                                  std::max(mostOnALine, onLine),
                                  loneQuote});
    return true;
}

bool DelimitedReader::Shape::operator<(const Shape& other) const {
    return std::tie(width, fewestOnALine, mostOnALine) < std::tie(other.width, other.fewestOnALine, other.mostOnALine);
}

void DelimitedReader::Name(const CellOverLines& cell, std::size_t cells) {
    if (!firstCellOverLines_ || cell.record < firstCellOverLines_->record ||
        (cell.record == firstCellOverLines_->record && cell.field < firstCellOverLines_->field))
        firstCellOverLines_ = cell;
    cellsOverLines_ += cells;
}

// A cell over lines may hold records a stray quote took when its record's width is none that a
// record on one line has, or when its lines, its quotes read as ordinary characters, are records
// as wide as most on one line (as wide as each other where there are none).
bool DelimitedReader::MayBeStray(const Shape& shape) const {
    const bool lineEvidence = shape.fewestOnALine <= shape.mostOnALine;
    if (usualWidth_ == 0) return lineEvidence && shape.fewestOnALine == shape.mostOnALine;
    if (shape.width >= widths_.size() || widths_[shape.width] == 0) return true;
    return lineEvidence && shape.fewestOnALine + 1 == usualWidth_ && shape.mostOnALine + 1 == usualWidth_;
}

void DelimitedReader::EndRecord(std::size_t width, bool emptyLine) {
    if (!options_.quoted) return;
    const bool everyFieldQuoted = quotedFieldsOfRecord_ >= width;
    quotedFieldsOfRecord_ = 0;
    if (cellsOfRecord_.empty()) {
        // An empty line says nothing of the file's width.
        if (emptyLine) return;
        if (widths_.empty()) widths_.assign(options_.maxFields + 1, 0);
        width = std::min(width, options_.maxFields);
        if (widths_[width] < UINT32_MAX) ++widths_[width];
        if (widths_[width] > widths_[usualWidth_]) usualWidth_ = width;
        return;
    }
    for (const CellLines& cell : cellsOfRecord_) Weigh(cell, width, everyFieldQuoted);
    cellsOfRecord_.clear();
}

void DelimitedReader::Weigh(const CellLines& cell, std::size_t width, bool everyFieldQuoted) {
    // A quote no writer that doubles them leaves, or a line inside the cell that may be a record.
    if (cell.loneQuote || cell.mostOnALine + 1 >= width) return Name(cell.place, 1);
    Shape shape{width, SIZE_MAX, 0};
    // Where every field is quoted, a line inside a cell is no record of that writer's. Elsewhere,
    // its quotes read as ordinary characters, the record is cut at the cell's line breaks: the
    // fields before it with its first line, each line it runs over whole, its last line with the
    // fields after it.
    if (!everyFieldQuoted) {
        const std::size_t opening = cell.place.field + cell.onFirstLine;
        const std::size_t closing = cell.onLastLine + (width - 1 - cell.place.field);
        shape.fewestOnALine = std::min({opening, closing, cell.fewestOnAWholeLine});
        shape.mostOnALine = std::max({opening, closing, cell.mostOnAWholeLine});
    }
    const auto at = waiting_.find(shape);
    if (at != waiting_.end()) {
        ++at->second.cells;
        return;
    }
    // Shapes past a bound are decided on the records read so far.
    constexpr std::size_t kMostShapes = 4096;
    if (waiting_.size() >= kMostShapes) {
        if (MayBeStray(shape)) Name(cell.place, 1);
        return;
    }
    waiting_.emplace(shape, Waiting{1, cell.place});
}

void DelimitedReader::Settle() {
    if (settled_) return;
    settled_ = true;
    for (const auto& [shape, waiting] : waiting_)
        if (MayBeStray(shape)) Name(waiting.first, waiting.cells);
    waiting_.clear();
}

bool DelimitedReader::Next(DelimitedRecord& fields) {
    fields.clear();
    cut_ = false;
    cellsOfRecord_.clear();
    quotedFieldsOfRecord_ = 0;
    std::size_t next = at_;
    if (!Has(next)) {
        Settle();
        return false;
    }
    const std::size_t record = records_++;
    std::string_view separator(&options_.delimiter, 1);
    while (true) {
        std::string field;
        if (options_.quoted && buffer_[at_] == '"') {
            const std::size_t index = std::min(fields.size(), options_.maxFields - 1);
            ReadQuoted(field, record, index);
        }
        // An unquoted field, or what an ordinary opening quote begins.
        ReadPlain(field);
        if (fields.size() < options_.maxFields) {
            fields.push_back(std::move(field));
        } else {
            Append(fields.back(), separator);
            Append(fields.back(), field);
            cut_ = true;
        }
        next = at_;
        if (!Has(next)) break;
        if (const std::size_t length = DelimiterAt(); length > 0) {
            separator = length == 1 ? std::string_view(&options_.delimiter, 1) : kFullWidthComma;
            at_ += length;
            next = at_;
            if (Has(next)) continue;
            // A delimiter ends the text: an empty last field.
            if (fields.size() < options_.maxFields) {
                fields.emplace_back();
            } else {
                Append(fields.back(), separator);
                cut_ = true;
            }
            break;
        }
        // A line break: CR LF, LF or CR alone (CR LF only where only it ends lines).
        const char stop = buffer_[at_++];
        next = at_;
        if (stop == '\r' && Has(next) && buffer_[at_] == '\n') ++at_;
        ++line_;
        break;
    }
    EndRecord(fields.size(), fields.size() == 1 && fields.front().empty());
    return true;
}

std::vector<DelimitedRecord> ReadDelimited(std::string_view text, const DelimitedReader::Options& options) {
    std::vector<DelimitedRecord> records;
    WholeText whole(text);
    DelimitedReader reader(whole, options);
    DelimitedRecord record;
    while (reader.Next(record)) records.push_back(record);
    return records;
}

}  // namespace qlk::sheet
