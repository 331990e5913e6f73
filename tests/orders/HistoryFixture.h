#pragma once
// The program started beside an archive of five orders (one merged, one printed before the history
// window, one shipped), for the history page and its pickers. The history window runs from
// 2023-12-05 17:00 to 2023-12-11 23:59.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "OrderFixture.h"
#include "core/Unit1.h"
#include "support/SqliteProbe.h"

namespace historytest {

using ordertest::Columns;
using ordertest::Names;

// An archived order line: printed and copied into the archive.
inline void AddArchived(const std::filesystem::path& file, const std::string& orderNo, Columns values) {
    Columns line = {{"outb", "2"}, {"快单打印", "1"}};
    for (auto& [column, value] : values) line[column] = value;
    ordertest::AddLine(file, orderNo, line);
}

class HistoryPage : public ::testing::Test {
protected:
    HistoryPage() {
        const auto backup = folder_.BackupDb();
        qlktest::Execute(folder_.OrderDb(),
                         "insert into tuser (用户名, 密码, type, lb, sort) values ('店''A', '0', 'TB', '淘宝', 1)");
        AddArchived(backup, "H1",
                    {{"昵称", "小明"},
                     {"buyer_nick", "xiaoming"},
                     {"姓名", "王小明"},
                     {"手机", "13800001111"},
                     {"电话", "13800001111"},
                     {"省", "北京"},
                     {"城市", "北京市"},
                     {"区", "朝阳区"},
                     {"快递", "中通电子面单"},
                     {"快递单号", "ZT1001"},
                     {"内件信息", "连衣裙*1"},
                     {"品名", "连衣裙"},
                     {"商家编码", "SKU-1"},
                     {"总数量", "1"},
                     {"付款总额", "100"},
                     {"运费", "10"},
                     {"其它", "0"},
                     {"总重", "1.5"},
                     {"旗帜", "1"},
                     {"卖家备注", "满100%减10"},
                     {"买家留言", "请发EMS"},
                     {"店铺", "店'A"},
                     {"printime", "2023-12-10 12:00:00"}});
        AddArchived(backup, "H2",
                    {{"昵称", "O'Neil"},
                     {"buyer_nick", "oneil"},
                     {"姓名", "欧尼尔"},
                     {"手机", "13900002222"},
                     {"电话", "13900002222 010-5555"},
                     {"省", "上海"},
                     {"城市", "上海市"},
                     {"区", "浦东新区"},
                     {"快递", "圆通"},
                     {"快递单号", "YT2002"},
                     {"内件信息", "T恤_大码*2"},
                     {"品名", "T恤"},
                     {"总数量", "2"},
                     {"付款总额", "60"},
                     {"运费", "0"},
                     {"其它", "null"},
                     {"总重", "0"},
                     {"卖家备注", "it's fine"},
                     {"printime", "2023-12-09 10:00:00"},
                     {"sendtime", "2023-12-09 18:00:00"},
                     {"已发货", "1"}});
        // A merged order: its sub-row is never listed on its own.
        AddArchived(backup, "H3a",
                    {{"tid", "M3"},
                     {"ordercount", "2"},
                     {"省", "浙江省"},
                     {"城市", "温州市"},
                     {"区", "鹿城区"},
                     {"town", "五马街道"},
                     {"内件信息", "鞋*1 袜*2"},
                     {"品名", "鞋"},
                     {"总数量", "3"},
                     {"快递单号", "YT3003"},
                     {"总重", "null"},
                     {"旗帜", "2"},
                     {"买家留言", "邮政寄送"},
                     {"付款总额", "50"},
                     {"运费", "0"},
                     {"其它", "0"},
                     {"printime", "2023-12-08 09:00:00"}});
        AddArchived(backup, "H3b",
                    {{"tid", "M3"},
                     {"orderno", "2"},
                     {"ordercount", "2"},
                     {"gid", "3"},
                     {"省", "浙江省"},
                     {"城市", "温州市"},
                     {"区", "鹿城区"},
                     {"品名", "袜"},
                     {"总重", "null"},
                     {"printime", "2023-12-08 09:00:00"}});
        AddArchived(backup, "H4", {{"昵称", "小明"}, {"printime", "2023-11-01 10:00:00"}});
        AddArchived(backup, "H5",
                    {{"省", "广东"},
                     {"城市", "深圳市"},
                     {"区", "南山区"},
                     {"快递", "中通快运"},
                     {"内件信息", "帽*5"},
                     {"品名", "帽"},
                     {"总数量", "5"},
                     {"付款总额", "30"},
                     {"运费", "5"},
                     {"其它", "5"},
                     {"运费险", "3"},
                     {"总重", "2"},
                     {"printime", "2023-12-11 20:00:00"}});
    }

    void Start() { program_.Start(); }

    // Chooses the criterion and presses 查询.
    void Query(const std::string& kind, const std::string& value, bool fuzzy = true) {
        Form1->ComboBox17->SetItemIndex(Form1->ComboBox17->Items()->IndexOf(kind));
        Form1->ComboBox18->OnDropDown(Form1->ComboBox18);  // a value of the list is picked from it
        Form1->ComboBox18->SetText(value);
        Form1->RadioGroup2->SetItemIndex(fuzzy ? 1 : 0);
        Form1->SpeedButton31->Click();
    }
    void ByShipTime(bool ship) { Form1->ComboBox19->SetItemIndex(ship ? 1 : 0); }

    // The order numbers of the history grid's rows, in their order.
    Names Listed() {
        Names rows;
        TMemTableEh& buffer = *Form1->MemTableEh3;
        if (!buffer.Active()) return rows;
        const int column = buffer.FieldByName("订单号")->Index();
        for (int row = 0; row < buffer.RecordCount(); ++row) rows.push_back(buffer.RowValue(row, column).ToString());
        return rows;
    }
    Names ListedSorted() {
        Names rows = Listed();
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    qlktest::ProgramFolder folder_;
    qlktest::StartedProgram program_{folder_};
};

}  // namespace historytest
