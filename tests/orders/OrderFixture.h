/*
 * Fills a program folder's order file with known lines, starts the program on it and gives tests
 * short ways to work the order page. AddLine completes a sparse set of columns and inserts it; the
 * OrderPage constructor calls it for every order and starts the program last. Its helpers then
 * drive Form1's controls and read back from two places: Listed from the grid's buffer, Ticked from
 * the file itself, so a test can tell what is shown from what is stored. RunWhileFileHeld locks a
 * file from a second connection to see how the window behaves while it waits.
 */
#pragma once
// The program started on a small order table: local orders of every state inside the first
// list's time range (2023-12-05 17:00 to 2023-12-11 23:59), one outside it, one of another status
// and one of a named shop, with a Taobao shop whose recipient data are masked.
#include <QObject>
#include <QTimer>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/Unit1.h"
#include "support/SqliteProbe.h"
#include "support/StartedProgram.h"

namespace ordertest {

using Columns = std::map<std::string, std::string>;

// One order line; unnamed columns take the values of a plain waiting local order.
inline void AddLine(const std::filesystem::path& file, const std::string& orderNo, Columns values) {
    // Defaults go in first so that given values can replace them: A3a and A3b both pass tid "M3",
    // which overrides their own numbers and joins them into one order.
    Columns line = {{"tid", orderNo},  {"订单号", orderNo},   {"orderno", "1"}, {"ordercount", "1"},
                    {"gid", "0"},      {"statu", "等待发货"}, {"总重", "1"},    {"快单打印", "0"},
                    {"货单打印", "0"}, {"已发货", "0"},       {"refound", "0"}, {"pay_time", "2023-12-10 10:00:00"}};
    for (auto& [column, value] : values) line[column] = value;
    // Both times follow pay_time unless given. This must come after the merge above: A1 then gets
    // 12:00 in all three columns, not the default 10:00.
    if (!values.count("paytime")) line["paytime"] = line["pay_time"];
    if (!values.count("creatime")) line["creatime"] = line["pay_time"];
    std::string names, marks;
    std::vector<std::string> params;
    // One pass builds names, marks and params together, so the nth mark always belongs to the nth
    // column.
    for (auto& [column, value] : line) {
        names += (names.empty() ? "\"" : ",\"") + column + "\"";
        marks += marks.empty() ? "?" : ",?";
        params.push_back(value);
    }
    // "null" stands for no value.
    std::string sql = "insert into shou (" + names + ") values (" + marks + ")";
    // Values are bound, not written into the text, so O'Neil or 店'A need no escaping.
    qlktest::Query(file, sql, params);
    // The insert stored the word "null" as text; this replaces it with a real null. Lines are
    // found by 订单号, so each order number must be used once.
    for (auto& [column, value] : line)
        if (value == "null") qlktest::Query(file, "update shou set \"" + column + "\"=null where 订单号=?", {orderNo});
}

// What the window showed while another program held `file` through the first 600 ms of `action`.
struct SeenWhileHeld {
    bool answered = false;     // the window answered meanwhile
    bool noticeShown = false;  // the list's notice said what it waits for
    // Starts as true and is only read by the timer, so it says something only when answered is
    // true.
    bool oldRowsHeld = true;   // the list still held its old rows
};

// The timer fires only if the action lets events run. An action that blocks the thread leaves
// answered false, and the lock is then released after it returns.
inline SeenWhileHeld RunWhileFileHeld(const std::filesystem::path& file, const std::function<void()>& action,
                                      const TControl& notice, const TDataSet& rows) {
    SeenWhileHeld seen;
    sqlite3* other = nullptr;
    EXPECT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(other, "begin exclusive", nullptr, nullptr, nullptr), SQLITE_OK);
    {
        // Gone with the run, so a tick can never come after it.
        QObject during;
        QTimer::singleShot(600, &during, [&] {
            seen.answered = true;
            // The window's state is read before the commit lets the waiting work go on.
            seen.noticeShown = notice.Visible();
            seen.oldRowsHeld = rows.Active();
            sqlite3_exec(other, "commit", nullptr, nullptr, nullptr);
        });
        action();
    }
    // Needed only when the timer never ran; otherwise it has committed already and no transaction
    // is open.
    if (!seen.answered) sqlite3_exec(other, "commit", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    return seen;
}

class OrderPage : public ::testing::Test {
protected:
    OrderPage() {
        const auto db = folder_.OrderDb();
        // The shop's name is 店'A, its quote doubled for SQL; A9 below belongs to it.
        qlktest::Execute(db,
                         "insert into tuser (用户名, 密码, type, lb, sort, sess) values "
                         "('店''A', '0', 'TB', '淘宝', 1, 'token-A')");
        // The remark contains %, and A2's goods contain _, both wildcards of LIKE, so a search
        // that takes them literally can be told from one that doesn't.
        AddLine(db, "A1",
                {{"昵称", "小明"},
                 {"name", "王小明"},
                 {"姓名", "王小明"},
                 {"手机", "13800001111"},
                 {"电话", "13800001111"},
                 {"省", "北京"},
                 {"城市", "北京市"},
                 {"区", "朝阳区"},
                 {"快递", "中通电子面单"},
                 {"快递单号", "ZT1001"},
                 {"内件信息", "连衣裙*1"},
                 {"商家编码", "SKU-1"},
                 {"总数量", "1"},
                 {"付款总额", "100"},
                 {"运费", "10"},
                 {"其它", "0"},
                 {"总重", "1.5"},
                 {"旗帜", "1"},
                 {"卖家备注", "满100%减10"},
                 {"买家留言", "请发EMS"},
                 {"pay_time", "2023-12-10 12:00:00"}});
        // Blank values come in two kinds across the lines: here an empty 快递单号 and a 总重 of 0, in
        // A10 a null number and in A3a and A3b a null weight. The apostrophes in nickname and
        // remark test quoting.
        AddLine(db, "A2", {{"昵称", "O'Neil"},   {"name", "欧尼尔"},
                           {"姓名", "欧尼尔"},   {"手机", "13900002222"},
                           {"固话", "010-5555"}, {"电话", "13900002222 010-5555"},
                           {"省", "上海"},       {"城市", "上海市"},
                           {"区", "浦东新区"},   {"快递", "圆通"},
                           {"快递单号", ""},     {"内件信息", "T恤_大码*2"},
                           {"总数量", "2"},      {"付款总额", "60"},
                           {"运费", "0"},        {"其它", "null"},
                           {"总重", "0"},        {"卖家备注", "it's fine"},
                           {"买家留言", ""},     {"pay_time", "2023-12-09 10:00:00"}});
        // A merged order: the message of its second line finds the whole order.
        AddLine(db, "A3a",
                {{"tid", "M3"},
                 {"ordercount", "2"},
                 {"省", "浙江省"},
                 {"城市", "温州市"},
                 {"区", "鹿城区"},
                 {"town", "五马街道"},
                 {"内件信息", "鞋*1 袜*2"},
                 {"总数量", "3"},
                 {"快递单号", "YT2002"},
                 {"总重", "null"},
                 {"旗帜", "2"},
                 {"pay_time", "2023-12-08 09:00:00"}});
        // A gid of 3 marks a line joined to another order; it shares tid and pay_time with A3a,
        // and a tick must leave that mark alone.
        AddLine(db, "A3b",
                {{"tid", "M3"},
                 {"orderno", "2"},
                 {"ordercount", "2"},
                 {"gid", "3"},
                 {"省", "浙江省"},
                 {"城市", "温州市"},
                 {"区", "鹿城区"},
                 {"town", "五马街道"},
                 {"总数量", "3"},
                 {"快递单号", "YT2002"},
                 {"买家留言", "邮政寄送"},
                 {"总重", "null"},
                 {"pay_time", "2023-12-08 09:00:00"}});
        AddLine(db, "A4",
                {{"快单打印", "1"},
                 {"快递单号", "ZT1004"},
                 {"省", "广东"},
                 {"城市", "深圳市"},
                 {"区", "南山区"},
                 {"pay_time", "2023-12-07 09:00:00"}});
        // Already sent by its 已发货 mark, yet its statu keeps the default 等待发货, so the two columns
        // disagree on purpose for the tabs.
        AddLine(db, "A5",
                {{"快单打印", "1"},
                 {"已发货", "1"},
                 {"快递单号", "ZT1005"},
                 {"省", "江苏"},
                 {"pay_time", "2023-12-06 09:00:00"}});
        AddLine(db, "A6", {{"退款", "已申请"}, {"省", "四川"}, {"pay_time", "2023-12-11 09:00:00"}});
        AddLine(db, "A7", {{"statu", "已发货"}, {"pay_time", "2023-12-10 08:00:00"}});
        AddLine(db, "A8", {{"pay_time", "2023-11-01 09:00:00"}});
        // Shares recipient and province with A1, so a search by either can find an order of the
        // shop and a local one.
        AddLine(db, "A9", {{"店铺", "店'A"}, {"channel", "TB"}, {"省", "北京"}, {"name", "王小明"}});
        AddLine(db, "A10",
                {{"快单打印", "1"}, {"货单打印", "1"}, {"快递单号", "null"}, {"pay_time", "2023-12-10 11:00:00"}});
        AddLine(db, "A11", {{"type", "cod"}, {"内件信息", "cap*1"}, {"pay_time", "2023-12-10 09:30:00"}});
        AddLine(db, "A12",
                {{"内件信息", "bag*1"}, {"省", ""}, {"城市", ""}, {"区", ""}, {"pay_time", "2023-12-10 09:00:00"}});
        // Started last, so all lines are in the file before the program first reads it.
        program_.Start();
    }

