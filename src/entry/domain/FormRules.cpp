/*
 * Decides, without touching the database, what the manual order form may write and how. Typed
 * fields are checked or normalised first, then LinesToSave settles which lines are written and
 * whether they keep their row ids. For a split, SplitRefusalOf has to pass before SplitParts
 * divides the lines by their tick. The RowRules built at the end steer how RowValues in
 * ManualOrder.cpp treats existing rows.
 */
#include "entry/domain/FormRules.h"

#include "platform/text/SysUtils.h"

namespace qlk::entry {

std::optional<std::string> StoredOrderTime(const std::string& typed) {
    const std::string time = StringReplace(StringReplace(Trim(typed), "/", "-"), ".", "-");
    TDateTime parsed;
    if (!TryStrToDateTime(time, parsed)) return std::nullopt;
    return DateTimeToText(parsed);
}

// An empty field is not doubtful. Otherwise the text must start with 1 and, spaces aside, have 11
// characters, unless a slash or space shows that several numbers were typed. The first character
// is taken untrimmed, so a leading space makes the field doubtful.
bool MobileDoubtful(const std::string& mobile) {
    if (Trim(mobile).empty()) return false;
    std::string compact = mobile;
    std::erase(compact, ' ');
    const bool separated = mobile.find('/') != std::string::npos || mobile.find(' ') != std::string::npos;
    return mobile.front() != '1' || (compact.size() != 11 && !separated);
}

std::optional<double> InsuredValue(const std::string& typed) {
    double value = 0;
    const std::string text = Trim(typed);
    if (text.empty()) return 0.0;
    // Being a number is not enough: AcceptableNumber also refuses negative amounts and those above
    // its upper limit.
    if (!TryStrToFloat(text, value) || !AcceptableNumber(text, NumberKind::Amount)) return std::nullopt;
    return value;
}

std::string GoodsNameAfterFirstLine(const std::string& typed, const std::vector<OrderLine>& lines) {
    const std::string name = Trim(typed);
    return !name.empty() || lines.empty() ? name : Trim(lines.front().name);
}

bool SaveCopiesOrder(bool editing, bool confirming, std::size_t lineCount) {
    return editing && !confirming && lineCount <= 1;
}

OrderLine WithFirstLinesGoods(OrderLine typed, const std::vector<OrderLine>& lines) {
    // The pointers lead into the by-value copy typed, so the loop changes what is returned. The
    // null sources of an empty grid are never read, because lends is false then.
    const std::pair<std::string*, const std::string*> fields[] = {
        {&typed.name, lines.empty() ? nullptr : &lines.front().name},
        {&typed.spec, lines.empty() ? nullptr : &lines.front().spec},
        {&typed.code, lines.empty() ? nullptr : &lines.front().code},
        {&typed.price, lines.empty() ? nullptr : &lines.front().price},
        {&typed.quantity, lines.empty() ? nullptr : &lines.front().quantity}};
    const bool lends = !lines.empty() && !Trim(lines.front().name).empty();
    for (const auto& [field, value] : fields) {
        if (lends && field->empty()) *field = *value;
        *field = Trim(*field);
    }
    return typed;
}

std::vector<OrderLine> LinesToSave(std::vector<OrderLine> lines, OrderLine typed, bool editing, bool confirming) {
    const bool copy = SaveCopiesOrder(editing, confirming, lines.size());
    if (lines.size() <= 1) {
        // The typed goods replace the only line but keep its row id, so a later update reaches the
        // same row.
        typed.id = lines.empty() ? "" : lines.front().id;
        lines = {typed};
    }
    // WriteOrder inserts a line whose id is empty. Saving an opened order of one line therefore
    // appends a copy, while one of three lines keeps its ids and is updated in place.
    if (!editing || copy)
        for (OrderLine& line : lines) line.id.clear();
    return lines;
}

// Rows are built in line order and results go back by index, so both lists must stay aligned. The
// refunded flags are read here, so MarkRefundedLines has to run before this.
void ComposePartContents(OrderPart& part, const qlk::contents::ContentsOptions& options,
                         const qlk::contents::GoodsCatalogue& catalogue) {
    using namespace qlk::contents;
    std::vector<ContentsLine> rows;
    for (std::size_t i = 0; i < part.lines.size(); ++i) {
        const OrderLine& line = part.lines[i];
        ContentsLine row;
        row.tid = part.tid;
        row.name = line.name;
        row.spec = line.spec;
        row.properties = line.spec;
        row.code = line.code;
        row.quantity = line.quantity;
        row.orderno = static_cast<int>(i) + 1;
        row.ordercount = static_cast<int>(part.lines.size());
        row.gid = i == 0 ? 0 : 3;
        row.refunded = line.refunded;
        rows.push_back(std::move(row));
    }
    // The head's text names every line the parcel holds, as the merge's would.
    const std::vector<ComposedLine> composed = ComposeRows(rows, options, kMergePolicy, catalogue);
    for (std::size_t i = 0; i < part.lines.size(); ++i) {
        OrderLine& line = part.lines[i];
        line.shownName = composed[i].name;
        line.shownSpec = composed[i].spec;
        line.contents = composed[i].contents;
    }
}

std::optional<SplitRefusal> SplitRefusalOf(const std::vector<OrderLine>& lines) {
    if (lines.size() < 2) return SplitRefusal::TooFewLines;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].gid == 1) return i == 0 ? std::optional(SplitRefusal::HeadTicked) : std::nullopt;
    return SplitRefusal::NothingTicked;
}

std::vector<OrderPart> SplitParts(const std::vector<OrderLine>& lines, const std::string& stayingTid,
                                  const std::string& cutOffTid) {
    OrderPart staying{stayingTid, {}, false};
    OrderPart cutOff{cutOffTid, {}, true};
    for (const OrderLine& line : lines) (line.gid == 1 ? cutOff : staying).lines.push_back(line);
    return {staying, cutOff};
}

std::string DetailWithoutRegion(const std::string& detail, const std::string& province, const std::string& city,
                                const std::string& district, const std::string& street) {
    std::string cut = detail.empty() && street.empty() ? "　" : detail;
    for (const std::string* repeated : {&province, &city, &district, &street})
        if (!repeated->empty()) cut = StringReplace(cut, *repeated, "", ReplaceFlags::First);
    return cut;
}

RowRules SaveRules(bool recipientEdited, bool confirming, bool timeOffered) {
    RowRules rules;
    rules.recipientEdited = recipientEdited;
    rules.times = !confirming || timeOffered;
    return rules;
}

RowRules SplitRules(bool timeOffered, bool recipientChanged) {
    RowRules rules;
    rules.recipientEdited = recipientChanged;
    // A split leaves the sender columns of existing rows alone; with paymentTimeOnly, of the time
    // columns they take only pay_time.
    rules.sender = false;
    rules.streetInAddress = true;
    rules.apostrophesToQuotes = true;
    rules.freightCollectEveryLine = true;
    rules.times = timeOffered;
    rules.paymentTimeOnly = true;
    return rules;
}

}  // namespace qlk::entry
