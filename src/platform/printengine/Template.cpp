/*
 * Reads print templates from JSON and writes them back. ParseTemplate stops at the first fault
 * with an ETemplateError, so a template it returns has its sizes, names and fields within the
 * limits checked here. LoadTemplate and SaveTemplate put a file around ParseTemplate and
 * TemplateJson. The name tables serve both directions, which keeps the words written and the words
 * accepted the same. A `where` text is handed down through the parsing helpers, so that a message
 * can name the band and the item at fault.
 */
#include "platform/printengine/Template.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <fstream>
#include <optional>
#include <sstream>

#include "platform/os/Files.h"
#include "platform/os/Log.h"

namespace qlk::print {

namespace {

// TemplateJson writes both values and ParseTemplate demands them exactly, so raising kVersion
// alone makes every template saved before unreadable.
const char* const kFormat = "quillark-template";
const int kVersion = 1;

// Holds the enum value as an int, so that one pair of lookups serves three different enums.
struct Named {
    const char* name;
    int value;
};

// These words are stored in template files: changing one breaks the files that use it, while the
// order of the enum itself is free to change.
const Named kItemTypes[] = {{"text", int(ItemType::Text)},
                            {"field", int(ItemType::Field)},
                            {"barcode", int(ItemType::Barcode)},
                            {"line", int(ItemType::Line)},
                            {"box", int(ItemType::Box)}};
const Named kBandKinds[] = {{"page", int(BandKind::Page)},
                            {"header", int(BandKind::Header)},
                            {"detail", int(BandKind::Detail)},
                            {"footer", int(BandKind::Footer)}};
const Named kAligns[] = {{"left", int(Align::Left)}, {"center", int(Align::Center)}, {"right", int(Align::Right)}};

// A value missing from the table gives the first entry's name without an error, so a new enum
// value needs its entry here before it is saved.
template <size_t N>
const char* NameOf(const Named (&table)[N], int value) {
    for (const Named& entry : table)
        if (entry.value == value) return entry.name;
    return table[0].name;
}

// The match is exact, including case. A key that is absent or not text arrives as an empty name
// and is refused like any unknown word.
template <size_t N>
int ValueOf(const Named (&table)[N], const QString& name, const std::string& what) {
    for (const Named& entry : table)
        if (name == QLatin1String(entry.name)) return entry.value;
    throw ETemplateError(what + "“" + name.toStdString() + "”无法识别");
}

// Reads one whole number within [low, high]; `where` names the place for the message.
int WholeNumber(const QJsonObject& object, const char* key, const std::string& where, int low, int high,
                std::optional<int> fallback = std::nullopt) {
    // The fallback stands in only for an absent key; a null or a text is an error even when there
    // is one.
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() && fallback) return *fallback;
    if (!value.isDouble()) throw ETemplateError(where + "缺少数值“" + key + "”");
    // JSON has a single number type, so 3.0 passes as 3 while 3.5 is refused for differing from
    // its floor.
    const double number = value.toDouble();
    // Range first: converting a huge number to an integer is undefined.
    if (!(number >= low && number <= high) || number != std::floor(number))
        throw ETemplateError(where + "的“" + key + "”超出范围");
    return static_cast<int>(number);
}

// Only an absent key takes the fallback; an empty text that is present is kept as empty.
std::string Text(const QJsonObject& object, const char* key, const std::string& where, const std::string& fallback) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined()) return fallback;
    if (!value.isString()) throw ETemplateError(where + "的“" + key + "”不是文字");
    return value.toString().toStdString();
}

// Absent means false, which is why ItemJson writes only the flags that are set. Numbers and texts
// such as 1 or "true" are refused.
bool Flag(const QJsonObject& object, const char* key, const std::string& where) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined()) return false;
    if (!value.isBool()) throw ETemplateError(where + "的“" + key + "”不是是否值");
    return value.toBool();
}