    // The order numbers of the grid's rows, in their order.
    std::vector<std::string> Listed() {
        std::vector<std::string> rows;
        TMemTableEh& buffer = *Form1->MemTableEh1;
        // A closed buffer gives an empty result, the same as a list without rows.
        if (!buffer.Active()) return rows;
        const int column = buffer.FieldByName("订单号")->Index();
        for (int row = 0; row < buffer.RecordCount(); ++row) rows.push_back(buffer.RowValue(row, column).ToString());
        return rows;
    }
    // Sorted as text, so "A10" comes before "A2"; expected names must be written in that order.
    std::vector<std::string> ListedSorted() {
        std::vector<std::string> rows = Listed();
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    // The change handler is called by hand after the index is set, with the tab control as its
    // sender.
    void ChooseTab(int index) {
        Form1->TabControl2->SetTabIndex(index);
        Form1->TabControl2Change(Form1->TabControl2);
    }
    // The field is set before the value list drops down, because the values on offer belong to the
    // field.
    void Search(const std::string& field, const std::string& value) {
        Form1->ComboBox6->SetText(field);
        Form1->ComboBox7->OnDropDown(Form1->ComboBox7);  // a value of the list is picked from it
        Form1->ComboBox7->SetText(value);
        Form1->SpeedButton22->Click();
    }
    // Reads the file, not the grid, so it also returns ticked orders outside the current list;
    // merged lines with gid 3 don't count.
    std::vector<std::string> Ticked() {
        std::vector<std::string> rows;
        for (auto& row : qlktest::Query(folder_.OrderDb(), "select 订单号 from shou where gid=1 order by 订单号"))
            rows.push_back(row[0]);
        return rows;
    }

    // Must stay declared before program_, which is built from it; destruction runs the other way,
    // so the program ends while its folder still exists.
    qlktest::ProgramFolder folder_;
    qlktest::StartedProgram program_{folder_};
};

using Names = std::vector<std::string>;

}  // namespace ordertest
