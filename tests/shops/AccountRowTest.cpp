// The finishers' writes into the account table without a window: which account becomes the
// main one, the row of all Taobao shops, the defaults of a Cainiao account and the ids a
// Pinduoduo code carries, on an installed order file.
#include <gtest/gtest.h>

#include "platform/data/ADO.h"
#include "shops/domain/AccountRow.h"
#include "support/ProgramFolder.h"
#include "support/SqliteProbe.h"

namespace {

using qlktest::Query;
using qlktest::Rows;

// The tests check what the account writers leave in table tuser. Each seeds the rows through a
// separate SQLite helper, lets the functions under test work on the open dataset, and reads the
// outcome back from the database file, so a value still waiting in the edit buffer fails the
// check. The shop and waybill writers only fill the row being edited: EditOrAppend or Edit has to
// come first and Post after. The sender, old address and all-shops functions are read back with no
// Post by the test, so they have to store their own changes.
const char* const kNow = "2026-03-01 10:00:00";

class AccountRowTest : public ::testing::Test {
protected:
    // The table is only bound to its connection here. Seed opens it, so a test has to call Seed
    // before it touches accounts_.
    AccountRowTest() {
        orders_.SetConnectionString(folder_.OrderDb().string());
        orders_.Open();
        accounts_.SetConnection(&orders_);
        accounts_.SetTableName("tuser");
    }
    // Replaces the whole table, the installed admin row included. `values` holds one or more
    // tuples in the column order of the insert below, and an empty string leaves the table empty.
    void Seed(const std::string& values) {
        qlktest::Execute(folder_.OrderDb(), "delete from tuser");
        if (!values.empty())
            qlktest::Execute(
                folder_.OrderDb(),
                "insert into tuser (用户名, type, cp, 密码, shopid, sort, 姓名, 手机, prov) values " + values);
        // The rows were written past the dataset's own connection, so it is reopened to see them.
        // Tests with a single row rely on that row being current afterwards.
        accounts_.Close();
        accounts_.Open();
    }
    // The columns `select` names of the row of `name`.
    qlktest::Rows Stored(const std::string& select, const std::string& name) {
        // The name is bound as a parameter, while `select` is pasted into the statement and may
        // therefore hold expressions such as ifnull. An unknown name gives an empty result.
        return Query(folder_.OrderDb(), "select " + select + " from tuser where 用户名=?1", {name});
    }

    // The order of these members matters: the folder is built before the connection that opens its
    // file, and the table goes before the connection it points to when the fixture is destroyed.
    qlktest::ProgramFolder folder_;
    TADOConnection orders_;
    TADOTable accounts_;
};

// A seller reply for `nick`. The nick is pasted in unescaped, so it must hold no quote or
// backslash.
std::string TaobaoSeller(const std::string& nick) {
    return R"({"user":{"nick":")" + nick +
           R"(","type":"C","user_id":22},"addr":"文一路1号","city":"杭州市","contact_name":"掌柜",)"
           R"("mobile_phone":"13800000001","province":"浙江省"})";
}

// The reply names no mall id and no district, so the id has to come from the owner and the joined
// address has only province, city and street.
const std::string kPddRefund =
    R"({"refund_address_list":[{"city_name":"广州市","province_name":"广东省","refund_address":"体育西路1号",)"
    R"("refund_name":"店主","refund_phone":"13700000000"}]})";

