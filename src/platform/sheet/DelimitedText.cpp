#include "platform/sheet/DelimitedText.h"

#include <algorithm>
#include <iterator>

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
        // A buffer read through takes the next piece in its own room, copied once.
        std::string& room = buffer_.empty() ? buffer_ : piece_;
        if (!text_.Next(room)) {
            room.clear();
            ended_ = true;
            return false;
        }
        if (&room == &piece_) buffer_ += piece_;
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
    if (!options_.crLfEndsLines) return c == '\r' || c == '\n';
    if (c == '\r') {
        std::size_t next = at_ + 1;
        if (Has(next) && buffer_[next] == '\n') return true;
    } else if (c != '\n') {
        return false;
    }
    return options_.loneBreakEndsLine && LoneBreakEndsLine();
}

bool DelimitedReader::LoneBreakEndsLine() {
    constexpr std::size_t kLookAhead = 512;
    std::size_t end = at_ + 1;
    // At the text's end it ends the last line: nothing is there to join.
    if (!Has(end)) return true;
    while (Has(end) && end - at_ <= kLookAhead && buffer_[end] != '\r' && buffer_[end] != '\n') ++end;
    return options_.loneBreakEndsLine(std::string_view(buffer_).substr(at_ + 1, end - at_ - 1));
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

namespace {

bool CrAlone(std::string_view text) {
    for (std::size_t at = text.find('\r'); at != std::string_view::npos; at = text.find('\r', at + 1))
        if (at + 1 == text.size() || text[at + 1] != '\n') return true;
    return false;
}

}  // namespace

void DelimitedReader::RecordsByLines::FieldOpened(const Mark& at, std::size_t fieldsBefore) {
    if (opened) return;
    opened = at;
    beforeOpened = fieldsBefore;
}

void DelimitedReader::RecordsByLines::ClosedBefore(const Mark& at) {
    if (closed) return;
    closed = at;
    opened.reset();
}

std::ptrdiff_t DelimitedReader::RecordsByLines::More(const Mark& end, bool openedCell) const {
    const Mark last = openedCell && opened ? *opened : end, first = closed.value_or(Mark{});
    return static_cast<std::ptrdiff_t>(last.breaks - first.breaks) -
           static_cast<std::ptrdiff_t>(last.textless - first.textless);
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
    std::size_t lines = 0, onLine = 0, onFirstLine = 0, mostOnALine = 0, textless = 0;
    std::size_t fewestOnAWholeLine = SIZE_MAX, mostOnAWholeLine = 0;
    bool loneQuote = false, tooLong = false, lineHoldsText = false;
    std::uint8_t breakKinds = 0;  // LF and CR LF as met; CR alone from the cell's text at its end
    RecordsByLines byLines;
    const auto fieldStartsAt = [&](std::size_t quote) { return quote > at_ + 1 && endsCell(buffer_[quote - 1]); };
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
            lineHoldsText = true;
            loneQuote = loneQuote || buffer_[next] != '"';
            const bool doubled = buffer_[next] == '"';
            if (!doubled && fieldStartsAt(at)) byLines.FieldOpened({lines, textless}, onLine);
            at = doubled ? next + 1 : next;
            // A doubled quote, or one and spaces, before a delimiter or a line break.
            for (std::size_t ahead = 0;;) {
                std::size_t look = at + ahead;
                const bool has = Has(look);
                at = look - ahead;
                if (!has) break;
                if (!doubled && (buffer_[look] == ' ' || buffer_[look] == '\t')) {
                    ++ahead;
                    continue;
                }
                if (endsCell(buffer_[look])) byLines.ClosedBefore({lines, textless});
                break;
            }
            continue;
        }
        std::size_t end = at;
        while (end < buffer_.size() && buffer_[end] != '"') {
            const char c = buffer_[end];
            if (c == '\n') breakKinds |= buffer_[end - 1] == '\r' ? kCrLf : kLf;
            if (c == '\r' || (c == '\n' && buffer_[end - 1] != '\r')) {
                // A line of only delimiters holds no record's data.
                const std::size_t counted = lineHoldsText ? onLine : 0;
                if (lines == 0) {
                    onFirstLine = counted;
                } else {
                    textless += lineHoldsText ? 0 : 1;
                    fewestOnAWholeLine = std::min(fewestOnAWholeLine, counted);
                    mostOnAWholeLine = std::max(mostOnAWholeLine, counted);
                }
                mostOnALine = std::max(mostOnALine, counted);
                onLine = 0;
                lineHoldsText = false;
                ++lines;
            } else if (c == delimiter) {
                ++onLine;
            } else if (c != '\n' && c != ' ' && c != '\t') {
                lineHoldsText = true;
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
    if (loneQuote) ++quotesAsCharacters_;
    const std::size_t firstLine = line_;
    line_ += lines;
    ++quotedFieldsOfRecord_;
    // Cells past the fields a record may have are of no record read.
    if (lines > 0 && cellsOfRecord_.size() < options_.maxFields)
        cellsOfRecord_.push_back({{record, index, firstLine, line_},
                                  onFirstLine,
                                  lineHoldsText ? onLine : 0,
                                  fewestOnAWholeLine,
                                  mostOnAWholeLine,
                                  std::max(mostOnALine, lineHoldsText ? onLine : 0),
                                  textless,
                                  loneQuote,
                                  static_cast<std::uint8_t>(breakKinds | (CrAlone(field) ? kCr : 0)),
                                  byLines,
                                  lines});
    return true;
}

void DelimitedReader::Name(const CellOverLines& cell, std::size_t cells, std::ptrdiff_t moreRecords) {
    if (!firstCellOverLines_ || cell.record < firstCellOverLines_->record ||
        (cell.record == firstCellOverLines_->record && cell.field < firstCellOverLines_->field))
        firstCellOverLines_ = cell;
    cellsOverLines_ += cells;
    moreRecordsByLines_ += moreRecords;
}

namespace {

bool HoldsText(std::string_view line, char delimiter) {
    return std::any_of(line.begin(), line.end(),
                       [delimiter](char c) { return c != delimiter && c != ' ' && c != '\t'; });
}

// The lines of a cell's text, at CR LF, LF or CR.
std::vector<std::string_view> LinesOf(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t at = 0;
    while (true) {
        const std::size_t end = text.find_first_of("\r\n", at);
        lines.push_back(text.substr(at, end - at));
        if (end == std::string_view::npos) return lines;
        at = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
}

}  // namespace

void DelimitedReader::RecordDigest::Add(std::string_view field) {
    if (field.empty()) {
        ++emptyAfter;
        return;
    }
    constexpr std::uint64_t kPrime = 1099511628211u;
    // The empty fields before it, then its own text's hash, each step apart.
    for (; emptyAfter > 0; --emptyAfter) value = (value ^ 0x1F) * kPrime;
    value = (value ^ std::hash<std::string_view>{}(field)) * kPrime;
}

void DelimitedReader::KeepDigest(std::uint64_t digest) {
    constexpr std::size_t kFirstSlots = 1024, kMostSlots = std::size_t{1} << 19;
    if (2 * (digestsKept_ + 1) > recordDigests_.size()) {
        if (recordDigests_.size() >= kMostSlots) return;
        std::vector<std::uint64_t> kept(std::max(kFirstSlots, 2 * recordDigests_.size()));
        recordDigests_.swap(kept);
        digestsKept_ = 0;
        for (const std::uint64_t old : kept)
            if (old != 0) KeepDigest(old);
    }
    digest = std::max<std::uint64_t>(digest, 1);
    const std::size_t mask = recordDigests_.size() - 1;
    for (std::size_t slot = digest & mask;; slot = (slot + 1) & mask) {
        if (recordDigests_[slot] == digest) return;
        if (recordDigests_[slot] == 0) {
            recordDigests_[slot] = digest;
            ++digestsKept_;
            return;
        }
    }
}

bool DelimitedReader::Kept(std::uint64_t digest) const {
    if (recordDigests_.empty()) return false;
    digest = std::max<std::uint64_t>(digest, 1);
    const std::size_t mask = recordDigests_.size() - 1;
    for (std::size_t slot = digest & mask; recordDigests_[slot] != 0; slot = (slot + 1) & mask)
        if (recordDigests_[slot] == digest) return true;
    return false;
}

bool DelimitedReader::IsCopy(const Reading& reading) const { return Kept(reading.digest.value); }

void DelimitedReader::Reading::Add(std::string_view field) {
    digest.Add(field);
    const FieldLook look = LookOf(field);
    if (fields < kKeyColumns) looks[fields] = look;
    holdsText = holdsText || !look.blank;
    ++fields;
}

void DelimitedReader::Reading::AddLine(std::string_view line, char delimiter) {
    for (std::size_t at = 0;;) {
        const std::size_t end = line.find(delimiter, at);
        Add(line.substr(at, end - at));
        if (end == std::string_view::npos) return;
        at = end + 1;
    }
}

std::size_t DelimitedReader::NarrowestWidth() const {
    // A title of one field is no record's width.
    for (std::size_t width = 2; width < widths_.size(); ++width)
        if (widths_[width] > 0) return width;
    return 0;
}

DelimitedReader::Verdict DelimitedReader::Judge(const Reading& reading, const std::vector<KeyColumn>& keys) const {
    RecordProfile::Fit fit =
        profile_.Weigh(reading.looks.data(), reading.fields, keys, reading.lineFields, reading.shift);
    // A cell's last line whose closing quote follows an identifier: no quote a seller types.
    if (const std::size_t closing = reading.lineFields - 1;
        closing < std::min(reading.fields, kKeyColumns) && RecordProfile::Fits(reading.looks[closing], keys[closing]))
        return Verdict::NoRecord;
    // The field holding that quote holds what the hand typed with it: text where the records hold an
    // amount tells nothing either way.
    if (const std::size_t closing = reading.lineFields - 1; closing < std::min(reading.fields, kKeyColumns)) {
        const FieldLook& look = reading.looks[closing];
        if (keys[closing].shape == 0 && !look.blank && !look.amount && profile_.Amounts(closing)) --fit.misplaced;
    }
    const std::size_t narrowest = NarrowestWidth();
    // Its fields together: columns it leaves out count as left empty, as far as the narrowest
    // record reaches even where records leave them empty. Its own fields hold no more identifiers
    // of another kind than of theirs.
    if (fit.held > 0) {
        for (std::size_t column = reading.fields; column < std::min(narrowest, kKeyColumns); ++column)
            fit.unfilled += profile_.Filled(column) ? 0 : 1;
        std::size_t held = 0, missed = 0;
        for (std::size_t column = reading.ownFrom; column < std::min({reading.fields, reading.lineFields, kKeyColumns});
             ++column) {
            if (keys[column].shape == 0) continue;
            if (RecordProfile::Fits(reading.looks[column], keys[column]))
                ++held;
            else if (!reading.looks[column].blank)
                ++missed;
        }
        return fit.Identified() && missed <= held ? Verdict::Identified : Verdict::NoRecord;
    }
    if (fit.missed > 0 || fit.blankKey > 0) return Verdict::NoRecord;
    const bool wideEnough = narrowest >= 2 && reading.fields >= narrowest;
    if (fit.blank == 0) return Verdict::TooNarrow;
    return reading.holdsText && wideEnough ? Verdict::GoodsLine : Verdict::NoRecord;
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

bool DelimitedReader::MayHoldRecords(const Waiting& cell, const std::vector<KeyColumn>& keys) const {
    const bool identified = std::any_of(keys.begin(), keys.end(), [](const KeyColumn& key) { return key.shape != 0; });
    if (cell.place.closedEarly) {
        // The cell's record or the line ending in the quote is no record of its own, nor any line
        // between them; or the cell's record is no record's width and is one with them.
        const std::size_t width = cell.shape.width, joined = width - cell.trailing + cell.widthAfter;
        if (identified) {
            // Or the two are of widths no other record has, and as wide as most records joined.
            const std::size_t lastWidth = cell.widthAfter + 1, own = width == lastWidth ? 2 : 1;
            const auto onlyTheirs = [&](std::size_t w) { return w < widths_.size() && widths_[w] <= own; };
            return (!(IsRecord(cell.first, keys) && IsRecord(cell.last, keys)) &&
                    std::none_of(cell.whole.begin(), cell.whole.end(),
                                 [&](const Reading& line) { return IsRecord(line, keys); })) ||
                   (usualWidth_ != 0 && width != usualWidth_ && joined == usualWidth_ && onlyTheirs(width) &&
                    onlyTheirs(lastWidth));
        }
        // A line of one field is no record's width (a title, or a line such a cell may have cut).
        const auto had = [&](std::size_t w) { return w >= 2 && w < widths_.size() && widths_[w] > 0; };
        // Or the lines after it, up to the quote, are narrower than any record but themselves.
        std::vector<std::size_t> own = {cell.last.fields};
        for (const Reading& line : cell.whole) own.push_back(line.fields);
        std::size_t narrowest = 0;
        for (std::size_t w = 2; w < widths_.size() && narrowest == 0; ++w)
            if (widths_[w] > static_cast<std::size_t>(std::count(own.begin(), own.end(), w))) narrowest = w;
        const auto narrower = [&](const Reading& line) { return line.fields < narrowest; };
        return usualWidth_ != 0 &&
               ((width != usualWidth_ && joined == usualWidth_) || (!had(width) && had(joined)) ||
                (had(joined) && narrower(cell.last) && std::all_of(cell.whole.begin(), cell.whole.end(), narrower)));
    }
    // Where every record of the file quotes every field, records it took would have brought their
    // quotes.
    const bool writersQuotes = cell.recordQuotesEveryField && QuotesEveryField();
    if (writersQuotes && cell.quoteless) return false;
    const auto anyWholeLine = [&](auto isRecord) {
        return std::any_of(cell.whole.begin(), cell.whole.end(), isRecord);
    };
    // A line it runs over whole that is an order, and no copy of a record of the file (an order's
    // line pasted into a remark), is a record that ends in its line break: no excuse holds.
    if (identified && anyWholeLine([&](const Reading& line) { return !IsCopy(line) && IsRecord(line, keys); }))
        return true;
    // Every record of the file, its own too, ends in one kind of line break its line breaks are
    // not of: its writer's, as Excel's LF in a file of CR LF. A file of mixed line ends shows no
    // writer.
    const bool oneKindOfEnd = recordEnds_ != 0 && (recordEnds_ & (recordEnds_ - 1)) == 0;
    if (oneKindOfEnd && cell.recordEnd == recordEnds_ && (cell.breakKinds & recordEnds_) == 0) return false;
    if (identified) {
        // Its first line and last line both records, one of them by its identifiers; a line that
        // is a record of the file on one line is a copy, taken from none.
        const Verdict first = Judge(cell.first, keys),
                      last = IsCopy(cell.last) ? Verdict::NoRecord : Judge(cell.last, keys);
        return IsRecord(first) && IsRecord(last) && (first == Verdict::Identified || last == Verdict::Identified);
    }
    // A line inside the cell that may be a record.
    if (cell.mostOnALine + 1 >= cell.shape.width) return true;
    const std::size_t narrowest = NarrowestWidth();
    if (!writersQuotes && narrowest >= 2 &&
        anyWholeLine([&](const Reading& line) { return line.holdsText && line.fields >= narrowest; }))
        return true;
    // Excel writes each block of 16 rows as wide as its widest row: a last row alone in its block
    // may be narrower than any other.
    constexpr std::size_t kExcelBlock = 16;
    if (settled_ && cell.place.record + 1 == records_ && cell.place.record % kExcelBlock == 0 &&
        cell.shape.width < usualWidth_ && cell.shape.width >= 2 && widths_[cell.shape.width] == 0)
        return false;
    // Where every field is quoted, a line inside a cell is no record of that writer's.
    return MayBeStray(writersQuotes ? Shape{cell.shape.width, SIZE_MAX, 0} : cell.shape);
}

bool DelimitedReader::IsRecord(const Reading& reading, const std::vector<KeyColumn>& keys) const {
    return IsRecord(Judge(reading, keys));
}

std::optional<Sheet::CellOverLines> DelimitedReader::SheetCellOverLines() const {
    if (!firstCellOverLines_) return std::nullopt;
    const CellOverLines& first = *firstCellOverLines_;
    return Sheet::CellOverLines{{static_cast<int>(first.record) + 1, static_cast<int>(first.field) + 1},
                                first.firstLine,
                                first.lastLine,
                                first.closedEarly,
                                moreRecordsByLines_,
                                first.takenKey,
                                static_cast<int>(first.takenKeyField) + 1,
                                first.takenFields};
}

void DelimitedReader::NameWaiting(const Waiting& cell, const std::vector<KeyColumn>& keys) {
    CellOverLines place = cell.place;
    // By its order number where the file has one, by its phone elsewhere.
    std::size_t named = SIZE_MAX;
    for (std::size_t field = 0; field < cell.taken.size(); ++field)
        if (RecordProfile::Fits(LookOf(cell.taken[field]), keys[field]) &&
            (named == SIZE_MAX || (keys[named].phone && !keys[field].phone)))
            named = field;
    if (named != SIZE_MAX) {
        // As a spreadsheet shows them: ="…" is a number kept as text.
        for (const std::string& text : cell.taken) {
            place.takenFields.emplace_back();
            std::copy_if(text.begin(), text.end(), std::back_inserter(place.takenFields.back()),
                         [](char c) { return c != '"' && c != '=' && c != ' ' && c != '\t'; });
        }
        place.takenKey = place.takenFields[named];
        place.takenKeyField = named;
    }
    Name(place, 1, MoreRecords(cell));
}

std::ptrdiff_t DelimitedReader::MoreRecords(const Waiting& cell) const {
    // A quote opening a field is a writer's where the file's quotes are all its writer's (but for
    // those of the cell itself).
    const std::size_t width = cell.openedCellWidth;
    const bool quotesOfAWriter = quotesAsCharacters_ <= (cell.loneQuote ? 1u : 0u);
    return quotesOfAWriter && width >= 2 && width < widths_.size() && widths_[width] > 0 ? cell.moreRecordsToCell
                                                                                         : cell.moreRecords;
}

void DelimitedReader::Hold(Waiting&& cell) {
    // Past a bound, cells are decided on the records read so far; a few that would be named wait
    // all the same, for copies of their lines that later records may be.
    constexpr std::size_t kMostWaiting = 1024, kMostNamedLate = 64;
    if (waiting_.size() < kMostWaiting) {
        waiting_.push_back(std::move(cell));
        return;
    }
    const std::vector<KeyColumn> keys = Keys();
    if (!MayHoldRecords(cell, keys)) return;
    if (waiting_.size() < kMostWaiting + kMostNamedLate)
        waiting_.push_back(std::move(cell));
    else
        NameWaiting(cell, keys);
}

void DelimitedReader::QuoteEnded::Note(std::string_view field, std::size_t index) {
    // Its last quote pairs with none in it (="…" is a spreadsheet's number).
    if (oddQuote == SIZE_MAX && !field.empty() && field.back() == '"' &&
        std::count(field.begin(), field.end(), '"') % 2 == 1)
        oddQuote = index;
    // Any quotes at its end, before spaces, but a spreadsheet's ="…".
    const std::size_t end = field.find_last_not_of(" \t");
    if (anyQuote == SIZE_MAX && end != std::string_view::npos && field[end] == '"' && field.front() != '=')
        anyQuote = index;
}

void DelimitedReader::EndRecord(const DelimitedRecord& fields, const QuoteEnded& quoteEnded, CellEnd cellEnd,
                                std::size_t cellAt, std::size_t lastLine) {
    if (!options_.quoted) return;
    const std::size_t width = fields.size();
    const bool emptyLine = width == 1 && fields.front().empty();
    const bool everyFieldQuoted = quotedFieldsOfRecord_ >= width;
    const bool noneQuoted = quotedFieldsOfRecord_ == 0;
    quotedFieldsOfRecord_ = 0;
    // A record of one field tells nothing of its writer's quoting.
    if (width >= 2) ++(everyFieldQuoted ? recordsQuotingEveryField_ : recordsQuotingSome_);
    if (closedOnLastLine_) {
        Waiting& cell = *closedOnLastLine_;
        constexpr std::size_t kMostLinesBetween = 8;
        // Where no quote closed the cell, its end may be a doubled quote or one before a space.
        const std::size_t quoteEndedField = cell.unclosed ? quoteEnded.anyQuote : quoteEnded.oddQuote;
        if (quoteEndedField < width) {
            // Read as the cell's end, that quote leaves the fields after it to the cell's record.
            cell.widthAfter = width - 1 - quoteEndedField;
            // A quote read as an ordinary character at the end of what may be the rest of that cell.
            cell.place.lastLine = lastLine;
            cell.moreRecords = -static_cast<std::ptrdiff_t>(lastLine - cell.place.firstLine);
            for (const std::string& field : fields) cell.last.Add(field);
            Hold(std::move(cell));
            closedOnLastLine_.reset();
        } else if (noneQuoted && cell.whole.size() < kMostLinesBetween) {
            cell.whole.emplace_back();
            for (const std::string& field : fields) cell.whole.back().Add(field);
        } else {
            closedOnLastLine_.reset();
        }
    }
    if (cellsOfRecord_.empty()) {
        // An empty line says nothing of the file's width.
        if (emptyLine) return;
        if (widths_.empty()) widths_.assign(options_.maxFields + 1, 0);
        const std::size_t counted = std::min(width, options_.maxFields);
        if (widths_[counted] < UINT32_MAX) ++widths_[counted];
        if (widths_[counted] > widths_[usualWidth_]) usualWidth_ = counted;
        if (width >= 2) {
            profile_.Add(fields);
            RecordDigest digest;
            for (const std::string& field : fields) digest.Add(field);
            KeepDigest(digest.value);
        }
    } else {
        for (const CellLines& cell : cellsOfRecord_) Weigh(cell, fields, everyFieldQuoted);
        cellsOfRecord_.clear();
    }
    if (cellEnd != CellEnd::None) {
        Waiting cell;
        cell.place = {records_ - 1, cellAt, lastLine, lastLine, true};
        cell.unclosed = cellEnd == CellEnd::Unclosed;
        cell.trailing = width - 1 - std::min(cellAt, width - 1);
        cell.shape.width = width;
        for (const std::string& field : fields) cell.first.Add(field);
        // Where no quote closed it, or fields follow it on its line, the order it may cut in two
        // is named by this record's identifiers.
        for (std::size_t field = 0; (cell.unclosed || cell.trailing > 0) && field < std::min(width, kKeyColumns);
             ++field)
            cell.taken.push_back(fields[field].substr(0, kLongestIdentifier + 1));
        closedOnLastLine_ = std::move(cell);
    }
}

void DelimitedReader::Weigh(const CellLines& cell, const DelimitedRecord& fields, bool everyFieldQuoted) {
    const std::size_t width = fields.size();
    Waiting waiting;
    waiting.place = cell.place;
    waiting.moreRecords = cell.byLines.More({cell.breaks, cell.textless}, false);
    waiting.moreRecordsToCell = cell.byLines.More({cell.breaks, cell.textless}, true);
    waiting.loneQuote = cell.loneQuote;
    waiting.breakKinds = cell.breakKinds;
    waiting.recordEnd = recordEnd_;
    waiting.recordQuotesEveryField = everyFieldQuoted && width >= 2;
    waiting.quoteless = fields[std::min(cell.place.field, width - 1)].find('"') == std::string::npos;
    if (const auto& opened = cell.byLines.opened)
        waiting.openedCellWidth = cell.byLines.beforeOpened + (opened->breaks == 0 ? cell.place.field : 0) + width -
                                  std::min(cell.place.field, width - 1);
    waiting.mostOnALine = cell.mostOnALine;
    waiting.shape = {width, SIZE_MAX, 0};
    // Its quotes read as ordinary characters, the record is cut at the cell's line breaks: the
    // fields before it with its first line, each line it runs over whole, its last line with the
    // fields after it.
    const std::size_t opening = cell.place.field + cell.onFirstLine;
    const std::size_t closing = cell.onLastLine + (width - 1 - cell.place.field);
    waiting.shape.fewestOnALine = std::min({opening, closing, cell.fewestOnAWholeLine});
    waiting.shape.mostOnALine = std::max({opening, closing, cell.mostOnAWholeLine});
    const std::size_t field = std::min(cell.place.field, width - 1);
    const std::vector<std::string_view> lines = LinesOf(fields[field]);
    for (std::size_t before = 0; before < field; ++before) waiting.first.Add(fields[before]);
    waiting.first.ownFrom = field;
    waiting.first.AddLine(lines.front(), options_.delimiter);
    // The first few lines it runs over whole tell as well as all of them.
    constexpr std::size_t kWholeLines = 8;
    for (std::size_t line = 1; line + 1 < lines.size() && line <= kWholeLines; ++line) {
        waiting.whole.emplace_back();
        waiting.whole.back().AddLine(lines[line], options_.delimiter);
    }
    // The first line it took, its fields as far as identifiers are looked for.
    for (std::size_t at = 0; lines.size() > 1 && waiting.taken.size() < kKeyColumns;) {
        const std::size_t end = lines[1].find(options_.delimiter, at);
        waiting.taken.emplace_back(
            lines[1].substr(at, std::min(end, lines[1].size()) - at).substr(0, kLongestIdentifier + 1));
        if (end == std::string_view::npos) break;
        at = end + 1;
    }
    waiting.last.AddLine(lines.back(), options_.delimiter);
    waiting.last.lineFields = waiting.last.fields;
    waiting.last.shift = static_cast<std::ptrdiff_t>(field + 1) - static_cast<std::ptrdiff_t>(waiting.last.fields);
    for (std::size_t after = field + 1; after < width; ++after) waiting.last.Add(fields[after]);
    // Text only in the fields around a line of only delimiters is none of that line's.
    waiting.first.holdsText = HoldsText(lines.front(), options_.delimiter);
    waiting.last.holdsText = HoldsText(lines.back(), options_.delimiter);
    // A quote no writer that doubles them leaves.
    if (cell.loneQuote) return NameWaiting(waiting, Keys());
    Hold(std::move(waiting));
}

void DelimitedReader::Settle() {
    if (settled_) return;
    settled_ = true;
    const std::vector<KeyColumn> keys = Keys();
    for (const Waiting& cell : waiting_)
        if (MayHoldRecords(cell, keys)) NameWaiting(cell, keys);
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
    // Whether the record ends in a quoted cell, and whether it opens with unquoted fields the
    // last of which ends in a quote (the rest of a cell a quote closed early, perhaps).
    bool quotedBefore = false, lastFieldQuoted = false, lastFieldUnclosed = false, endsAtLineBreak = false;
    // The record's last field that opens with a quote, and whether a quote closed it.
    std::size_t lastCell = SIZE_MAX;
    bool lastCellUnclosed = false, lastCellOverLines = false;
    recordEnd_ = 0;
    QuoteEnded quoteEnded;
    while (true) {
        std::string field;
        lastFieldQuoted = false;
        lastFieldUnclosed = false;
        if (options_.quoted && buffer_[at_] == '"') {
            const std::size_t index = std::min(fields.size(), options_.maxFields - 1);
            const std::size_t lineBefore = line_;
            lastFieldQuoted = ReadQuoted(field, record, index);
            lastFieldUnclosed = !lastFieldQuoted;
            lastCell = index;
            lastCellUnclosed = lastFieldUnclosed;
            lastCellOverLines = line_ != lineBefore;
        }
        // An unquoted field, or what an ordinary opening quote begins.
        ReadPlain(field);
        if (!lastFieldQuoted && options_.quoted && field.find('"') != std::string::npos) ++quotesAsCharacters_;
        if (!quotedBefore && !lastFieldQuoted) quoteEnded.Note(field, fields.size());
        quotedBefore = quotedBefore || lastFieldQuoted;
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
        const bool crLf = stop == '\r' && Has(next) && buffer_[at_] == '\n';
        if (crLf) ++at_;
        recordEnd_ = crLf ? kCrLf : stop == '\n' ? kLf : kCr;
        recordEnds_ |= recordEnd_;
        ++line_;
        endsAtLineBreak = true;
        break;
    }
    // A cell over lines with fields after it is weighed as such (Weigh), not as closed early too.
    const bool weighedOverLines = lastCellOverLines && lastCell + 1 < fields.size();
    const CellEnd cellEnd = !endsAtLineBreak || lastCell == SIZE_MAX || weighedOverLines ? CellEnd::None
                            : lastCellUnclosed                                           ? CellEnd::Unclosed
                                                                                         : CellEnd::ClosedOnLastLine;
    EndRecord(fields, quoteEnded, cellEnd, lastCell, endsAtLineBreak ? line_ - 1 : line_);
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