Item ParseItem(const QJsonValue& value, const std::string& where) {
    if (!value.isObject()) throw ETemplateError(where + "不是对象");
    const QJsonObject object = value.toObject();
    Item item;
    item.type = static_cast<ItemType>(ValueOf(kItemTypes, object.value("type").toString(), where + "的类型"));
    // Positions may be negative, so an item can start above or to the left of its band.
    item.x = WholeNumber(object, "x", where, -kMaxPageLength, kMaxPageLength);
    item.y = WholeNumber(object, "y", where, -kMaxPageLength, kMaxPageLength);
    // For a line, w and h are the distance between its ends, and 0 makes it level or upright.
    // Other items need an extent of at least 1.
    const bool line = item.type == ItemType::Line;
    item.w = WholeNumber(object, "w", where, line ? -kMaxPageLength : 1, kMaxPageLength);
    item.h = WholeNumber(object, "h", where, line ? -kMaxPageLength : 1, kMaxPageLength);
    // Without a "pen" the stroke is 3 tenths of a millimetre wide.
    if (item.type == ItemType::Line || item.type == ItemType::Box)
        item.pen = WholeNumber(object, "pen", where, 1, 100, 3);
    // Lines and boxes end here, so text keys given on them are neither read nor checked.
    if (!item.HasText()) return item;
    item.text = Text(object, "text", where, "");
    item.field = Text(object, "field", where, "");
    // A field item needs a field name and a barcode needs a field or fixed content, while a text
    // item may be left empty.
    if (item.type == ItemType::Field && item.field.empty()) throw ETemplateError(where + "缺少字段名");
    if (item.type == ItemType::Barcode && item.field.empty() && item.text.empty())
        throw ETemplateError(where + "缺少条码内容");
    // Refused while reading, because at drawing time an unknown field would show as nothing, with
    // no message.
    if (!item.field.empty() && !KnownField(item.field))
        throw ETemplateError(where + "的字段“" + item.field + "”无法识别");
    item.font = Text(object, "font", where, item.font);
    const QJsonValue size = object.value("size");
    // Unlike the positions, a font size may have a fraction, such as 10.5 points.
    if (!size.isUndefined()) {
        if (!size.isDouble() || size.toDouble() < 1 || size.toDouble() > 200)
            throw ETemplateError(where + "的字号超出范围");
        item.size = size.toDouble();
    }
    item.bold = Flag(object, "bold", where);
    item.wrap = Flag(object, "wrap", where);
    if (object.contains("align"))
        item.align = static_cast<Align>(ValueOf(kAligns, object.value("align").toString(), where + "的对齐方式"));
    return item;
}

// Leaves out empty texts and unset flags, which ParseItem reads back as the same values, so files
// stay short without losing anything.
QJsonObject ItemJson(const Item& item) {
    QJsonObject object{
        {"type", NameOf(kItemTypes, int(item.type))}, {"x", item.x}, {"y", item.y}, {"w", item.w}, {"h", item.h}};
    if (!item.HasText()) {
        object["pen"] = item.pen;
        return object;
    }
    if (!item.text.empty()) object["text"] = QString::fromStdString(item.text);
    if (!item.field.empty()) object["field"] = QString::fromStdString(item.field);
    object["font"] = QString::fromStdString(item.font);
    object["size"] = item.size;
    if (item.bold) object["bold"] = true;
    if (item.wrap) object["wrap"] = true;
    if (item.align != Align::Left) object["align"] = NameOf(kAligns, int(item.align));
    return object;
}

// Each entry pairs the name stored in templates with its caption. The list is what can be offered,
// not what is allowed: KnownField does not consult it, so a template may use other columns.
const std::vector<FieldChoice> kFields = {
    {"shou.姓名", "收件人"},
    {"shou.电话", "收件人电话"},
    {"shou.手机", "收件人手机"},
    {"shou.省", "省"},
    {"shou.城市", "城市"},
    {"shou.区", "区县"},
    {"shou.地址", "收件地址"},
    {"shou.邮编", "邮编"},
    {"shou.快递单号", "快递单号"},
    {"shou.目的地", "大头笔"},
    {"shou.集包地", "集包地"},
    {"shou.内件信息", "内件信息"},
    {"shou.买家留言", "买家留言"},
    {"shou.卖家备注", "卖家备注"},
    {"shou.昵称", "买家ID"},
    {"shou.订单号", "订单号"},
    {"shou.品名", "品名"},
    {"shou.规格", "规格"},
    {"shou.商家编码", "商家编码"},
    {"shou.数量", "数量"},
    {"shou.单价", "单价"},
    {"shou.付款总额", "实收总额"},
    {"shou.代收金额", "代收金额"},
    {"shou.保价金额", "保价金额"},
    {"shou.重量", "重量"},
    {"shou.pay_time", "付款时间"},
    {"shou.sendname", "订单寄件人"},
    {"shou.sendphone", "订单寄件人电话"},
    {"tuser.姓名", "寄件人"},
    {"tuser.电话", "寄件人电话"},
    {"tuser.手机", "寄件人手机"},
    {"tuser.地址", "寄件地址"},
    {"tuser.单位名称", "寄件单位"},
    {"tuser.邮编", "寄件邮编"},
    {"tuser.签名", "签名"},
    {"tuser.网址", "网址"},
    {"tuser.shop", "店铺名称"},
    {"tuser.自定义1", "自定义1"},
    {"tuser.自定义2", "自定义2"},
    {"tuser.始发地", "始发地"},
    {"tuser.备注", "寄件备注"},
    {"sum.数量", "数量合计"},
    {"serial", "打印序号"},
    {"printtime", "打印时间"},
    {"page", "页码"},
    {"pages", "总页数"},
};

}  // namespace