// The rows counted are those of the table before a new row is appended.
TEST_F(AccountRowTest, AnAccountBecomesTheMainOneWhenTheCourierIsChosenOrTheTableHoldsFewRows) {
    enum class Kind { Taobao, Pinduoduo, PddWaybill };
    struct Case {
        const char* name;
        Kind kind;
        const char* rowsBefore;
        bool courierChoiceShown;
        // Whether the account must end with cp and 密码 at 1 and its own name in shopid.
        bool marked;
    };
    // The seeded rows all start with cp and 密码 at 0 and no shopid, so a mark found later was set
    // by the writer.
    const char* const kAdmin = "('admin', 'OTHERS', 0, '0', '', 0, '', '', '')";
    const char* const kOne = "('other', 'TB', 0, '0', '', 1, '', '', '')";
    const char* const kAdminAndOne =
        "('admin', 'OTHERS', 0, '0', '', 0, '', '', ''), ('other', 'TB', 0, '0', '', 1, '', '', '')";
    const char* const kTwo =
        "('other', 'TB', 0, '0', '', 1, '', '', ''), ('more', 'OTHERS', 0, '0', '', 2, '', '', '')";
    const char* const kThree =
        "('other', 'TB', 0, '0', '', 1, '', '', ''), ('more', 'OTHERS', 0, '0', '', 2, '', '', ''), "
        "('most', 'OTHERS', 0, '0', '', 3, '', '', '')";
    // The limits differ by kind. A Taobao shop is marked after one row but not after two, a
    // Pinduoduo shop after two but not after three, and a shown courier choice lifts both limits.
    // The e-waybill account is marked only where admin stands alone; beside a shop even the
    // courier choice does not help.
    const Case cases[] = {
        {"Taobao shop after one row", Kind::Taobao, kOne, false, true},
        {"Taobao shop after two rows", Kind::Taobao, kTwo, false, false},
        {"Taobao shop after two rows, courier chosen", Kind::Taobao, kTwo, true, true},
        {"Pinduoduo shop after two rows", Kind::Pinduoduo, kTwo, false, true},
        {"Pinduoduo shop after three rows", Kind::Pinduoduo, kThree, false, false},
        {"Pinduoduo shop after three rows, courier chosen", Kind::Pinduoduo, kThree, true, true},
        {"e-waybill account on the admin row alone", Kind::PddWaybill, kAdmin, false, true},
        {"e-waybill account beside a shop", Kind::PddWaybill, kAdminAndOne, true, false},
    };
    for (const Case& c : cases) {
        Seed(c.rowsBefore);
        std::string name;
        // The reply stays empty here because it depends on the kind; the switch fills it before a
        // writer reads it.
        qlk::shops::Grant grant{"", "tok", "ref", kNow, c.courierChoiceShown};
        switch (c.kind) {
        case Kind::Taobao:
            name = "店A";
            grant.reply = TaobaoSeller(name);
            // No seed holds this name, so a row is appended. The seeded count is thus the count
            // before the shop came.
            qlk::shops::EditOrAppend(accounts_, name);
            qlk::shops::WriteTaobaoShop(accounts_, grant, 0);
            break;
        case Kind::Pinduoduo:
            name = "pdd_owner";
            grant.reply = kPddRefund;
            qlk::shops::EditOrAppend(accounts_, name);
            qlk::shops::WritePddShop(accounts_, grant, name);
            break;
        case Kind::PddWaybill:
            // This account is the seeded admin row itself, so it is edited and the number of rows
            // stays the same.
            name = "admin";
            grant.reply = "{}";
            qlk::shops::EditOrAppend(accounts_, name);
            qlk::shops::WritePddWaybillAccount(accounts_, grant, "9_owner");
            break;
        }
        accounts_.Post();
        const std::string shopId = c.kind == Kind::PddWaybill ? "admin" : name;
        // A 密码 or shopid left NULL counts as unmarked, but cp is read as it stands and must really
        // be stored as 0.
        EXPECT_EQ(Stored("cp, ifnull(密码, '0'), ifnull(shopid, '')", name),
                  c.marked ? (qlktest::Rows{{"1", "1", shopId}}) : (qlktest::Rows{{"0", "0", ""}}))
            << c.name;
    }
}

TEST_F(AccountRowTest, TheRowOfAllTaobaoShopsComesOnceWithTheSenderOfTheMainTaobaoAccount) {
    // Only 店A is both a Taobao shop and a main account. 店B fails on cp and admin on its type, so a
    // sender taken from the wrong row shows up in the name, phone and province.
    Seed(
        "('店A', 'TB', 1, '1', '店A', 1, '掌柜', '13800000001', '浙江省'), "
        "('店B', 'TB', 0, '0', '', 2, '二掌柜', '13900000002', '江苏省'), "
        "('admin', 'OTHERS', 1, '1', 'admin', null, '管理员', '', '')");
    // The dataset is put on a row that is neither first nor the sender's, to prove below that the
    // calls bring it back there.
    accounts_.Locate("用户名", Variant("店B"));
    const int shopRow = accounts_.RecNo();

    qlk::shops::AddAllTaobaoShopsRow(orders_, accounts_, 0);
    EXPECT_TRUE(Stored("1", "淘系店铺").empty()) << "a first Taobao shop stands for itself";

    qlk::shops::AddAllTaobaoShopsRow(orders_, accounts_, 1);
    // The second call must find the row already there; a duplicate would add a second line to the
    // result below.
    qlk::shops::AddAllTaobaoShopsRow(orders_, accounts_, 2);
    // Sort -1 puts the row ahead of admin, whose missing sort becomes 0.
    EXPECT_EQ(Stored("type, lb, sort, 姓名, 手机, prov, ifnull(shopid, '')", "淘系店铺"),
              (qlktest::Rows{{"TB", "全部", "-1", "掌柜", "13800000001", "浙江省", ""}}));
    EXPECT_EQ(Stored("sort", "admin"), (qlktest::Rows{{"0"}})) << "an unsorted row goes first";
    // Both the position and the name are checked, so the dataset must stand on the same record as
    // before the calls.
    EXPECT_EQ(accounts_.RecNo(), shopRow);
    EXPECT_EQ(FieldText(accounts_, "用户名"), "店B");
}

