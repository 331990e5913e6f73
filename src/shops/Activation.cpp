#include "shops/Activation.h"

#include <utility>

#include "core/Settings.h"
#include "core/Unit1.h"

namespace qlk::shops {

std::optional<std::string> ScanValue(const std::string& reply, std::string_view key, std::size_t skip,
                                     std::string_view terminators) {
    const std::size_t at = reply.find(key);
    if (at == std::string::npos) return std::nullopt;
    const std::size_t start = at + skip;
    if (start > reply.size()) return std::string();
    const std::size_t end = reply.find_first_of(terminators, start);
    if (end == std::string::npos) return std::string();
    return reply.substr(start, end - start);
}

std::vector<bool> WriteReplyFields(TDataSet& row, const std::string& reply, const std::vector<ReplyField>& fields) {
    std::vector<bool> found;
    for (const ReplyField& field : fields) {
        const std::optional<std::string> value = ScanValue(reply, field.key, field.skip, field.terminators);
        found.push_back(value.has_value());
        if (!value) {
            if (field.absent == Absent::Empty) SetColumn(row, field.column, "");
        } else if (!field.onlyIntoEmpty || FieldText(row, field.column).empty()) {
            SetColumn(row, field.column, *value);
        }
    }
    return found;
}

void SetColumn(TDataSet& row, const char* column, const std::string& value) {
    // An empty value leaves a null column null.
    if (FieldText(row, column) != value) row.FieldByName(column)->SetAsString(value);
}

void MarkMainAccount(TDataSet& row, const std::string& shopId) {
    SetColumn(row, "密码", "1");
    row.FieldByName("cp")->SetAsBoolean(true);
    SetColumn(row, "shopid", shopId);
}

void StartWatermarks(TDataSet& row, const std::string& now) {
    for (const char* column : {"firsttime", "lasttime"})
        if (FieldText(row, column).empty()) SetColumn(row, column, now);
}

void MirrorPlatformAddress(TDataSet& row, bool withTown, bool onlyIntoEmpty) {
    const std::pair<const char*, const char*> parts[] = {
        {"prov", "省"}, {"city", "城市"}, {"area", "区县"}, {"town", "街道"}, {"address", "详址"}};
    for (const auto& [sender, platform] : parts) {
        if (!withTown && std::string_view(sender) == "town") continue;
        if (!onlyIntoEmpty || FieldText(row, sender).empty()) SetColumn(row, sender, FieldText(row, platform));
    }
}

std::string PlatformAddress(TDataSet& row) {
    return FieldText(row, "省") + FieldText(row, "城市") + FieldText(row, "区县") + FieldText(row, "详址");
}

std::string CombinedPhones(TDataSet& row) { return FieldText(row, "手机") + " " + FieldText(row, "固话"); }

std::string AuthorisationTime(TForm1& main) {
    qlk::core::SetProgramDateFormats();
    return FormatDateTime("yyyy-mm-dd hh:nn:ss", main.ServerNow());
}

void CollectCourierCodes(std::string reply, std::string_view key, std::size_t skip, std::vector<std::string>& codes) {
    for (std::size_t at; (at = reply.find(key)) != std::string::npos;) {
        reply.erase(0, std::min(reply.size(), at + skip));
        const std::size_t end = reply.find('"');
        const std::string code = end == std::string::npos ? std::string() : reply.substr(0, end);
        if (codes.empty() || code != codes.front()) codes.push_back(code);
    }
}

namespace {

struct SenderBox {
    const char* column;
    TEdit* TForm1::*box;
    bool inFourteen;
    bool inEight;
};

// In the order the sixteen are loaded.
const SenderBox kSenderBoxes[] = {
    {"姓名", &TForm1::Edit1, true, true},      {"单位名称", &TForm1::Edit2, true, false},
    {"address", &TForm1::Edit3, true, true},   {"prov", &TForm1::Edit26, true, true},
    {"city", &TForm1::Edit27, true, true},     {"area", &TForm1::Edit28, true, true},
    {"town", &TForm1::Edit29, true, true},     {"固话", &TForm1::Edit4, true, true},
    {"手机", &TForm1::Edit10, true, true},     {"邮编", &TForm1::Edit5, true, false},
    {"始发地", &TForm1::Edit11, false, false}, {"签名", &TForm1::Edit6, false, false},
    {"网址", &TForm1::Edit7, true, false},     {"自定义1", &TForm1::Edit8, true, false},
    {"自定义2", &TForm1::Edit9, true, false},  {"备注", &TForm1::Edit12, true, false},
};

}  // namespace

void LoadSenderBoxes(TForm1& main, TDataSet& row, SenderBoxes which) {
    for (const SenderBox& b : kSenderBoxes) {
        const bool wanted = which == SenderBoxes::Sixteen || (which == SenderBoxes::Fourteen && b.inFourteen) ||
                            (which == SenderBoxes::Eight && b.inEight);
        if (wanted) (main.*b.box)->SetText(FieldText(row, b.column));
    }
}

void StoreSenderBoxes(TForm1& main, TDataSet& row) {
    for (const SenderBox& b : kSenderBoxes)
        if (b.inFourteen) SetColumn(row, b.column, (main.*b.box)->Text());
}

}  // namespace qlk::shops
