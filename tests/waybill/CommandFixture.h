#pragma once
// The order menus' waybill commands against the fake services: orders in the grid, a template
// on the selected tab, and the stored columns read back from the database.
#include <map>
#include <string>
#include <vector>

#include "gateways/Subscriptions.h"
#include "orders/domain/OrderTable.h"

namespace waybilltest {

using Columns = std::map<std::string, std::string>;

class CommandFixture : protected gatewaytest::SubscriptionFixture {
public:
    // One order line; `values` fill its columns, everything else stays empty.
    void AddOrder(const std::string& orderNo, Columns values = {}) {
        values.emplace("tid", orderNo);
        values["订单号"] = orderNo;
        values.emplace("gid", "0");
        Insert("shou", values);
    }
    // The orders in the grid in the order they were added; the grid stands on row `current`.
    void ShowOrders(int current = 1) {
        Form1->ADOQuery1->Close();
        Form1->ADOQuery1->SQL()->SetText("select * from shou order by id");
        qlk::orders::ReloadOrderList(Form1->RunSession());
        Form1->MemTableEh1->SetRecNo(current);
    }
    // The column of the order's first line.
    std::string Stored(const std::string& orderNo, const std::string& column) {
        const auto rows =
            qlktest::Query(Program().Folder().OrderDb(),
                           "select \"" + column + "\" from shou where 订单号=? order by id limit 1", {orderNo});
        return rows.empty() ? "<none>" : rows[0][0];
    }
    // A template of `group` on the selected tab.
    void UseTab(const std::string& name, const std::string& group, Columns values = {}) {
        values["name"] = name;
        values["group"] = group;
        values.emplace("visible", "1");
        values.emplace("sort", "50");
        Insert("report", values);
        Form2->MemTableEh1->Close();
        Form2->ADOQuery1->Close();
        Form2->MemTableEh1->Open();
        Form2->MemTableEh1->Locate("name", Variant(name));
        ShowTab(name);
    }
    // The template `name` on the selected tab of the main window, after another one.
    static void ShowTab(const std::string& name) {
        Form1->TabControl1->Tabs()->Assign(std::vector<std::string>{"别的模板", name});
        Form1->TabControl1->SetTabIndex(1);
    }
    std::string StoredTemplate(const std::string& name, const std::string& column) {
        const auto rows =
            qlktest::Query(Program().Folder().OrderDb(), "select \"" + column + "\" from report where name=?", {name});
        return rows.empty() ? "<none>" : rows[0][0];
    }
    static void Insert(const std::string& table, const Columns& values) {
        std::string names, marks;
        std::vector<Variant> params;
        for (const auto& [column, value] : values) {
            names += (names.empty() ? "\"" : ",\"") + column + "\"";
            marks += marks.empty() ? "?" : ",?";
            params.emplace_back(value);
        }
        Form1->ADOConnection2->Execute("insert into " + table + " (" + names + ") values (" + marks + ")", params);
    }
    qlktest::ScriptedDialogs& Dialogs() { return Program().Dialogs(); }
    qlktest::FakeHttpServer& Server() { return Program().Server(); }
};

}  // namespace waybilltest