TEST_F(AccountRowTest, ACainiaoAccountTakesItsAddressAndKeepsAKnownTypeAndSeller) {
    const std::string reply =
        R"({"data":[{"cpCode":"YTO","address":{"province":"浙江省","city":"杭州市","district":"西湖区","detail":"文三路2号"}}]})";
    struct Case {
        const char* rowBefore;
        qlktest::Rows expected;  // type, lb, seller_id
    };
    // A missing type is filled with OTHERS and brings 线下 with it. A known type TB stays, and then
    // lb is left empty too. Neither seed names a seller_id.
    const Case cases[] = {
        {"('admin', null, 0, '0', null, 0, '', '', '')", {{"OTHERS", "线下", "12"}}},
        {"('admin', 'TB', 0, '0', null, 0, '', '', '')", {{"TB", "", "12"}}},
    };
    for (const Case& c : cases) {
        Seed(c.rowBefore);
        accounts_.Locate("用户名", Variant("admin"));
        accounts_.Edit();
        // The code ends up in sesst, not in sess. The district goes to area and the detail to
        // address, while 地址 is all four parts joined without separators.
        qlk::shops::WriteCainiaoAccount(accounts_, reply, "code-1");
        accounts_.Post();
        EXPECT_EQ(Stored("ifnull(type, ''), ifnull(lb, ''), seller_id", "admin"), c.expected) << c.rowBefore;
        EXPECT_EQ(Stored("sesst, 快递, 地址, prov, area, address, cp, shopid", "admin"),
                  (qlktest::Rows{{"code-1", "YTO", "浙江省杭州市西湖区文三路2号", "浙江省", "西湖区", "文三路2号", "1",
                                  "admin"}}));
    }
}

TEST_F(AccountRowTest, ASenderWithoutPhoneOrNameIsIncomplete) {
    struct Case {
        const char* name;
        const char* mobile;
        const char* phone;
        bool incomplete;
    };
    // A name and at least one of the two phone numbers are needed: either number will do, but both
    // together do not make up for a missing name.
    for (const Case& c : {Case{"店主", "13800000001", "", false}, Case{"店主", "", "0571-1", false},
                          Case{"店主", "", "", true}, Case{"", "13800000001", "0571-1", true}}) {
        Seed("('admin', 'OTHERS', 1, '1', 'admin', 0, '', '', '')");
        // No Locate is needed, since the seeded row is the only one.
        accounts_.Edit();
        qlk::shops::SetColumn(accounts_, "姓名", c.name);
        qlk::shops::SetColumn(accounts_, "手机", c.mobile);
        qlk::shops::SetColumn(accounts_, "固话", c.phone);
        EXPECT_EQ(qlk::shops::SenderIncomplete(accounts_), c.incomplete) << c.name << "/" << c.mobile << "/" << c.phone;
        // The values were judged in the edit buffer and are dropped here, so no edit is pending
        // when the next Seed closes the table.
        accounts_.Cancel();
    }
}

TEST_F(AccountRowTest, APinduoduoCodeCarriesTheIdsOfItsShop) {
    // Traced: 15 marks lose 3 in front and 2 behind, leaving 4567890123; 13 marks lose 3 in front
    // and 4 behind, leaving 456789; 8 marks leave just the 4, and 7 or none leave an empty id.
    struct Case {
        const char* owner;
        const char* mallId;
    };
    // The mall id sits in the owner id behind three marks, before five (seven in an id of up to 13).
    for (const Case& c : {Case{"123456789012345", "4567890123"}, Case{"1234567890123", "456789"}, Case{"12345678", "4"},
                          Case{"1234567", ""}, Case{"", ""}})
        EXPECT_EQ(qlk::shops::MallIdFromOwner(c.owner), c.mallId) << c.owner;

    Seed("");
    qlk::shops::EditOrAppend(accounts_, "123456789012345");
    qlk::shops::WritePddShop(accounts_, {kPddRefund, "tok", "", kNow}, "123456789012345");
    accounts_.Post();
    // 电话 is the mobile number, a blank and the landline; with no landline the blank stays at the
    // end.
    EXPECT_EQ(
        Stored("seller_id, type, lb, firsttime, 地址, 电话, ver", "123456789012345"),
        (qlktest::Rows{{"4567890123", "PIN_DUO_DUO", "拼多多", kNow, "广东省广州市体育西路1号", "13700000000 ", "2"}}))
        << "without a mall id in the reply it comes from the owner";

    Seed("('admin', 'OTHERS', 0, '0', '', 0, '', '', '')");
    qlk::shops::EditOrAppend(accounts_, "admin");
    // The seller id is the part of the owner before the underscore, here 4477, unlike the shop's
    // id, which is cut out by position.
    qlk::shops::WritePddWaybillAccount(accounts_, {"{}", "tok", "ref"}, "4477_owner");
    accounts_.Post();
    EXPECT_EQ(Stored("seller_id, sess, resess", "admin"), (qlktest::Rows{{"4477", "tok", "ref"}}));
}

