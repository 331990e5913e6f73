#include "exchange/ExchangeImport.h"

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

void WriteLine(TDataSet& orders, const ExchangeLine& line, const std::string& now) {
    const std::string& number = line.fields[0];
    if (orders.Locate("订单号", Variant(number)))
        orders.Edit();
    else
        orders.Append();
    orders.FieldByName("订单号")->SetAsString(number);
    orders.FieldByName("tid")->SetAsString(number);
    orders.FieldByName("gid")->SetAsInteger(0);
    orders.FieldByName("orderno")->SetAsInteger(1);
    orders.FieldByName("ordercount")->SetAsInteger(1);
    orders.FieldByName("channel")->SetAsString("OTHERS");
    orders.FieldByName("statu")->SetAsString("等待发货");
    for (const char* column : {"creatime", "pay_time", "paytime"}) orders.FieldByName(column)->SetAsString(now);
    for (std::size_t i = 0; i < kFieldColumns.size(); ++i)
        for (const char* column : kFieldColumns[i]) orders.FieldByName(column)->SetAsString(line.fields[i + 1]);
    orders.FieldByName("收件网点编码")->SetAsString("1");
    orders.Post();
}

}  // namespace

std::string StoreExchangeLines(TDataSet& orders, TADOConnection& connection, std::int64_t serverClockBase,
                               const std::vector<ExchangeLine>& lines) {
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
            TADOSavepoint row(connection, "exchange_line");
            WriteLine(orders, line, now);
            row.Release();
            ++stored;
        } catch (const std::exception& e) {
            if (orders.State() != dsBrowse) orders.Cancel();
            qlk::os::LogSwallowed("exchange file line " + std::to_string(line.number) + " not stored", e);
            if (connection.TransactionLost()) {
                connection.RollbackTrans();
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
        return ImportStoppedText(lines.front().number, 0);
    }
    return {};
}

}  // namespace qlk::exchange