QFont Item::Font() const {
    QFont qfont(QString::fromStdString(font));
    // The floating-point setter keeps fractional sizes, which the whole-number one cannot take.
    qfont.setPointSizeF(size);
    qfont.setBold(bold);
    return qfont;
}

// ParseTemplate refuses a second band of one kind, so the first found is the only one in a parsed
// template. The pointer leads into `bands` and may dangle once bands are added or removed.
const Band* Template::Find(BandKind kind) const {
    for (const Band& band : bands)
        if (band.kind == kind) return &band;
    return nullptr;
}

// Dropping const is allowed here, as this overload runs only on a Template that is not const.
Band* Template::Find(BandKind kind) { return const_cast<Band*>(static_cast<const Template*>(this)->Find(kind)); }

// A prefix needs a column after it: "sum." alone is refused and "sum.数量" passes. The column itself
// is not checked; one that the data lacks prints as nothing, or as 0 under "sum.".
bool KnownField(const std::string& field) {
    if (field == "serial" || field == "printtime" || field == "page" || field == "pages") return true;
    for (const char* prefix : {"shou.", "tuser.", "sum."}) {
        const std::string head(prefix);
        if (field.size() > head.size() && field.compare(0, head.size(), head) == 0) return true;
    }
    return false;
}

const std::vector<FieldChoice>& FieldChoices() { return kFields; }

// Goods lines are needed by a detail band, which repeats for each, and by a sum in any band, which
// adds them up. A new kind of field that reads lines has to be tested here too.
bool UsesLines(const Template& layout) {
    if (layout.Find(BandKind::Detail)) return true;
    for (const Band& band : layout.bands)
        for (const Item& item : band.items)
            if (item.field.compare(0, 4, "sum.") == 0) return true;
    return false;
}

const char* BandCaption(BandKind kind) {
    switch (kind) {
    case BandKind::Page: return "页面";
    case BandKind::Header: return "页头";
    case BandKind::Detail: return "明细";
    case BandKind::Footer: return "页脚";
    }
    return "";
}