TEST_F(AccountRowTest, AnOlderAddressMovesIntoTheNewerColumnsAndTheWholeIsRebuilt) {
    struct Case {
        const char* name;
        const char* whole;   // 地址
        const char* detail;  // 详址
        const char* town;    // 街道
        const char* address;
    };
    // In the first case province, city and district are cut from the front of 地址, and the
    // remaining 中山西路8号 wins over the shorter 详址. In the second there is nothing to cut and 地址 is
    // taken as it is. In the third the town has to reappear between district and street when the
    // whole is rebuilt.
    const Case cases[] = {
        {"parts removed from the whole address", "浙江省宁波市海曙区中山西路8号", "中山西路", "", "中山西路8号"},
        {"a whole without the city stays whole", "中山西路8号", "中山西路", "", "中山西路8号"},
        {"a whole equal to the detail", "中山西路8号", "中山西路8号", "鼓楼街道", "中山西路8号"},
    };
    for (const Case& c : cases) {
        Seed("");
        // Seed does not fill the older address columns, so the row is inserted here; Query is used
        // because it binds the parameters.
        qlktest::Query(folder_.OrderDb(),
                       "insert into tuser (用户名,省,城市,区县,街道,详址,地址) values "
                       "('老店','浙江省','宁波市','海曙区',?1,?2,?3)",
                       {c.town, c.detail, c.whole});
        accounts_.Close();
        accounts_.Open();
        qlk::shops::ConvertOldAddress(accounts_);
        EXPECT_EQ(Stored("prov, city, area, ifnull(town, ''), address, 地址", "老店"),
                  (qlktest::Rows{{"浙江省", "宁波市", "海曙区", c.town, c.address,
                                  std::string("浙江省宁波市海曙区") + c.town + c.address}}))
            << c.name;
    }
}

TEST_F(AccountRowTest, ASavedSenderJoinsItsAddressAndPhonesAndKeepsSignatureAndOriginToItsOwnRow) {
    // 店B names 店A in its shopid, so the two rows belong together, yet each must get only what its
    // own call writes.
    Seed("('店A', 'TB', 1, '1', '店A', 1, '', '', ''), ('店B', 'TB', 0, '0', '店A', 2, '', '', '')");
    // The sender has no town, so the joined address runs straight from district to street.
    const qlk::shops::SenderTexts sender = {{"姓名", "张三"},   {"prov", "浙江省"},       {"city", "杭州市"},
                                            {"area", "西湖区"}, {"address", "文三路1号"}, {"固话", "0571-1"},
                                            {"手机", "138"},    {"签名", "签"},           {"始发地", "杭州"}};
    accounts_.Locate("用户名", Variant("店B"));
    qlk::shops::WriteSender(accounts_, sender, true);
    accounts_.Locate("用户名", Variant("店A"));
    // With false the signature and origin are left out, although the sender carries both.
    qlk::shops::WriteSender(accounts_, sender, false);
    const char* const columns = "姓名, 地址, 电话, ifnull(签名, ''), ifnull(始发地, ''), ifnull(town, '')";
    // Here 电话 puts the landline first, the reverse of the order a Pinduoduo authorisation writes.
    EXPECT_EQ(Stored(columns, "店B"),
              (qlktest::Rows{{"张三", "浙江省杭州市西湖区文三路1号", "0571-1 138", "签", "杭州", ""}}));
    EXPECT_EQ(Stored(columns, "店A"),
              (qlktest::Rows{{"张三", "浙江省杭州市西湖区文三路1号", "0571-1 138", "", "", ""}}));
}

}  // namespace
