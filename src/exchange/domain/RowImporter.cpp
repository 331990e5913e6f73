#include "exchange/domain/RowImporter.h"

#include <algorithm>
#include <string_view>

#include "exchange/domain/AddressPasses.h"
#include "exchange/domain/GbkText.h"
#include "exchange/domain/ImportKeys.h"
#include "exchange/domain/LineContent.h"
#include "exchange/domain/OrderRowWriter.h"
#include "exchange/domain/RegionTable.h"
#include "exchange/domain/SheetRowShapes.h"
#include "platform/os/System.h"
#include "platform/sheet/SheetReader.h"
#include "platform/text/SysUtils.h"

namespace qlk::exchange {

namespace {

double NumberOf(const ImportRow& row, const char* column) {
    const Variant* value = row.Find(column);
    return value && value->IsNumber() ? value->ToDouble() : 0.0;
}

std::string WithoutApostrophes(std::string text) {
    std::erase(text, '\'');
    return text;
}

// 电话 cut at its first blank, full-width comma or comma: each part goes to 手机 when it starts
// with 1, else to 固话; the part before the separator is written last.
void SplitTelephone(ImportRow& row) {
    std::string phone = row.Text("电话");
    if (phone.empty()) return;
    auto classify = [&](const std::string& number) {
        row.Set(!number.empty() && number[0] == '1' ? "手机" : "固话", number);
    };
    std::size_t separator = phone.find(' ');
    std::size_t length = 1;
    if (separator == std::string::npos) {
        separator = phone.find("，");
        length = 3;
    }
    if (separator == std::string::npos) {
        separator = phone.find(',');
        length = 1;
    }
    if (separator != std::string::npos) {
        classify(phone.substr(separator + length));
        phone.resize(separator);
    }
    classify(phone);
}

// Columns whose value is the whole order's: a merged cell of one stands for every line it covers.
bool MeansTheOrder(const std::string& column) {
    static const char* const kOrderColumns[] = {"订单号",   "姓名", "地址",     "省",   "城市",     "区",
                                                "详细地址", "电话", "手机",     "固话", "邮编",     "单位名称",
                                                "昵称",     "快递", "快递单号", "shop", "sendname", "sendphone"};
    return std::find(std::begin(kOrderColumns), std::end(kOrderColumns), column) != std::end(kOrderColumns);
}

const std::string* KeptKey(const RowImportSettings& settings, int sheetRow) {
    if (!settings.keptKeys) return nullptr;
    const auto kept = settings.keptKeys->find(sheetRow);
    return kept == settings.keptKeys->end() ? nullptr : &kept->second;
}

// The order number of a row as its cell gives it: without its first apostrophe, which keeps a
// long number text in a spreadsheet.
std::string OwnOrderNumber(const std::string& cell) { return StringReplace(cell, "'", "", ReplaceFlags::First); }

}  // namespace

bool BuildImportRow(const qlk::sheet::Sheet& source, int sheetRow, const RowImportSettings& settings, RowCarry& carry,
                    OrderRowWriter& writer, RegionTable& regions, ImportRow& row) {
    row.Clear();
    row.sourceLine = sheetRow;
    std::vector<std::string> cells;
    if (ImportCells(source, sheetRow, settings, cells) == 0) return false;
    for (int c = 0; c < settings.columnCount; ++c) {
        std::string& cell = cells[static_cast<std::size_t>(c)];
        if (cell.empty()) continue;
        const std::string& column = c < static_cast<int>(settings.mapping.size()) ? settings.mapping[c] : "";
        if (column.empty()) continue;
        writer.SetConverted(row, column, Variant(std::move(cell)));
    }
    if (settings.addContents) settings.addContents(row);
    row.Set("name", row.Text("姓名"));

    if (const double cod = NumberOf(row, "代收金额"); cod > 0) {
        if (NumberOf(row, "付款总额") == 0) row.Set("付款总额", cod);
        row.Set("type", "cod");
        row.Set("cod", true);
    }
    SplitTelephone(row);
    for (const char* column : {"固话", "手机"})
        if (row.Has(column)) row.Set(column, WithoutApostrophes(row.Text(column)));
    // Only a further line of the recipient above takes what it leaves out from the row above: a
    // row naming another recipient is another order.
    const bool furtherLine = row.Text("姓名").empty() || row.Text("姓名") == carry.prevRecipient;
    if (!furtherLine) {
        carry.prevMobile.clear();
        carry.prevLandline.clear();
        carry.prevAddress.clear();
    }
    if (row.Text("固话").empty() && row.Text("手机").empty()) {
        row.Set("手机", carry.prevMobile);
        row.Set("固话", carry.prevLandline);
    } else {
        carry.prevMobile = row.Text("手机");
        carry.prevLandline = row.Text("固话");
    }
    row.Set("电话", Trim(row.Text("手机") + " " + row.Text("固话")));
    if (row.Text("姓名").empty()) {
        row.Set("姓名", carry.prevRecipient);
        row.Set("name", carry.prevRecipient);
    } else {
        carry.prevRecipient = row.Text("姓名");
    }

    FirstAddressPass(row, carry.prevAddress, regions);
    if (row.Text("数量").empty()) row.Set("数量", 1);
    row.Set("总数量", *row.Find("数量"));
    if (const std::string spec = row.Text("规格"); !spec.empty()) row.Set("properties", spec);
    if (const std::string courier = row.Text("快递"); !courier.empty()) row.Set("快递", GbkPrefix(courier, 4));
    if (const std::string number = row.Text("快递单号"); !number.empty())
        row.Set("快递单号",
                StringReplace(StringReplace(number, "No:", "", ReplaceFlags::First), "'", "", ReplaceFlags::First));
    if (const std::string nick = row.Text("昵称"); !nick.empty()) row.Set("buyer_nick", nick);

    const std::uint64_t tick = GetTickCount64();
    const std::int64_t now = static_cast<std::int64_t>(tick / 1000) + settings.serverClockBase;
    if (now != carry.timeSeconds) {
        carry.timeSeconds = now;
        carry.timeText = DateTimeToText(UnixToDateTime(now));
    }
    for (const char* column : {"creatime", "pay_time", "paytime"}) row.Set(column, carry.timeText);
    row.Set("gid", 0);
    row.Set("orderno", 1);
    // The order table leaves ordercount empty, and the order list shows no row without one.
    row.Set("ordercount", 1);
    row.Set("channel", settings.platform);
    row.Set("statu", "等待发货");
    std::string orderNo = row.Text("订单号");
    carry.keyed = orderNo.empty();
    if (!carry.keyed)
        orderNo = OwnOrderNumber(orderNo);
    else if (const std::string* kept = KeptKey(settings, sheetRow))
        orderNo = *kept;
    else
        orderNo = SharedImportKeys().Next(carry.importedRows, now, tick);
    row.Set("订单号", orderNo);
    row.Set("tid", orderNo);

    SecondAddressPass(row, regions);
    return true;
}

int RowsToImport(const qlk::sheet::Sheet& source, int firstRow, int columnCount) {
    std::vector<std::string_view> cells;
    int row = firstRow;
    for (;; ++row) {
        source.RowCells(row, columnCount, cells);
        if (std::all_of(cells.begin(), cells.end(), [](std::string_view cell) { return Trim(cell).empty(); }))
            return row - firstRow;
    }
}

std::string FileLineDigest(const qlk::sheet::Sheet& source, int sheetRow, int columnCount) {
    std::vector<std::string_view> cells;
    source.RowCells(sheetRow, columnCount, cells);
    // FNV-1a over the cells, each after its size.
    std::uint64_t hash = 0xcbf29ce484222325ull;
    auto add = [&hash](unsigned char byte) { hash = (hash ^ byte) * 0x100000001b3ull; };
    for (const std::string_view cell : cells) {
        const std::string trimmed = Trim(cell);
        for (std::size_t size = trimmed.size(), i = 0; i < 8; ++i, size >>= 8) add(static_cast<unsigned char>(size));
        for (const char byte : trimmed) add(static_cast<unsigned char>(byte));
    }
    std::string text(16, '0');
    for (std::size_t i = text.size(); i-- > 0; hash >>= 4) text[i] = "0123456789ABCDEF"[hash & 0xF];
    return text;
}

namespace {

enum class ContentPart { None, Number, Name, Phone, Address, Goods, Quantity };

// What each source column gives a line's content, by the mapping.
std::vector<ContentPart> ContentParts(const RowImportSettings& settings) {
    static const std::pair<const char*, ContentPart> kParts[] = {
        {"订单号", ContentPart::Number},    {"姓名", ContentPart::Name},     {"电话", ContentPart::Phone},
        {"手机", ContentPart::Phone},       {"固话", ContentPart::Phone},    {"地址", ContentPart::Address},
        {"省", ContentPart::Address},       {"城市", ContentPart::Address},  {"区", ContentPart::Address},
        {"详细地址", ContentPart::Address}, {"品名", ContentPart::Goods},    {"规格", ContentPart::Goods},
        {"商家编码", ContentPart::Goods},   {"数量", ContentPart::Quantity},
    };
    std::vector<ContentPart> parts;
    for (int c = 0; c < settings.columnCount && c < static_cast<int>(settings.mapping.size()); ++c) {
        const auto found = std::find_if(std::begin(kParts), std::end(kParts), [&](const auto& part) {
            return settings.mapping[static_cast<std::size_t>(c)] == part.first;
        });
        parts.push_back(found == std::end(kParts) ? ContentPart::None : found->second);
    }
    return parts;
}

// The cells of sheet row `sheetRow` as ImportCells gives them, in place where no merge can read
// a cell of another row into it; false where every cell is empty.
bool ImportCellViews(const qlk::sheet::Sheet& source, int sheetRow, const RowImportSettings& settings,
                     std::vector<std::string>& room, std::vector<std::string_view>& own,
                     std::vector<std::string_view>& cells) {
    cells.clear();
    if (!source.MergedRanges().empty()) {
        const bool filled = ImportCells(source, sheetRow, settings, room) > 0;
        cells.assign(room.begin(), room.end());
        return filled;
    }
    source.RowCells(sheetRow, settings.columnCount, own);
    bool filled = false;
    for (std::string_view text : own) {
        while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
        while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
        filled = filled || !text.empty();
        cells.push_back(text);
    }
    return filled;
}

// The line's content and own order number as its cells give them, without the carry-over.
void ContentOfCells(const std::vector<std::string_view>& cells, const std::vector<ContentPart>& parts,
                    LineContent& line, std::string& number) {
    for (std::string* field : {&line.order, &line.name, &line.phones, &line.address, &line.goods, &line.quantity})
        field->clear();
    number.clear();
    for (std::size_t c = 0; c < parts.size() && c < cells.size(); ++c) {
        const std::string_view cell = cells[c];
        if (cell.empty()) continue;
        // As BuildImportRow reads the row: the last mapped cell that holds a value wins.
        switch (parts[c]) {
        case ContentPart::Number: number.assign(cell); break;
        case ContentPart::Name:
            line.name.clear();
            AddContentCell(line.name, cell);
            break;
        case ContentPart::Phone: AddContentCell(line.phones, cell, true); break;
        case ContentPart::Address: AddContentCell(line.address, cell); break;
        case ContentPart::Goods: AddContentCell(line.goods, cell); break;
        case ContentPart::Quantity: line.quantity.assign(cell); break;
        case ContentPart::None: break;
        }
    }
    if (!number.empty()) number = OwnOrderNumber(number);
}

}  // namespace

namespace {

// Each line of the file from `firstRow` on, up to the row that ends it, as the import takes it:
// `take(sheetRow, own, line, number)` with the content its cells give (`own`), the same with the
// recipient carried down as BuildImportRow does and its numbered order (`line`), and its own
// number.
template <class Take>
void EachFileLine(const qlk::sheet::Sheet& source, int firstRow, const RowImportSettings& settings, Take take) {
    std::vector<std::string> room;
    std::vector<std::string_view> own;
    std::vector<std::string_view> cells;
    std::string number;
    // The line above, its recipient carried down to a line that leaves its own empty, and the
    // numbered order a line of the same recipient goes on.
    LineContent line, above;
    std::string order;
    std::uint64_t orderRecipient = 0;
    const std::vector<ContentPart> parts = ContentParts(settings);
    for (int sheetRow = firstRow; ImportCellViews(source, sheetRow, settings, room, own, cells); ++sheetRow) {
        ContentOfCells(cells, parts, line, number);
        const std::uint64_t version = LineVersion(line);
        // As BuildImportRow carries them: only to a further line of the recipient above.
        if (line.name.empty() || line.name == above.name) {
            if (line.name.empty()) line.name = above.name;
            if (line.phones.empty()) line.phones = above.phones;
            if (line.address.empty()) line.address = above.address;
        }
        const std::uint64_t recipient = RecipientOf(line);
        if (!number.empty()) {
            order = number;
            orderRecipient = recipient;
        } else if (recipient != orderRecipient) {
            order.clear();
            orderRecipient = recipient;
        }
        line.order = order;
        take(sheetRow, version, line, number);
        std::swap(line, above);
    }
}

}  // namespace

FileLines ReadFileLines(const qlk::sheet::Sheet& source, int firstRow, const RowImportSettings& settings) {
    FileLines lines;
    ContentKeys keys;
    EachFileLine(source, firstRow, settings,
                 [&](int, std::uint64_t, const LineContent& line, const std::string& number) {
                     lines.contents.push_back(number.empty() ? keys.Next(line) : 0);
                     lines.onNumbered.push_back(number.empty() && !line.order.empty());
                     lines.numbers.push_back(number);
                 });
    return lines;
}

std::unordered_map<std::string, NumberedOrder> NumberedOrders(const qlk::sheet::Sheet& source, int firstRow,
                                                              const RowImportSettings& settings,
                                                              const std::unordered_set<std::string>& wanted) {
    std::unordered_map<std::string, NumberedOrder> orders;
    if (wanted.empty()) return orders;
    EachFileLine(source, firstRow, settings,
                 [&](int, std::uint64_t version, const LineContent& line, const std::string& number) {
                     if (number.empty() || !wanted.contains(number)) return;
                     NumberedOrder& order = orders[number];
                     order.lines.push_back(line);
                     order.version += version;
                 });
    return orders;
}

namespace {

// The content of sheet row `sheetRow` as its cells give it, without the carry-over; `number` its
// own order number.
LineContent ContentOfRow(const qlk::sheet::Sheet& source, int sheetRow, const RowImportSettings& settings,
                         std::string& number) {
    std::vector<std::string> room;
    std::vector<std::string_view> own;
    std::vector<std::string_view> cells;
    LineContent line;
    ImportCellViews(source, sheetRow, settings, room, own, cells);
    ContentOfCells(cells, ContentParts(settings), line, number);
    return line;
}

}  // namespace

std::uint64_t LineVersionAt(const qlk::sheet::Sheet& source, int sheetRow, const RowImportSettings& settings,
                            bool& numbered) {
    std::string number;
    const LineContent line = ContentOfRow(source, sheetRow, settings, number);
    numbered = !number.empty();
    return LineVersion(line);
}

std::string LineGoodsDigest(const qlk::sheet::Sheet& source, int sheetRow, const RowImportSettings& settings) {
    std::string number;
    return GoodsDigest(ContentOfRow(source, sheetRow, settings, number));
}

int ImportCells(const qlk::sheet::Sheet& source, int sheetRow, const RowImportSettings& settings,
                std::vector<std::string>& cells) {
    std::vector<std::string_view> own;
    source.RowCells(sheetRow, settings.columnCount, own);
    cells.assign(own.size(), std::string());
    int filled = 0;
    for (std::size_t c = 0; c < own.size(); ++c)
        if (!(cells[c] = Trim(own[c])).empty()) ++filled;
    if (filled == 0 || EndsTheOrders(source, sheetRow, cells, settings)) return 0;
    if (source.MergedRanges().empty()) return filled;
    for (int c = 0; c < settings.columnCount; ++c) {
        std::string& cell = cells[static_cast<std::size_t>(c)];
        if (!cell.empty() || c >= static_cast<int>(settings.mapping.size()) || !MeansTheOrder(settings.mapping[c]))
            continue;
        const qlk::sheet::Sheet::MergedRange* range = source.MergeOf(sheetRow, c + 1);
        if (!range || range->first.row >= sheetRow || range->first.column != c + 1) continue;
        // A line of another recipient is another order, whatever number a merge shows it under.
        if (settings.mapping[c] == "订单号" && OtherRecipient(source, range->first.row, own, settings)) continue;
        cell = Trim(source.Cell(range->first.row, range->first.column));
    }
    SplitQuantityFromMergedGoods(source, sheetRow, cells, settings);
    return filled;
}

}  // namespace qlk::exchange