// The order of the checks matters: size before parsing, format and version before the content, and
// the page before the bands, whose limits come from it.
Template ParseTemplate(const std::string& bytes) {
    if (bytes.size() > kMaxTemplateBytes) throw ETemplateError("模板文件过大");
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(bytes), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        throw ETemplateError("模板文件不是本软件的模板格式");
    const QJsonObject root = document.object();
    if (root.value("format").toString() != QLatin1String(kFormat)) throw ETemplateError("模板文件不是本软件的模板格式");
    if (!root.value("version").isDouble() || root.value("version").toInt() != kVersion)
        throw ETemplateError("模板文件的版本不受支持，请更新软件");
    if (!root.value("page").isObject()) throw ETemplateError("模板文件缺少页面设置");
    const QJsonObject page = root.value("page").toObject();
    Template layout;
    layout.width = WholeNumber(page, "width", "页面设置", 10, kMaxPageLength);
    layout.height = WholeNumber(page, "height", "页面设置", 10, kMaxPageLength);
    const std::string orientation = Text(page, "orientation", "页面设置", "portrait");
    if (orientation != "portrait" && orientation != "landscape")
        throw ETemplateError("页面方向“" + orientation + "”无法识别");
    layout.landscape = orientation == "landscape";
    // flowTop is read first because it bounds flowBottom: on a page height of 1000 with a flowTop
    // of 200, flowBottom may be 800 at most, so the two margins cannot overlap.
    layout.flowTop = WholeNumber(page, "flowTop", "页面设置", 0, layout.PageHeight(), 0);
    layout.flowBottom = WholeNumber(page, "flowBottom", "页面设置", 0, layout.PageHeight() - layout.flowTop, 0);
    if (!root.value("bands").isArray()) throw ETemplateError("模板文件缺少区域列表");
    std::size_t items = 0;
    int index = 0;
    for (const QJsonValue& value : root.value("bands").toArray()) {
        const std::string where = "第" + std::to_string(++index) + "个区域";
        if (!value.isObject()) throw ETemplateError(where + "不是对象");
        const QJsonObject object = value.toObject();
        Band band;
        band.kind = static_cast<BandKind>(ValueOf(kBandKinds, object.value("kind").toString(), where + "的种类"));
        // Looks among the bands read so far; Paginate takes one band of each kind, so a second
        // would never be drawn.
        if (layout.Find(band.kind)) throw ETemplateError(where + "与前面的区域重复");
        band.height = WholeNumber(object, "height", where, 1, layout.PageHeight());
        // A band in the flow must fit between the margins by itself: with a page height of 1000,
        // flowTop 100 and flowBottom 50, up to 850. The page band stands outside the flow and may
        // use the full height.
        if (band.kind != BandKind::Page && band.height > layout.PageHeight() - layout.flowTop - layout.flowBottom)
            throw ETemplateError(where + "高于页面");
        if (!object.value("items").isArray()) throw ETemplateError(where + "缺少项目列表");
        int itemIndex = 0;
        for (const QJsonValue& itemValue : object.value("items").toArray()) {
            // `items` counts over all bands together, while `itemIndex` starts again in each band
            // and serves the message.
            if (++items > kMaxItems) throw ETemplateError("模板的项目过多");
            band.items.push_back(ParseItem(itemValue, where + "的第" + std::to_string(++itemIndex) + "个项目"));
        }
        layout.bands.push_back(std::move(band));
    }
    return layout;
}

Template LoadTemplate(const std::filesystem::path& file) {
    std::error_code error;
    // Asking for the size first keeps an oversized file out of memory. The error code turns a
    // failed query into a template message instead of a filesystem exception.
    const auto size = std::filesystem::file_size(file, error);
    if (error) throw ETemplateError("模板文件" + file.filename().string() + "不存在");
    if (size > kMaxTemplateBytes) throw ETemplateError("模板文件过大");
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // A failed open shows here, as the stream keeps its fail bit. An empty file gets through and
    // is refused by ParseTemplate, as it holds no JSON object.
    if (!in) throw ETemplateError("模板文件" + file.filename().string() + "无法读取");
    return ParseTemplate(bytes.str());
}

// Checks nothing: a template edited beyond the limits is written as it is and refused when it is
// next read.
std::string TemplateJson(const Template& layout) {
    QJsonArray bands;
    for (const Band& band : layout.bands) {
        QJsonArray items;
        for (const Item& item : band.items) items.append(ItemJson(item));
        bands.append(
            QJsonObject{{"kind", NameOf(kBandKinds, int(band.kind))}, {"height", band.height}, {"items", items}});
    }
    QJsonObject page{{"width", layout.width},
                     {"height", layout.height},
                     {"orientation", layout.landscape ? "landscape" : "portrait"}};
    // A margin of 0 is left out, since ParseTemplate takes 0 for a missing one.
    if (layout.flowTop) page["flowTop"] = layout.flowTop;
    if (layout.flowBottom) page["flowBottom"] = layout.flowBottom;
    const QJsonObject root{{"format", kFormat}, {"version", kVersion}, {"page", page}, {"bands", bands}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented).toStdString();
}

void SaveTemplate(const Template& layout, const std::filesystem::path& file) {
    // A result that is set carries the reason for the failure. It goes to the log, and the user
    // gets a plainer message naming the file.
    if (const auto failure = qlk::os::ReplaceFileContents(file.string(), TemplateJson(layout))) {
        qlk::os::Log("template " + file.string() + " not saved: " + *failure);
        throw ETemplateError("模板文件" + file.filename().string() + "无法保存，请检查模板文件夹是否可以写入");
    }
}

}  // namespace qlk::print
