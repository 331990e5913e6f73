// The sandbox seed of a fresh program folder.
#include <gtest/gtest.h>

#include <fstream>

#include "Sandbox.h"
#include "SandboxOrders.h"
#include "platform/text/Gbk.h"
#include "support/ProgramFolder.h"
#include "support/SqliteProbe.h"

namespace {

using qlktest::ProgramFolder;
using qlktest::Query;
using qlktest::Rows;

int Count(const ProgramFolder& folder, const std::string& where) {
    return std::stoi(Query(folder.OrderDb(), "select count(*) from shou where " + where)[0][0]);
}

// The settings file the seed writes, in UTF-8.
std::string SettingsText(const ProgramFolder& folder) {
    std::ifstream in(folder.Path() / "daviz.dba", std::ios::binary);
    const std::string gbk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return qlk::gbk::ToUtf8(gbk);
}

TEST(Sandbox, AFreshFolderGetsTwoShopsAndOrdersOfEveryKindOnce) {
    ProgramFolder folder;
    {
        std::ofstream deploy(folder.File("deploy.ini"));
        deploy << "[service]\nwebsite=http://127.0.0.1:18012\n";
    }
    ASSERT_TRUE(qlkup::SeedSandbox(folder.Path(), qlktest::DataDir(), "2023-12-11 16:00:00"));
    // Waybill requests carry the account's numeric seller id; without one every order is refused.
    // Each is its own main account, as activation leaves it, so closing shop management keeps it.
    EXPECT_EQ(
        Query(folder.OrderDb(),
              "select 用户名, type, lb, sess, seller_id, 密码, cp, shopid from tuser order by sort, 用户名"),
        (Rows{{"admin", "OTHERS", "线下", "", "12", "1", "1", "admin"},
              {"淘系店铺", "TB", "全部", "", "", "1", "1", "淘系店铺"},
              {"沙箱淘宝店", "TB", "淘宝", "sandbox-taobao-session", "2200000001", "1", "1", "沙箱淘宝店"},
              {"沙箱拼多多店", "PIN_DUO_DUO", "拼多多", "sandbox-pdd-token", "100200300", "1", "1", "沙箱拼多多店"},
              {"沙箱淘宝二店", "TB", "淘宝", "sandbox-taobao2-session", "2200000002", "1", "1", "沙箱淘宝二店"}}));
    // The second Taobao shop's token is old enough for its first download to renew it.
    EXPECT_EQ(Query(folder.OrderDb(), "select resess, retime from tuser where 用户名='沙箱淘宝二店'"),
              (Rows{{"sandbox-taobao2-refresh", "2023-01-01 00:00:00"}}));
    // Each provider's tab reaches its own service; the express-data one carries its account.
    EXPECT_EQ(Query(folder.OrderDb(),
                    "select id, numbo, typtext1, typtext2 from report where id in "
                    "('yto0', 'ytocn-1', 'pddyto0', 'zto0', 'sf0') order by id"),
              (Rows{{"pddyto0", "PD", "", ""},
                    {"sf0", "", "", ""},
                    {"yto0", "", "", ""},
                    {"ytocn-1", "OT", "", ""},
                    {"zto0", "KT", "sandbox-zto", "sandbox-zto-pwd"}}));
    EXPECT_GE(Count(folder, "orderno=1"), 250);
    for (const char* status : {"等待发货", "已发货", "已成功", "待付款", "已关闭"})
        EXPECT_GT(Count(folder, std::string("statu='") + status + "'"), 0) << status;
    for (const char* kind : {"type='cod'", "快单打印=1", "已发货=1", "快递单号<>'' and 快单打印=0", "退款<>''",
                             "货单打印=1", "gid=3", "店铺 is null", "旗帜>0", "买家留言<>''"})
        EXPECT_GT(Count(folder, kind), 0) << kind;
    // A merged order's waybill number stands on its head row only, as the program writes it.
    EXPECT_EQ(Count(folder, "gid>=2 and (快递单号<>'' or 快递<>'')"), 0);
    // An order of several lines says whether it is in refund, or 未打印 and the other lists miss it.
    EXPECT_EQ(Count(folder, "ordercount>1 and refound is null"), 0);
    // Merged orders: one order number of the head and another of a second order, under one tid.
    EXPECT_GT(std::stoi(Query(folder.OrderDb(),
                              "select count(*) from (select tid from shou group by tid "
                              "having count(distinct 订单号)>1)")[0][0]),
              0);
    // Waiting orders lie in the days before the seed's time, inside the first list's range.
    EXPECT_EQ(Count(folder, "pay_time>'2023-12-11 16:00:00' or pay_time<'2023-12-06 00:00:00'"), 0);
    EXPECT_EQ(Count(folder, "pic not like 'http://127.0.0.1:18012/pic/goods-%.jpg'"), 0);
    // A Taobao shop's copy is masked; the seller's memo of some orders keeps what the buyer said.
    EXPECT_EQ(Count(folder, "店铺='沙箱淘宝店' and gid<2 and 姓名 not like '%**'"), 0);
    EXPECT_GT(Count(folder, "卖家备注 like '客户来电：%'"), 0);

    // The program starts on the Taobao shop, whose 下载 shows at once.
    EXPECT_NE(SettingsText(folder).find("[secna]\r\nlcomi=沙箱淘宝店\r\n"), std::string::npos);

    const int lines = Count(folder, "1=1");
    EXPECT_FALSE(qlkup::SeedSandbox(folder.Path(), qlktest::DataDir()));
    EXPECT_EQ(Count(folder, "1=1"), lines);
}

// Labels print the shop's sender: each shop holds what its authorisation writes (a Taobao shop its
// seller's address and contact, the Pinduoduo shop its default refund address), 淘系店铺 the first
// Taobao shop's, as the second shop's authorisation copies it; the local account the sender its
// panel saves, so that its first labels print one too.
TEST(Sandbox, EachShopHoldsTheSenderItsAuthorisationWrites) {
    ProgramFolder folder;
    ASSERT_TRUE(qlkup::SeedSandbox(folder.Path(), qlktest::DataDir(), "2023-12-11 16:00:00"));
    EXPECT_EQ(
        Query(folder.OrderDb(),
              "select 用户名, ifnull(姓名,''), ifnull(手机,''), ifnull(固话,''), ifnull(电话,''), "
              "ifnull(单位名称,''), ifnull(邮编,'') from tuser order by sort, 用户名"),
        (Rows{
            {"admin", "沙箱发货员", "13600000007", "0571-88880007", "0571-88880007 13600000007", "沙箱网店", "310052"},
            {"淘系店铺", "沙箱掌柜", "13800000001", "0571-88880001", "", "沙箱淘宝店", "311121"},
            {"沙箱淘宝店", "沙箱掌柜", "13800000001", "0571-88880001", "13800000001 0571-88880001", "沙箱淘宝店",
             "311121"},
            {"沙箱拼多多店", "沙箱拼多多店主", "13700000003", "020-88880003", "13700000003 020-88880003", "", ""},
            {"沙箱淘宝二店", "沙箱二店掌柜", "13800000005", "0571-88880005", "13800000005 0571-88880005",
             "沙箱淘宝二店", "310051"}}));
    EXPECT_EQ(Query(folder.OrderDb(),
                    "select 用户名, ifnull(省,''), ifnull(城市,''), ifnull(区县,''), ifnull(街道,''), "
                    "ifnull(详址,''), ifnull(地址,''), ifnull(prov,''), ifnull(city,''), ifnull(area,''), "
                    "ifnull(town,''), ifnull(address,'') from tuser order by sort, 用户名"),
              (Rows{{"admin", "", "", "", "", "", "浙江省杭州市滨江区长河街道滨盛路1000号", "浙江省", "杭州市",
                     "滨江区", "长河街道", "滨盛路1000号"},
                    {"淘系店铺", "", "", "", "", "", "", "浙江省", "杭州市", "余杭区", "五常街道", "文一西路100号"},
                    {"沙箱淘宝店", "浙江省", "杭州市", "余杭区", "五常街道", "文一西路100号",
                     "浙江省杭州市余杭区文一西路100号", "浙江省", "杭州市", "余杭区", "五常街道", "文一西路100号"},
                    {"沙箱拼多多店", "广东省", "广州市", "天河区", "", "体育西路100号",
                     "广东省广州市天河区体育西路100号", "广东省", "广州市", "天河区", "", "体育西路100号"},
                    {"沙箱淘宝二店", "浙江省", "杭州市", "滨江区", "西兴街道", "江陵路88号",
                     "浙江省杭州市滨江区江陵路88号", "浙江省", "杭州市", "滨江区", "西兴街道", "江陵路88号"}}));
}

TEST(Sandbox, WithoutTaobaoTheProgramStartsOnTheLocalShopWhereTheWebReaderServes) {
    ProgramFolder folder;
    ASSERT_TRUE(qlkup::SeedSandbox(folder.Path(), qlktest::DataDir(), "2023-12-11 16:00:00", true));
    // No Taobao shop and a local shop on no Taobao service: 普通抓取 stays open at start.
    EXPECT_EQ(Query(folder.OrderDb(), "select 用户名, type, ifnull(ver, 0) from tuser order by sort, 用户名"),
              (Rows{{"admin", "OTHERS", "0"}, {"沙箱拼多多店", "PIN_DUO_DUO", "2"}}));
    EXPECT_EQ(Count(folder, "channel='TB' or 店铺 like '沙箱淘宝%'"), 0);
    EXPECT_GT(Count(folder, "channel='PIN_DUO_DUO'"), 0);
    EXPECT_GT(Count(folder, "店铺 is null"), 0);
    EXPECT_NE(SettingsText(folder).find("[secna]\r\nlcomi=沙箱拼多多店\r\n"), std::string::npos);
}

TEST(Sandbox, TheSameNumbersGiveTheSameBuyers) {
    EXPECT_EQ(qlksandbox::TaobaoRecipient(7).name, qlksandbox::TaobaoRecipient(7).name);
    EXPECT_EQ(qlksandbox::TaobaoTid(3), qlksandbox::TaobaoTid(3));
    EXPECT_NE(qlksandbox::TaobaoTid(3), qlksandbox::TaobaoTid(4));
}

}  // namespace
