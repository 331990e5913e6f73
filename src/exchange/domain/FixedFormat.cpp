#include "exchange/domain/FixedFormat.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <utility>

#include "exchange/domain/AddressSplit.h"
#include "exchange/domain/GbkText.h"
#include "platform/sheet/DelimitedText.h"
#include "platform/sheet/LineBreaks.h"
#include "platform/sheet/RecordProfile.h"
#include "platform/os/Log.h"
#include "platform/text/SysUtils.h"

namespace qlk::exchange {

namespace {

bool HoldsMoreThanBlanks(const std::string& field) { return !Trim(field).empty(); }

std::string WithoutApostrophes(std::string text) {
    std::erase(text, '\'');
    return text;
}

// Takes the fields of one record from the front, moving them out; a field the line lacks is
// empty.
class FieldCursor {
public:
    explicit FieldCursor(qlk::sheet::DelimitedRecord& fields) : fields_(fields) {}
    std::string Take() { return next_ < fields_.size() ? std::move(fields_[next_++]) : std::string(); }
    const std::string* Peek() const { return next_ < fields_.size() ? &fields_[next_] : nullptr; }
    // The rest of the record, its commas included.
    std::string Rest() const {
        std::string rest;
        for (std::size_t i = next_; i < fields_.size(); ++i) rest += (i > next_ ? "," : "") + fields_[i];
        return rest;
    }

private:
    qlk::sheet::DelimitedRecord& fields_;
    std::size_t next_ = 0;
};

// 电话 keeps the field; a mobile (first digit 1) and a landline are told apart by their first
// character, the part before a blank written last. A next field starting with 1 or 0 is a
// second number.
void TakePhones(FieldCursor& cursor, ImportRow& row) {
    std::string phone = Trim(cursor.Take());
    row.Set("电话", phone);
    std::optional<std::string> mobile, landline;
    auto classify = [&](const std::string& number) {
        if (!number.empty() && number[0] == '1')
            mobile = number;
        else
            landline = number;
    };
    if (const std::size_t blank = phone.find(' '); blank != std::string::npos) {
        classify(phone.substr(blank + 1));
        phone.resize(blank);
    }
    classify(phone);
    if (const std::string* next = cursor.Peek();
        next && !next->empty() && (next->front() == '1' || next->front() == '0')) {
        const std::string second = cursor.Take();
        std::optional<std::string>& into = second.front() == '1' ? mobile : landline;
        into = TrimLeft(into.value_or("") + " " + second);
        row.Set("电话", landline.value_or("") + " " + mobile.value_or(""));
    }
    if (mobile) row.Set("手机", WithoutApostrophes(*mobile));
    if (landline) row.Set("固话", WithoutApostrophes(*landline));
}

void TakeAddress(FieldCursor& cursor, bool fourFields, const DistrictsOfCity& districtsOf, ImportRow& row) {
    if (!fourFields) {
        const std::string address = cursor.Take();
        const AddressParts parts = SplitImportAddress(address, districtsOf);
        row.Set("地址", address);
        row.Set("省", parts.province);
        row.Set("城市", parts.city);
        row.Set("区", parts.district);
        row.Set("town", parts.town);
        row.Set("详细地址", parts.detail);
        return;
    }
    std::string province = cursor.Take();
    const std::string city = Trim(cursor.Take());
    const bool municipality = province.empty() && !city.empty() && Contains("北京市天津市上海市重庆市", city);
    if (municipality) province = city;
    const std::string district = cursor.Take();
    const std::string detail = cursor.Take();
    row.Set("省", province);
    row.Set("城市", city);
    row.Set("区", district);
    row.Set("详细地址", detail);
    row.Set("地址", (municipality ? "" : province) + city + district + detail);
}

void TakeGoods(FieldCursor& cursor, bool hasPrice, ImportRow& row) {
    row.Set("品名", cursor.Take());
    const std::string spec = cursor.Take();
    row.Set("规格", spec);
    row.Set("properties", spec);
    const std::string quantity = cursor.Take();
    const Variant count = HoldsMoreThanBlanks(quantity) ? Variant(quantity) : Variant(1);
    row.Set("数量", count);
    row.Set("总数量", count);
    if (!hasPrice) return;
    if (std::string unit = cursor.Take(); HoldsMoreThanBlanks(unit)) row.Set("单价", unit);
    if (std::string paid = cursor.Take(); HoldsMoreThanBlanks(paid)) row.Set("付款总额", paid);
    if (std::string cod = cursor.Take(); HoldsMoreThanBlanks(cod) && cod != "0") {
        row.Set("代收金额", cod);
        row.Set("cod", true);
        row.Set("type", "cod");
    }
}

// A line's content as TakePhones, TakeAddress and TakeGoods read its fields.
LineContent ContentOfFields(const qlk::sheet::DelimitedRecord& fields, bool fourFieldAddress) {
    LineContent line;
    std::size_t next = 0;
    auto take = [&]() -> std::string_view { return next < fields.size() ? fields[next++] : std::string_view(); };
    AddContentCell(line.name, take());
    AddContentCell(line.phones, take(), true);
    if (next < fields.size() && !fields[next].empty() && (fields[next].front() == '1' || fields[next].front() == '0'))
        AddContentCell(line.phones, take(), true);
    for (int i = fourFieldAddress ? 4 : 1; i > 0; --i) AddContentCell(line.address, take());
    AddContentCell(line.goods, take());
    AddContentCell(line.goods, take());
    line.quantity = take();
    return line;
}

}  // namespace

namespace {

bool NamesText(const std::string& fileName) {
    return std::string_view(fileName).ends_with("txt") || std::string_view(fileName).ends_with("TXT");
}

// A phone as sellers write it: digits (full-width too, some masked by * or x), with blanks,
// dashes, apostrophes, a plus, brackets, slashes, an extension after 转 or "ext", two numbers in
// one field, and the quotes a spreadsheet program puts around a field.
bool ReadsAsPhone(std::string_view field) {
    constexpr std::size_t kLongest = 64;
    if (field.size() > kLongest) return false;
    static constexpr std::string_view kBetween[] = {"转", "分机", "ext", "EXT", "Ext", "－",
                                                    "（", "）",   "　",  "、",  "；"};
    std::size_t digits = 0, masked = 0;
    for (std::size_t at = 0; at < field.size();) {
        const char c = field[at];
        const std::string_view rest = field.substr(at);
        if (c >= '0' && c <= '9') {
            ++digits, ++at;
        } else if (rest.size() >= 3 && rest.starts_with("\xEF\xBC") && rest[2] >= '\x90' && rest[2] <= '\x99') {
            ++digits, at += 3;  // ０ to ９
        } else if (c == '*' || c == 'x' || c == 'X') {
            ++masked, ++at;
        } else if (std::string_view(" -'+()\"/#.;").find(c) != std::string_view::npos) {
            ++at;
        } else if (const auto word = std::find_if(std::begin(kBetween), std::end(kBetween),
                                                  [&](std::string_view w) { return rest.starts_with(w); });
                   word != std::end(kBetween)) {
            at += word->size();
        } else {
            return false;
        }
    }
    return digits >= 7 || (digits >= 3 && digits + masked >= 7);
}

// A phone's field telling there is none.
bool NamesNoPhone(std::string_view field) {
    const std::string text = Trim(std::string(field));
    return text.empty() || text == "无" || text == "暂无" || text == "没有" || text == "不详" || text == "空";
}

bool ReadsAsQuantity(std::string_view field) {
    if (field.size() >= 2 && field.front() == '"' && field.back() == '"') field = field.substr(1, field.size() - 2);
    return !field.empty() && field.size() <= 5 &&
           std::all_of(field.begin(), field.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Whether a line's fields read as an order line of the layout: a name, then a phone where the
// phone stands, or none (empty, or a word for none) and a quantity where it stands, or goods
// where they stand with the fields after them (after a one- or four-field address and one or two
// phones, the second starting with 1 or 0 as TakePhones takes it).
bool ReadsAsOrderFields(const std::vector<std::string_view>& fields, bool fourFieldAddress) {
    if (fields.size() < 2 || Trim(std::string(fields[0])).empty()) return false;
    if (ReadsAsPhone(fields[1])) return true;
    if (!NamesNoPhone(fields[1])) return false;
    const bool secondPhone = fields.size() > 2 && (fields[2].starts_with('1') || fields[2].starts_with('0'));
    const std::size_t quantity = (fourFieldAddress ? 8 : 5) + (secondPhone ? 1 : 0);
    return quantity < fields.size() &&
           (ReadsAsQuantity(fields[quantity]) || !Trim(std::string(fields[quantity - 2])).empty());
}

bool ReadsAsOrderLine(std::string_view line, bool fullWidthComma, bool fourFieldAddress) {
    std::string text(line);
    if (fullWidthComma) text = StringReplace(text, "，", ",");
    std::vector<std::string_view> fields;
    for (std::size_t at = 0;;) {
        const std::size_t end = text.find(',', at);
        fields.push_back(std::string_view(text).substr(at, end - at));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return ReadsAsOrderFields(fields, fourFieldAddress);
}

// In a file whose name ends in "txt" or "TXT" the full-width comma separates fields too. Where CR
// LF ends lines, a lone LF or CR ends one as well where `loneBreakEndsLine` says so.
qlk::sheet::DelimitedReader::Options FixedLayout(const std::string& fileName, qlk::sheet::TextSource& text,
                                                 std::function<bool(std::string_view next)> loneBreakEndsLine) {
    // A spreadsheet program's file is read as it wrote it: its quotes are no characters, and the
    // separators and line breaks inside them are text.
    const bool quoted = QuotedAsASpreadsheetWrites(text);
    const bool crLfEndsLines = qlk::sheet::LinesEndInCrLf(text);
    return {.quoted = quoted,
            .fullWidthComma = NamesText(fileName),
            .maxFieldBytes = kFixedFormatFieldLimit,
            .crLfEndsLines = crLfEndsLines,
            .loneBreakEndsLine = std::move(loneBreakEndsLine)};
}

// Whether a cell of the line runs over lines that read as order lines of their own, its quotes
// read as ordinary characters: the last of them goes on with the fields after the cell.
bool CellHoldsOrderLines(const qlk::sheet::DelimitedRecord& fields, bool fullWidthComma, bool fourFieldAddress) {
    // As far as the reader looks after a lone break, and the fields an order line is told by.
    constexpr std::size_t kLineBytes = 512, kFieldsAfter = 10;
    for (std::size_t cell = 0; cell < fields.size(); ++cell) {
        const std::string_view text = fields[cell];
        for (std::size_t at = text.find_first_of("\r\n"); at != std::string_view::npos;) {
            at += text.compare(at, 2, "\r\n") == 0 ? 2 : 1;
            const std::size_t end = text.find_first_of("\r\n", at);
            std::string line(text.substr(at, std::min(end - at, kLineBytes)));
            for (std::size_t after = cell + 1; end == std::string_view::npos && after < fields.size() &&
                                               after <= cell + kFieldsAfter && line.size() < kLineBytes;
                 ++after)
                line += "," + fields[after].substr(0, kLineBytes);
            if (ReadsAsOrderLine(line, fullWidthComma, fourFieldAddress)) return true;
            at = end;
        }
    }
    return false;
}

enum class LineRead { Fields, PassedOver, End };

// A text given on as it comes, its last two characters kept.
class TextEndWatched : public qlk::sheet::TextSource {
public:
    explicit TextEndWatched(qlk::sheet::TextSource& text) : text_(text) {}
    bool Next(std::string& piece) override {
        if (!text_.Next(piece)) return false;
        for (std::size_t at = piece.size() > 2 ? piece.size() - 2 : 0; at < piece.size(); ++at)
            last_ = {last_[1], piece[at]};
        return true;
    }
    void Restart() override {
        text_.Restart();
        last_ = {};
    }
    qlk::text::DecodingFindings Findings() const override { return text_.Findings(); }
    // Whether a lone LF or CR ends the text given so far.
    bool EndsInLoneBreak() const { return last_[1] == '\n' ? last_[0] != '\r' : last_[1] == '\r'; }

private:
    qlk::sheet::TextSource& text_;
    std::array<char, 2> last_{};
};

// The next line as the fixed road takes it: a line beginning with a separator names no
// recipient and is passed over unread, however many separators follow. Raises SheetError.
LineRead ReadLine(qlk::sheet::DelimitedReader& reader, qlk::sheet::DelimitedRecord& fields, bool fullWidthComma) {
    const std::string_view head = reader.Peek(3);
    if (head.starts_with(",") || (fullWidthComma && head.starts_with("，")))
        return reader.SkipLine() ? LineRead::PassedOver : LineRead::End;
    return reader.Next(fields) ? LineRead::Fields : LineRead::End;
}

// An empty line, a line without a name and a line of one field give no order.
bool GivesOrder(const qlk::sheet::DelimitedRecord& fields) { return fields.size() >= 2 && !fields[0].empty(); }

struct HeaderLayout {
    bool hasPrice = false, fourFieldAddress = false;
};

HeaderLayout LayoutOfHeader(const qlk::sheet::DelimitedRecord& fields) {
    std::string header;
    for (const std::string& field : fields) header += field + ",";
    return {Contains(header, "单价"), Contains(header, "省")};
}

// The stretches between the CR LF ends of a file, taken line by line as the reader reads them.
// One whose lone breaks end lines is doubtful where it also reads as one order with a cell over
// lines: its fields as one line read as an order line, and it is as wide as an order (or the
// header) of the file on one line, or its first line reaches the remark, which takes the rest of
// the stretch as it takes the rest of a line, or its first line leaves empty more than one column
// the file's orders on one line fill (an address typed on with a contact), or a line after one of
// its breaks leaves any of them empty (a remark's next line naming a recipient and a phone makes
// an order without goods). Line ends mixed in a file tell nothing of its cells, but for the lines
// an editor appends at its end: lone breaks up to a lone break that ends the text end their lines.
class Stretches {
public:
    Stretches(bool fourFieldAddress, bool hasPrice) : fourFieldAddress_(fourFieldAddress), hasPrice_(hasPrice) {}

    // A line as read: its fields (none for a line passed over unread), whether it is the header or
    // gives an order, and where a lone break ended it, that break's number and the file's line it
    // ends.
    void Add(const qlk::sheet::DelimitedRecord* fields, bool header, bool order,
             std::optional<std::pair<std::uint64_t, std::size_t>> endingBreak) {
        ++lines_;
        orders_ += order ? 1 : 0;
        joinable_ = joinable_ && fields && !header && lines_ <= kMostLines;
        header_ = header_ || header;
        if (fields) {
            width_ += fields->size() - (lines_ > 1 ? 1 : 0);
            Join(*fields);
            const std::uint16_t filled = qlk::sheet::RecordProfile::FilledColumns(*fields);
            if (lines_ == 1) {
                firstFilled_ = filled;
                firstReachesRemark_ = fields->size() > RemarkColumn(*fields);
                if (header) headerWidth_ = fields->size();
                firstNarrow_ = fields->size() + 1 < headerWidth_;
            } else if (joinable_) {
                afterBreaks_.push_back(filled);
            }
        }
        // A header, and a line passed over, stands alone: a lone break after it ends it.
        if (!endingBreak || header || !fields) {
            if (lines_ == 1 && order && fields) ordersProfile_.AddFilled(*fields);
            return End();
        }
        if (!joinable_) return;
        if (firstLine_ == 0) firstLine_ = endingBreak->second;
        breaks_.push_back(endingBreak->first);
    }

    // The doubtful stretches' breaks that end lines, ascending: into `wholeLineBreaks` those
    // between two lines that each read as a whole order of the file (each fills every column
    // nearly every order on one line fills), where others are doubtful too, the others into
    // `breaks`. The file line each first ends into `doubts`. At the text's end, read so far:
    // whether a lone line break ends it.
    void Settle(FixedFormatDoubts& doubts, std::vector<std::uint64_t>& breaks,
                std::vector<std::uint64_t>& wholeLineBreaks, bool endsInLoneBreak) const {
        std::vector<std::uint64_t> partial, whole;
        std::size_t partialLine = 0, wholeLine = 0;
        for (const TwoWays& stretch : twoWays_) {
            if (endsInLoneBreak && stretch.lastOfText) continue;
            // Whether each of its lines reads as a whole order.
            std::vector<bool> lines = {ordersProfile_.UnfilledBy(stretch.firstFilled) == 0 && !stretch.firstNarrow};
            for (std::size_t after = stretch.afterBreaksBegin; after < stretch.afterBreaksEnd; ++after)
                lines.push_back(ordersProfile_.UnfilledBy(afterBreaks_[after]) == 0);
            const bool wholeLines = std::find(lines.begin(), lines.end(), false) == lines.end();
            if (wholeLines && !widths_.contains(stretch.width) && !stretch.firstReachesRemark && !stretch.firstNarrow)
                continue;
            for (std::size_t at = stretch.breaksBegin; at < stretch.breaksEnd; ++at) {
                const std::size_t nth = at - stretch.breaksBegin;
                const bool between = nth + 1 < lines.size() && lines[nth] && lines[nth + 1];
                (between ? whole : partial).push_back(breaks_[at]);
                std::size_t& line = between ? wholeLine : partialLine;
                if (line == 0) line = stretch.firstLine + nth;
            }
        }
        if (partial.empty()) std::swap(partial, whole), std::swap(partialLine, wholeLine);
        doubts.loneBreakLine = partialLine;
        doubts.loneBreaks = partial.size();
        doubts.wholeLinesBreakLine = wholeLine;
        doubts.wholeLinesBreaks = whole.size();
        breaks = std::move(partial);
        wholeLineBreaks = std::move(whole);
    }

private:
    // Each line of a doubtful stretch reads as an order line: each holds a separator, and so no
    // stretch of more lines than this is as wide as an order.
    static constexpr std::size_t kMostLines = 64;
    // The fields an order line is told by, and the bytes of each looked at.
    static constexpr std::size_t kHeadFields = 10, kFieldBytes = 64;

    // The line's fields follow the stretch's: its first field goes on the stretch's last.
    void Join(const qlk::sheet::DelimitedRecord& fields) {
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const std::string_view field = std::string_view(fields[i]).substr(0, kFieldBytes);
            if (i == 0 && !head_.empty())
                (head_.back() += '\n') += field;
            else if (head_.size() < kHeadFields)
                head_.emplace_back(field);
            else
                break;
        }
    }

    // The field a line's remark begins at, as TakePhones, TakeAddress and TakeGoods take them.
    std::size_t RemarkColumn(const qlk::sheet::DelimitedRecord& fields) const {
        const bool secondPhone =
            fields.size() > 2 && !fields[2].empty() && (fields[2].front() == '1' || fields[2].front() == '0');
        return 2 + (secondPhone ? 1 : 0) + (fourFieldAddress_ ? 4 : 1) + 3 + (hasPrice_ ? 3 : 0);
    }

    void End() {
        if (!twoWays_.empty()) twoWays_.back().lastOfText = false;
        if (lines_ == 1 && (orders_ == 1 || header_)) {
            widths_.insert(width_);
        } else if (lines_ > 1 && joinable_ && ReadsAsOrderFields({head_.begin(), head_.end()}, fourFieldAddress_)) {
            twoWays_.push_back({width_, firstLine_, orders_, breaksBegin_, breaks_.size(), afterBreaksBegin_,
                                afterBreaks_.size(), firstFilled_, firstReachesRemark_, firstNarrow_, true});
        } else {
            breaks_.resize(breaksBegin_);
            afterBreaks_.resize(afterBreaksBegin_);
        }
        breaksBegin_ = breaks_.size();
        afterBreaksBegin_ = afterBreaks_.size();
        lines_ = 0;
        orders_ = 0;
        width_ = 0;
        firstLine_ = 0;
        joinable_ = true;
        header_ = false;
        head_.clear();
    }

    struct TwoWays {
        std::size_t width, firstLine;
        int orders;
        std::size_t breaksBegin, breaksEnd;
        std::size_t afterBreaksBegin, afterBreaksEnd;
        std::uint16_t firstFilled;
        bool firstReachesRemark;
        bool firstNarrow;  // narrower than the header by more than a remark left out
        bool lastOfText;   // no stretch came after it
    };
    bool fourFieldAddress_, hasPrice_;
    // The stretch being read.
    std::size_t lines_ = 0, width_ = 0, firstLine_ = 0;
    int orders_ = 0;
    bool joinable_ = true, header_ = false;
    std::uint16_t firstFilled_ = 0;
    bool firstReachesRemark_ = false, firstNarrow_ = false;
    std::size_t headerWidth_ = 0;
    std::vector<std::string> head_;
    std::size_t breaksBegin_ = 0;
    // Widths of orders on one line, and the stretches that read both ways with their breaks.
    std::set<std::size_t> widths_;
    std::vector<TwoWays> twoWays_;
    std::vector<std::uint64_t> breaks_;
    // The orders on one line, and the columns each line after a lone break fills.
    qlk::sheet::RecordProfile ordersProfile_;
    std::vector<std::uint16_t> afterBreaks_;
    std::size_t afterBreaksBegin_ = 0;
};

}  // namespace

namespace {

// A line's fields read with its quotes as a spreadsheet program's and as ordinary characters,
// kept where the two differ by more than their quotes (a quoted field holding a comma), so that
// the file's other lines tell which reading its writer meant.
class TwoReadings {
public:
    // A character of the line; `quoting` where it is one of the quotes a spreadsheet program
    // writes around a field (a doubled quote's second stands for one).
    void Character(char c, bool inQuotes, bool quoting) {
        if (c == ',') {
            plain_.Next();
            if (inQuotes) {
                changed_ = true;
                quoted_.Append(c);
            } else {
                quoted_.Next();
            }
            return;
        }
        overLines_ = overLines_ || c == '\r' || c == '\n';
        plain_.Append(c);
        if (!quoting) quoted_.Append(c);
    }
    // At a line break outside quotes, and at the text's end.
    void EndLine() {
        const bool empty = plain_.count == 1 && plain_.fields.front().empty();
        if (!empty && !overLines_) {
            if (!changed_) {
                if (plain_.count >= 2) profile_.Add(plain_.fields);
                if (widths_.size() < kMostWidths || widths_.contains(plain_.count)) ++widths_[plain_.count];
            } else if (changedLines_.size() < kMostChanged) {
                changedLines_.push_back({quoted_, plain_});
            }
        }
        quoted_ = {};
        plain_ = {};
        changed_ = overLines_ = false;
    }
    // Whether a line the two readings differ on reads as the other lines where its quotes are
    // ordinary characters, and not where they are a spreadsheet's.
    bool QuotesAreCharacters() const {
        if (widths_.empty()) return false;
        const std::size_t usual = std::max_element(widths_.begin(), widths_.end(), [](const auto& a, const auto& b) {
                                      return a.second < b.second;
                                  })->first;
        const auto keys = profile_.Keys();
        const auto misfits = [&](const Line& line) {
            std::array<qlk::sheet::FieldLook, qlk::sheet::RecordProfile::kColumns> looks;
            for (std::size_t column = 0; column < line.fields.size(); ++column)
                looks[column] = qlk::sheet::LookOf(line.fields[column]);
            const auto fit = profile_.Weigh(looks.data(), line.count, keys);
            return fit.missed + fit.misplaced;
        };
        return std::any_of(changedLines_.begin(), changedLines_.end(), [&](const auto& line) {
            return line.second.count == usual && misfits(line.second) == 0 && misfits(line.first) > 0;
        });
    }

private:
    static constexpr std::size_t kFieldBytes = 64, kMostChanged = 64, kMostWidths = 256;
    // A line's first fields, the first bytes of each, and how many it has.
    struct Line {
        std::vector<std::string> fields = std::vector<std::string>(1);
        std::size_t count = 1;
        void Next() {
            if (fields.size() < qlk::sheet::RecordProfile::kColumns) fields.emplace_back();
            ++count;
        }
        void Append(char c) {
            if (count == fields.size() && fields.back().size() < kFieldBytes) fields.back() += c;
        }
    };
    Line quoted_, plain_;
    bool changed_ = false, overLines_ = false;
    qlk::sheet::RecordProfile profile_;
    std::map<std::size_t, std::size_t> widths_;
    std::vector<std::pair<Line, Line>> changedLines_;
};

// Whether a text holds quotes and every one stands as a spreadsheet program writes it; each
// character given to `readings` where there are any.
bool QuotesStandAsASpreadsheetWrites(qlk::sheet::TextSource& text, TwoReadings* readings) {
    enum class At { FieldStart, Plain, Quoted, QuoteInQuoted } at = At::FieldStart;
    bool quoted = false;
    std::string piece;
    auto endsAField = [](char c) { return c == ',' || c == '\r' || c == '\n'; };
    while (text.Next(piece)) {
        for (std::size_t i = 0; i < piece.size();) {
            if (!readings && at != At::QuoteInQuoted) {
                // Up to the next quote, the last character alone tells where it stands.
                const std::size_t quote = std::min(piece.find('"', i), piece.size());
                if (quote > i && at != At::Quoted) at = endsAField(piece[quote - 1]) ? At::FieldStart : At::Plain;
                i = quote;
                if (i == piece.size()) break;
            }
            const char c = piece[i++];
            const bool endsField = endsAField(c);
            if (readings) {
                // Inside a quoted field, or one of the quotes around it (a doubled quote's second
                // stands for one).
                const bool inQuotes = at == At::Quoted && c != '"';
                const bool quoting = c == '"' && (at == At::FieldStart || at == At::Quoted);
                if ((c == '\r' || c == '\n') && !inQuotes)
                    readings->EndLine();
                else
                    readings->Character(c, inQuotes, quoting);
            }
            switch (at) {
            case At::FieldStart:
                at = c == '"' ? At::Quoted : endsField ? At::FieldStart : At::Plain;
                quoted = quoted || c == '"';
                break;
            case At::Plain:
                if (c == '"') {
                    text.Restart();
                    return false;
                }
                if (endsField) at = At::FieldStart;
                break;
            case At::Quoted:
                if (c == '"') at = At::QuoteInQuoted;
                break;
            case At::QuoteInQuoted:
                if (c != '"' && !endsField) {
                    text.Restart();
                    return false;
                }
                at = c == '"' ? At::Quoted : At::FieldStart;
                break;
            }
        }
    }
    if (readings) readings->EndLine();
    text.Restart();
    return quoted && at != At::Quoted;
}

}  // namespace

bool QuotedAsASpreadsheetWrites(qlk::sheet::TextSource& text) {
    if (!QuotesStandAsASpreadsheetWrites(text, nullptr)) return false;
    // Read so, the quotes must also explain the lines they change.
    TwoReadings readings;
    QuotesStandAsASpreadsheetWrites(text, &readings);
    return !readings.QuotesAreCharacters();
}

FixedFormatReader::FixedFormatReader(qlk::sheet::TextSource& text, const std::string& fileName)
    : fullWidthComma_(NamesText(fileName)),
      layout_(FixedLayout(fileName, text, [this](std::string_view next) { return loneBreaks_.EndsLine(next); })),
      reader_(text, layout_) {
    loneBreaks_.fullWidthComma = fullWidthComma_;
    WeighDoubts(text);
    loneBreaks_.Begin();
    try {
        if (ReadHeader(reader_, fields_)) {
            ++line_;
            const HeaderLayout layout = LayoutOfHeader(fields_);
            hasPrice_ = layout.hasPrice;
            fourFieldAddress_ = layout.fourFieldAddress;
            loneBreaks_.fourFieldAddress = fourFieldAddress_;
        }
    } catch (const qlk::sheet::SheetError& e) {
        Stop(e);
    }
}

bool FixedFormatReader::LoneBreaks::EndsLine(std::string_view next) {
    const std::uint64_t number = met++;
    while (nextKept < kept.size() && kept[nextKept] < number) ++nextKept;
    const bool keptInItsCell = nextKept < kept.size() && kept[nextKept] == number;
    lastEndedLine = !keptInItsCell && ReadsAsOrderLine(next, fullWidthComma, fourFieldAddress);
    return lastEndedLine;
}

bool FixedFormatReader::ReadHeader(qlk::sheet::DelimitedReader& reader, qlk::sheet::DelimitedRecord& fields) {
    // The header is told by the text's first 10 GBK bytes, full-width commas made commas.
    std::string head(reader.Peek(40));
    if (fullWidthComma_) head = StringReplace(head, "，", ",");
    head = GbkPrefix(head, 10);
    return (Contains(head, "人") || Contains(head, "姓名")) && reader.Next(fields);
}

void FixedFormatReader::WeighDoubts(qlk::sheet::TextSource& text) {
    TextEndWatched watched(text);
    qlk::sheet::DelimitedReader reader(watched, layout_);
    qlk::sheet::DelimitedRecord header, fields;
    // Lone breaks end lines only where CR LF ends them; a spreadsheet program's file quotes the
    // line breaks of its cells.
    const bool weighBreaks = layout_.crLfEndsLines && !layout_.quoted;
    loneBreaks_.Begin();
    std::size_t crLfEnds = 0;
    // A quoted cell over lines read as order lines: a stray quote may have taken them.
    bool quotedOrderLines = false;
    try {
        loneBreaks_.lastEndedLine = false;
        const bool hasHeader = ReadHeader(reader, header);
        if (hasHeader) loneBreaks_.fourFieldAddress = LayoutOfHeader(header).fourFieldAddress;
        Stretches stretches(loneBreaks_.fourFieldAddress, hasHeader && LayoutOfHeader(header).hasPrice);
        // The line read ends at a lone break or at a CR LF (or the text's end).
        auto took = [&](const qlk::sheet::DelimitedRecord* line, bool isHeader, bool order) {
            std::optional<std::pair<std::uint64_t, std::size_t>> endingBreak;
            if (loneBreaks_.lastEndedLine)
                endingBreak.emplace(loneBreaks_.met - 1, static_cast<std::size_t>(loneBreaks_.met) + crLfEnds);
            else
                ++crLfEnds;
            if (weighBreaks) stretches.Add(line, isHeader, order, endingBreak);
            loneBreaks_.lastEndedLine = false;
        };
        if (hasHeader) took(&header, true, false);
        // As the orders' reading counts them.
        int line = hasHeader ? 1 : 0;
        ContentKeys contents;
        for (LineRead read; (read = ReadLine(reader, fields, fullWidthComma_)) != LineRead::End;) {
            ++line;
            const bool order = read == LineRead::Fields && GivesOrder(fields);
            doubts_.orders += order ? 1 : 0;
            if (order) {
                lineKeys_.contents.push_back(contents.Next(ContentOfFields(fields, loneBreaks_.fourFieldAddress)));
                lineKeys_.lines.push_back(line);
            }
            quotedOrderLines =
                quotedOrderLines || (layout_.quoted && read == LineRead::Fields &&
                                     CellHoldsOrderLines(fields, fullWidthComma_, loneBreaks_.fourFieldAddress));
            took(read == LineRead::Fields ? &fields : nullptr, false, order);
        }
        doubts_.ordersJoined = doubts_.orders;
        if (weighBreaks) stretches.Settle(doubts_, doubtfulBreaks_, wholeLineBreaks_, watched.EndsInLoneBreak());
        // Each answer's orders, as its reading gives them.
        if (!doubtfulBreaks_.empty()) doubts_.ordersJoined = CountOrders(text, doubtfulBreaks_);
        if (!wholeLineBreaks_.empty())
            doubts_.fewerJoiningWholeLines = doubts_.orders - CountOrders(text, wholeLineBreaks_);
        // The spreadsheet road's evidence names the cell; the fixed layout's lines confirm it.
        if (auto first = reader.SheetCellOverLines(); first && quotedOrderLines) {
            // A cell of the header line itself is no header to name it by.
            if (hasHeader && first->cell.row > 1) doubts_.cellHeaders.assign(header.begin(), header.end());
            doubts_.cellOverLines = std::move(first);
            doubts_.cellsOverLines = reader.CellsOverLines();
        }
    } catch (const qlk::sheet::SheetError&) {
        // The reading of the orders meets it at the same line and says so: no doubt is named.
        doubts_ = {};
        doubtfulBreaks_.clear();
        wholeLineBreaks_.clear();
    }
    text.Restart();
}

void FixedFormatReader::Keep(std::vector<std::uint64_t>& breaks) {
    std::vector<std::uint64_t> kept;
    std::merge(loneBreaks_.kept.begin(), loneBreaks_.kept.end(), breaks.begin(), breaks.end(),
               std::back_inserter(kept));
    loneBreaks_.kept = std::move(kept);
    breaks.clear();
}

int FixedFormatReader::CountOrders(qlk::sheet::TextSource& text, const std::vector<std::uint64_t>& kept) {
    text.Restart();
    qlk::sheet::DelimitedReader reader(text, layout_);
    qlk::sheet::DelimitedRecord fields;
    loneBreaks_.kept = kept;
    loneBreaks_.Begin();
    if (ReadHeader(reader, fields)) loneBreaks_.fourFieldAddress = LayoutOfHeader(fields).fourFieldAddress;
    int orders = 0;
    for (LineRead read; (read = ReadLine(reader, fields, fullWidthComma_)) != LineRead::End;)
        orders += read == LineRead::Fields && GivesOrder(fields) ? 1 : 0;
    loneBreaks_.kept.clear();
    return orders;
}

void FixedFormatReader::Stop(const qlk::sheet::SheetError& error) {
    if (error.limit() == qlk::sheet::SheetError::Limit::TextBytes) {
        longFieldLine_ = line_ + 1;
        return;
    }
    qlk::os::LogSwallowed("the fixed-format file could not be read past line " + std::to_string(line_), error);
    unreadLine_ = line_ + 1;
    readFailure_ = error.what();
}

bool FixedFormatReader::Next(ImportRow& row) {
    while (true) {
        if (longFieldLine_ > 0 || unreadLine_ > 0) return false;
        LineRead read;
        try {
            read = ReadLine(reader_, fields_, fullWidthComma_);
        } catch (const qlk::sheet::SheetError& e) {
            Stop(e);
            return false;
        }
        if (read == LineRead::End) return false;
        ++line_;
        if (read == LineRead::PassedOver || !GivesOrder(fields_)) continue;
        // The doubts' reading met the same lines unless doubtful breaks were joined since.
        rowContent_ = loneBreaks_.kept.empty() && nextLine_ < lineKeys_.contents.size()
                          ? lineKeys_.contents[nextLine_++]
                          : rowContents_.Next(ContentOfFields(fields_, fourFieldAddress_));
        FieldCursor cursor(fields_);
        row.Clear();
        row.sourceLine = line_;
        row.Set("gid", 0);
        row.Set("orderno", 1);
        row.Set("ordercount", 1);
        row.Set("channel", "OTHERS");
        row.Set("statu", "等待发货");
        const std::string name = cursor.Take();
        row.Set("姓名", name);
        row.Set("name", name);
        TakePhones(cursor, row);
        TakeAddress(cursor, fourFieldAddress_, districtsOf_, row);
        TakeGoods(cursor, hasPrice_, row);
        std::string remark = cursor.Rest();
        if (remark.size() > kFixedFormatFieldLimit) {
            longFieldLine_ = line_;
            return false;
        }
        if (!remark.empty()) row.Set("卖家备注", remark);
        std::string detail = StringReplace(row.Text("详细地址"), "'", "\"");
        if (detail.empty()) detail = row.Text("town").empty() ? "　" : row.Text("town");
        row.Set("详细地址", detail);
        return true;
    }
    return false;
}

FixedFormatFile ReadFixedFormat(std::string_view text, const std::string& fileName, bool joinDoubtful,
                                bool joinWholeLines) {
    qlk::sheet::WholeText whole(text);
    FixedFormatReader reader(whole, fileName);
    if (joinDoubtful) reader.JoinDoubtfulLines();
    if (joinWholeLines) reader.JoinWholeLines();
    FixedFormatFile file{reader.HasPrice(), reader.FourFieldAddress(), {}, reader.Doubts()};
    for (ImportRow row; reader.Next(row);) file.rows.push_back(row);
    return file;
}

std::optional<std::string> FixedFormatCountry(const CityDistricts& city, const std::string& district) {
    const auto& heads = city.heads;
    const bool headMatches = std::any_of(
        heads.begin(), heads.end(), [&](const std::string& head) { return !head.empty() && Contains(district, head); });
    if (headMatches && !district.empty()) {
        if (std::find(city.names.begin(), city.names.end(), district) != city.names.end()) return std::nullopt;
        return GbkPrefix(district, 4);
    }
    if (city.names.empty()) return std::string();
    return city.names.size() >= 2 ? city.names[1] : city.names[0];
}

}  // namespace qlk::exchange
