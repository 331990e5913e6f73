/*
 * Writes parsed exchange lines into the order list inside one transaction, with a savepoint around
 * each line. WriteLine finds or starts the order's row, fills it from the line, has it settled by
 * the contents code and posts it through the dataset. The first line that fails ends the loop, and
 * the outcome goes back as a text for the user, empty on success.
 */
#include "exchange/ExchangeImport.h"

#include "contents/domain/MergedOrder.h"
#include "exchange/ImportSteps.h"
#include "platform/data/ADO.h"
#include "platform/os/Log.h"
#include "platform/os/System.h"
#include "platform/text/SysUtils.h"

namespace qlk::exchange {

namespace {

// Columns of fields 2 to 15; the recipient's name goes into two.
const std::vector<std::vector<const char*>> kFieldColumns = {
    {"姓名", "name"}, {"电话"},   {"地址"},       {"内件信息"}, {"快递"},     {"快递单号"},  {"目的地"},
    {"目的地编码"},   {"集包地"}, {"集包地编码"}, {"收件网点"}, {"sendname"}, {"sendphone"}, {"saddr"},
};

// The line's order: a found one keeps its place in a merged order, its goods named by the
// file's contents text where it names none of its own, so a merge's text keeps them.
void WriteLine(TDataSet& orders, TADOConnection& connection, const ExchangeLine& line, const std::string& now) {
    using qlk::contents::OrderRow;
    const std::string& number = line.fields[0];
    // The cursor stays on the found row, and the reads of id and 品名 as well as the later Edit rely
    // on that position.
    const bool found = orders.Locate("订单号", Variant(number));
    OrderRow row;
    // A stored row that cannot be read back leaves the empty row to start from.
    if (found) row = qlk::contents::ReadStoredRow(connection, orders.FieldByName("id")->AsLargeInt()).value_or(row);
    const bool named = found && !Trim(orders.FieldByName("品名")->AsString()).empty();
    row.Set("订单号", number);
    row.Set("tid", number);
    row.Set("gid", 0);
    row.Set("orderno", 1);
    row.Set("ordercount", 1);
    row.Set("channel", "OTHERS");
    row.Set("statu", "等待发货");
    for (const char* column : {"creatime", "pay_time", "paytime"}) row.Set(column, now);
    // Field 0 is the order number, so entry i takes field i + 1: entry 0 puts fields[1] into 姓名
    // and name, entry 13 puts fields[14] into saddr. A line therefore needs at least 15 fields.
    for (std::size_t i = 0; i < kFieldColumns.size(); ++i)
        for (const char* column : kFieldColumns[i]) row.Set(column, line.fields[i + 1]);
    row.Set("收件网点编码", "1");
    if (!named) row.Set("品名", line.fields[4]);
    const std::vector<OrderRow> settled =
        qlk::contents::SettleOrder({row}, {qlk::contents::Road::Import, qlk::contents::LineForm::PerLine, number});
    if (found)
        orders.Edit();
    else
        orders.Append();
    // Settling got a single row, so the front one is this line's.
    for (const auto& [column, value] : settled.front().Written()) orders.FieldByName(column)->SetValue(value);
    orders.Post();
}

}  // namespace

std::string StoreExchangeLines(TDataSet& orders, TADOConnection& connection, std::int64_t serverClockBase,
                               const std::vector<ExchangeLine>& lines) {
    // Whole seconds since the system started plus the base: 90500 ms of uptime gives 90 +
    // serverClockBase. All lines of the run share this one stamp.
    const std::int64_t seconds = static_cast<std::int64_t>(GetTickCount64() / 1000) + serverClockBase;
    const std::string now = DateTimeToText(UnixToDateTime(seconds));
    try {
        if (!orders.Active()) orders.Open();
        connection.BeginTrans();
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed("exchange file import could not start", e);
        return ImportNotStartedText();
    }
    int stored = 0;
    for (const ExchangeLine& line : lines) {
        try {
            // Confines a failing line's changes to that line, so the lines stored before it can
            // still be committed.
            TADOSavepoint row(connection, "exchange_line");
            WriteLine(orders, connection, line, now);
            row.Release();
            ++stored;
        } catch (const std::exception& e) {
            // Leaves the half-filled edit or append, so that the dataset holds no pending row.
            if (orders.State() != dsBrowse) orders.Cancel();
            qlk::os::LogSwallowed("exchange file line " + std::to_string(line.number) + " not stored", e);
            if (connection.TransactionLost()) {
                connection.RollbackTrans();
                // With the transaction gone, the earlier lines are gone too, and the message must
                // not count them.
                stored = 0;
            } else {
                connection.CommitTrans();
            }
            return ImportStoppedText(line.number, stored);
        }
    }
    try {
        connection.CommitTrans();
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed("exchange file import not committed", e);
        if (connection.InTransaction()) connection.RollbackTrans();
        // Nothing was kept, so the message names the file's first line and a count of 0.
        return ImportStoppedText(lines.front().number, 0);
    }
    return {};
}

}  // namespace qlk::exchange
