// The courier application's rules without the authorisation window: the sender checks, the
// application text and the region's postcode, on an installed order file where it needs one.
#include <gtest/gtest.h>

#include "platform/data/ADO.h"
#include "shops/domain/CourierApplication.h"
#include "support/ProgramFolder.h"
#include "support/SqliteProbe.h"

namespace {

using qlk::shops::ApplicationSender;

// A sender that passes all the checks, so a test can spoil one part and know that this part caused
// the refusal. The values are positional and all text: province, city, district, address, name,
// mobile, phone. Swapping two would still compile.
ApplicationSender Complete() {
    return {"浙江省", "杭州市", "上城区", "文三路1号", "张三", "13800138000", "0571-88888888"};
}

TEST(CourierApplicationRules, TheFirstMissingOrMalformedPartOfTheSenderRefusesIt) {
    struct Case {
        const char* name;
        // A pointer to member lets a table row say which part the loop overwrites.
        std::string ApplicationSender::*part;
        const char* value;
        // Null means the sender is accepted; EXPECT_STREQ takes two null pointers as equal and a
        // null against a text as a failure.
        const char* refusal;
    };
    const Case cases[] = {
        {"province", &ApplicationSender::province, "", "省份必须录入！"},
        {"city", &ApplicationSender::city, "", "城市必须录入！"},
        {"district may be empty", &ApplicationSender::district, "", nullptr},
        {"address", &ApplicationSender::address, "", "具体地址必须录入！"},
        {"name", &ApplicationSender::name, "", "寄件人必须录入！"},
        {"mobile alone may be empty", &ApplicationSender::mobile, "", nullptr},
        {"mobile of ten digits", &ApplicationSender::mobile, "1380013800", "请输入正确的手机号码！"},
        {"mobile of full-width digits", &ApplicationSender::mobile, "１３８００１３８", "请输入正确的手机号码！"},
        {"phone without area code", &ApplicationSender::phone, "88888888", "固定电话请加区号！"},
    };
    for (const Case& c : cases) {
        // Built anew for each row, so an earlier row's fault cannot cause the refusal.
        ApplicationSender sender = Complete();
        sender.*c.part = c.value;
        EXPECT_STREQ(qlk::shops::SenderRefusal(sender), c.refusal) << c.name;
    }
    // Emptying the mobile alone passes in the table because the phone remains; with both empty the
    // rule for at least one number applies.
    ApplicationSender noPhone = Complete();
    noPhone.mobile = noPhone.phone = "";
    EXPECT_STREQ(qlk::shops::SenderRefusal(noPhone), "手机和固话必须至少录入一个！");
}

TEST(CourierApplicationRules, TheApplicationIsSingleQuotedWithoutQuotesOrControlsInItsValues) {
    ApplicationSender sender = Complete();
    // The quotes, the tab and the delete character must go while # stays, giving 文三路1号#. The hex
    // escape ends at # because that is no hex digit; a digit or a letter from a to f there would
    // be read into it.
    sender.address = "文三路'1'号\t\x7f#";
    EXPECT_EQ(qlk::shops::CourierApplicationData("YTO", sender, "西湖网点"),
              "{'ShipperCode':'YTO','Company':'快递鸟','Name':'张三','Mobile': '13800138000','ProvinceName':'浙江省',"
              "'CityName':'杭州市','ExpAreaName':'上城区','Address':'文三路1号#','StationCode':'西湖网点',"
              "'StationName':'西湖网点'}");
    EXPECT_EQ(qlk::shops::CourierApplicationData("YD", sender, "网点").find("StationCode"), std::string::npos)
        << "韵达 takes the branch by name only";
    EXPECT_EQ(qlk::shops::ShipperCode("极兔(百世)"), "HTKY");
    // A courier without a code gives an empty text, not an error.
    EXPECT_EQ(qlk::shops::ShipperCode("安能"), "");
}

TEST(CourierApplicationRules, ThePostcodeFallsBackToTheCityWhenTheDistrictIsUnknown) {
    qlktest::ProgramFolder folder;
    TADOConnection orders;
    orders.SetConnectionString(folder.OrderDb().string());
    orders.Open();
    // With the table emptied, the answers can come from the two rows below alone.
    orders.Execute("delete from code");
    // The order of the rows matters: 西湖区 stands first, so the fallback for the unknown 余杭区 gives
    // its 310013 and not 310002.
    orders.Execute(
        "insert into code (省份, 城市, 地区, 邮编) values ('浙江省', '杭州市', '西湖区', '310013'), "
        "('浙江省', '杭州市', '上城区', '310002')");
    ApplicationSender sender = Complete();
    EXPECT_EQ(qlk::shops::SenderPostcode(orders, sender), "310002");
    sender.district = "余杭区";
    EXPECT_EQ(qlk::shops::SenderPostcode(orders, sender), "310013");
    sender.city = "温州市";
    EXPECT_EQ(qlk::shops::SenderPostcode(orders, sender), std::nullopt);
}

}  // namespace
