#pragma once
// The program started with a fixture of shops (Taobao, Pinduoduo, offline, the local shop and the
// row of all Taobao shops), their goods and common template tabs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/LookupChoice.h"
#include "support/SqliteProbe.h"
#include "support/StartedProgram.h"
#include "core/Unit1.h"
#include "platform/os/IniFiles.h"
#include "shops/Unit2.h"

namespace shopstest {

using qlktest::ProgramFolder;
using qlktest::StartedProgram;

inline const std::string kPairA = "a1b2c3d4e5f6a7b8c9d0e1f2a3b4c5d6";

inline const char* const kTemplates =
    "insert into report (name,\"group\",id,\"index\",code,sort,numbo,visible) values "
    "('T淘宝','热敏','t1',0,'YTO',901,'',0),('T拼多多中通','热敏','pdd1',1,'ZTO',902,'PD',0),"
    "('T菜鸟','热敏','c1',3,'STO',904,'OT',0),('T快递','热敏','k1',4,'SF',905,'KT',0),"
    "('T普通','多打','p1',5,'EMS',906,'X',0)";

// Beside the installed admin row: the row of all Taobao shops, a Taobao main account, a shop
// using it by shopid, one without shopid, a Pinduoduo shop and an offline Cainiao account.
inline const char* const kShops =
    "insert into tuser (用户名,密码,type,lb,sort,shopid,cp,ver,sess,sesst,快递,姓名,手机,固话,prov,city,area,town,address,"
    "地址,邮编,网址,备注) values "
    "('淘系店铺','0','TB','全部',-1,null,0,1,null,null,null,'全店','13900000000',null,'浙江省','杭州市','西湖区',null,"
    "'总仓','浙江省杭州市西湖区总仓',null,null,null),"
    "('淘宝店','1','TB','淘宝',1,'淘宝店',1,1,'tb-token',null,'YTO','张三','13800000000','0571-1234','浙江省','杭州市',"
    "'西湖区','文新街道','文三路1号','浙江省杭州市西湖区文新街道文三路1号','310000','http://shop.example/a','备注一'),"
    "('子店','0','TB','淘宝',2,'淘宝店',0,1,'sub-token',null,null,'李四','13700000000',null,'江苏省','南京市','玄武区',"
    "null,'中山路2号','江苏省南京市玄武区中山路2号',null,null,null),"
    "('散店','0','TB','天猫',3,null,0,1,'loose-token',null,null,'王五','13600000000',null,'上海市','上海市','黄浦区',"
    "null,'南京路3号','上海市上海市黄浦区南京路3号',null,null,null),"
    "('拼店','1','PIN_DUO_DUO','拼多多',1,'拼店',1,2,'pdd-token',null,'ZTO','赵六','13500000000',null,'广东省','广州市',"
    "'天河区',null,'体育西路4号','广东省广州市天河区体育西路4号',null,null,null),"
    "('线下号','1','OTHERS','线下',1,'线下号',1,0,null,'cn-code',null,'钱七','13400000000',null,'福建省','厦门市',"
    "'思明区',null,'环岛路5号','福建省厦门市思明区环岛路5号',null,null,null)";

inline const char* const kGoods =
    "insert into jxc_citem (zid,品名,简称,modi,type,shop,lb) values "
    "('1','淘宝货一','一',1,0,'淘宝店','TB'),('2','淘宝货二','二',1,0,'淘宝店','TB'),"
    "('3','子店货','子',1,0,'子店','TB'),('4','拼多多货','拼',1,0,'拼店','PIN_DUO_DUO'),"
    "('5','下架货','下',1,1,'淘宝店','TB')";

class ShopFixture : public ::testing::Test {
protected:
    // Starts the program with the shops, goods and common template tabs `tabs`, main window shown.
    void Start(const std::vector<std::string>& tabs, bool shown = true) {
        qlktest::Execute(folder_.OrderDb(), kTemplates);
        qlktest::Execute(folder_.OrderDb(), kShops);
        qlktest::Execute(folder_.BackupDb(), kGoods);
        TIniFile settings(folder_.File("daviz.dba").string());
        for (size_t i = 0; i < tabs.size(); ++i) settings.WriteString("sec", "item" + std::to_string(i), tabs[i]);
        settings.WriteInteger("sec", "count", static_cast<int>(tabs.size()));
        program_.Start();
        if (shown) Form1->Show();
    }
    static std::string Account() { return Form1->ADOTable1->FieldByName("用户名")->AsString(); }
    static std::string Template() { return Form2->MemTableEh1->FieldByName("name")->AsString(); }
    std::string Stored(const std::string& shop, const std::string& column) const {
        qlktest::Rows rows = qlktest::Query(
            folder_.OrderDb(), "select ifnull(\"" + column + "\",'<null>') from tuser where 用户名=?1", {shop});
        return rows.empty() ? "<none>" : rows[0][0];
    }

    // Runs `sql` on order.dba and lets the shop list and the account table read it.
    void Change(const std::string& sql) {
        qlktest::Execute(folder_.OrderDb(), sql);
        for (TDataSet* rows : std::initializer_list<TDataSet*>{Form1->ADOQuerya, Form1->ADOTable1}) {
            const int recNo = rows->RecNo();
            rows->Close();
            rows->Open();
            if (recNo > 0 && recNo <= rows->RecordCount()) rows->SetRecNo(recNo);
        }
    }

    ProgramFolder folder_;
    StartedProgram program_{folder_};
};

}  // namespace shopstest
