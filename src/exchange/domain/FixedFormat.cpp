#include "exchange/domain/FixedFormat.h"

#include <algorithm>

#include "exchange/domain/AddressSplit.h"
#include "platform/sheet/DelimitedText.h"
#include "exchange/domain/GbkText.h"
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

}  // namespace

namespace {

bool NamesText(const std::string& fileName) {
    return std::string_view(fileName).ends_with("txt") || std::string_view(fileName).ends_with("TXT");
}

// A phone as sellers write it: digits with blanks, dashes, apostrophes, a plus or brackets, and
// the quotes a spreadsheet program puts around a field.
bool ReadsAsPhone(std::string_view field) {
    std::size_t digits = 0;
    for (const char c : field) {
        if (c >= '0' && c <= '9')
            ++digits;
        else if (!Contains(" -'+()\"", std::string(1, c)))
            return false;
    }
    return digits >= 7;
}

bool ReadsAsQuantity(std::string_view field) {
    if (field.size() >= 2 && field.front() == '"' && field.back() == '"') field = field.substr(1, field.size() - 2);
    return !field.empty() && field.size() <= 5 &&
           std::all_of(field.begin(), field.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Whether a line reads as an order line of the layouts: a name, then a phone where the phone
// stands or a quantity where it stands (after a one- or four-field address, one or two phones).
bool ReadsAsOrderLine(std::string_view line, bool fullWidthComma) {
    std::string text(line);
    if (fullWidthComma) text = StringReplace(text, "，", ",");
    std::vector<std::string_view> fields;
    for (std::size_t at = 0;;) {
        const std::size_t end = text.find(',', at);
        fields.push_back(std::string_view(text).substr(at, end - at));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    if (fields.size() < 2 || Trim(std::string(fields[0])).empty()) return false;
    if (ReadsAsPhone(fields[1])) return true;
    for (const std::size_t quantity : {5, 6, 8, 9})
        if (quantity < fields.size() && ReadsAsQuantity(fields[quantity])) return true;
    return false;
}

// In a file whose name ends in "txt" or "TXT" the full-width comma separates fields too. Where CR
// LF ends lines, a lone LF or CR ends one as well where the line after it reads as an order line:
// an Alt+Enter cell's next line does not, lines another program appended do.
qlk::sheet::DelimitedReader::Options FixedLayout(const std::string& fileName, qlk::sheet::TextSource& text) {
    const bool fullWidthComma = NamesText(fileName);
    // A spreadsheet program's file is read as it wrote it: its quotes are no characters, and the
    // separators and line breaks inside them are text.
    const bool quoted = QuotedAsASpreadsheetWrites(text);
    const bool crLfEndsLines = LinesEndInCrLf(text);
    return {.quoted = quoted,
            .fullWidthComma = fullWidthComma,
            .maxFieldBytes = kFixedFormatFieldLimit,
            .crLfEndsLines = crLfEndsLines,
            .loneBreakEndsLine = [fullWidthComma](std::string_view next) {
                return ReadsAsOrderLine(next, fullWidthComma);
            }};
}

}  // namespace

bool QuotedAsASpreadsheetWrites(qlk::sheet::TextSource& text) {
    enum class At { FieldStart, Plain, Quoted, QuoteInQuoted } at = At::FieldStart;
    bool quoted = false;
    std::string piece;
    while (text.Next(piece)) {
        for (const char c : piece) {
            const bool endsField = c == ',' || c == '\r' || c == '\n';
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
    text.Restart();
    return quoted && at != At::Quoted;
}

bool LinesEndInCrLf(qlk::sheet::TextSource& text) {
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

FixedFormatReader::FixedFormatReader(qlk::sheet::TextSource& text, const std::string& fileName)
    : reader_(text, FixedLayout(fileName, text)), fullWidthComma_(NamesText(fileName)) {
    // The header is told by the text's first 10 GBK bytes, full-width commas made commas.
    std::string head;
    try {
        head = reader_.Peek(40);
    } catch (const qlk::sheet::SheetError& e) {
        Stop(e);
        return;
    }
    if (fullWidthComma_) head = StringReplace(head, "，", ",");
    head = GbkPrefix(head, 10);
    if ((Contains(head, "人") || Contains(head, "姓名")) && NextLine()) {
        std::string header;
        for (const std::string& field : fields_) header += field + ",";
        hasPrice_ = Contains(header, "单价");
        fourFieldAddress_ = Contains(header, "省");
    }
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

bool FixedFormatReader::NextLine() {
    if (longFieldLine_ > 0 || unreadLine_ > 0) return false;
    try {
        if (!reader_.Next(fields_)) return false;
    } catch (const qlk::sheet::SheetError& e) {
        Stop(e);
        return false;
    }
    ++line_;
    return true;
}

bool FixedFormatReader::StartsWithoutName() {
    if (longFieldLine_ > 0 || unreadLine_ > 0) return false;
    try {
        const std::string_view head = reader_.Peek(3);
        return head.starts_with(",") || (fullWidthComma_ && head.starts_with("，"));
    } catch (const qlk::sheet::SheetError& e) {
        Stop(e);
        return false;
    }
}

bool FixedFormatReader::Next(ImportRow& row) {
    while (true) {
        // A line without a name gives no order, however many separators follow: it is passed over
        // unread.
        if (StartsWithoutName()) {
            try {
                reader_.SkipLine();
            } catch (const qlk::sheet::SheetError& e) {
                Stop(e);
                return false;
            }
            ++line_;
            continue;
        }
        if (!NextLine()) return false;
        // An empty line, a line without a name and a line of one field give no order.
        if (fields_.size() < 2 || fields_[0].empty()) continue;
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

FixedFormatFile ReadFixedFormat(std::string_view text, const std::string& fileName) {
    qlk::sheet::WholeText whole(text);
    FixedFormatReader reader(whole, fileName);
    FixedFormatFile file{reader.HasPrice(), reader.FourFieldAddress(), {}};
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
