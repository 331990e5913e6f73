// The two address passes of spreadsheet rows against the installed region table: municipalities,
// provinces found from their cities, 小区, carry-over and the districts the table supplies.
#include <gtest/gtest.h>

#include <string>

#include "exchange/domain/AddressPasses.h"
#include "platform/data/ADO.h"
#include "support/ProgramFolder.h"
#include "support/SqliteProbe.h"

namespace {

using qlk::exchange::FirstAddressPass;
using qlk::exchange::ImportRow;
using qlk::exchange::SecondAddressPass;

class AddressPasses : public ::testing::Test {
protected:
    AddressPasses() {
        connection_.SetConnectionString(folder_.OrderDb().string());
        connection_.Open();
    }
    ImportRow Split(ImportRow row) {
        FirstAddressPass(row, previous_, regions_);
        SecondAddressPass(row, regions_);
        return row;
    }
    std::string SecondDistrictOf(const std::string& city) {
        return qlktest::Query(folder_.OrderDb(), "select 地区 from code where 城市=? order by rowid", {city})
            .at(1)
            .at(0);
    }

    qlktest::ProgramFolder folder_;
    TADOConnection connection_;
    qlk::exchange::RegionTable regions_{connection_};
    std::string previous_;
};

TEST_F(AddressPasses, AddressesCutIntoTheirParts) {
    struct Case {
        const char* address;
        const char* province;
        const char* city;
        const char* district;
        const char* town;
        const char* detail;
        const char* full;
    } cases[] = {
        {"广东省深圳市南山区科技园 8号楼", "广东省", "深圳市", "南山区", "", "科技园 8号楼",
         "广东省深圳市南山区科技园 8号楼"},
        {"北京朝阳区建国路88号", "北京市", "北京市", "朝阳区", "", "建国路88号", "北京市朝阳区建国路88号"},
        {"北京市北京市朝阳区建国路88号", "北京市", "北京市", "朝阳区", "", "建国路88号", "北京市朝阳区建国路88号"},
        {"杭州市西湖区文三路1号", "浙江省", "杭州市", "西湖区", "", "文三路1号", "浙江省杭州市西湖区文三路1号"},
        {"内蒙古呼和浩特市新城区某路1号", "内蒙古", "呼和浩特市", "新城区", "", "某路1号",
         "内蒙古呼和浩特市新城区某路1号"},
        {"内蒙古自治区锡林郭勒盟锡林浩特市额尔敦路1号", "内蒙古自治区", "锡林郭勒盟", "锡林浩特市", "", "额尔敦路1号",
         "内蒙古自治区锡林郭勒盟锡林浩特市额尔敦路1号"},
        // The detail address starts with the town; the address holds it once.
        {"浙江省杭州市西湖区XX镇YY村", "浙江省", "杭州市", "西湖区", "XX镇", "XX镇YY村", "浙江省杭州市西湖区XX镇YY村"},
        {"浙江省杭州市余杭区五常街道文一西路998号", "浙江省", "杭州市", "余杭区", "五常街道", "五常街道文一西路998号",
         "浙江省杭州市余杭区五常街道文一西路998号"},
        {"上海市浦东新区张江镇科苑路1号", "上海市", "上海市", "浦东新区", "张江镇", "张江镇科苑路1号",
         "上海市浦东新区张江镇科苑路1号"},
        {"浙江省杭州市西湖区XX镇", "浙江省", "杭州市", "西湖区", "XX镇", "XX镇", "浙江省杭州市西湖区XX镇"},
        // A district the region table knows wins over a cut at 市.
        {"山东省青岛市市南区香港中路10号", "山东省", "青岛市", "市南区", "", "香港中路10号",
         "山东省青岛市市南区香港中路10号"},
        {"山东省青岛市市北区辽宁路1号", "山东省", "青岛市", "市北区", "", "辽宁路1号", "山东省青岛市市北区辽宁路1号"},
        {"湖北省荆州市沙市区北京路1号", "湖北省", "荆州市", "沙市区", "", "北京路1号", "湖北省荆州市沙市区北京路1号"},
        // Traditional characters: the region names as the region table spells them, the town and
        // the detail as written.
        {"廣東省廣州市天河區天河路385號", "广东省", "广州市", "天河区", "", "天河路385號",
         "广东省广州市天河区天河路385號"},
        {"重慶渝中區解放碑1號", "重庆市", "重庆市", "渝中区", "", "解放碑1號", "重庆市渝中区解放碑1號"},
        {"遼寧省大連市甘井子區泉水鎮泉水村2號", "辽宁省", "大连市", "甘井子区", "泉水鎮", "泉水鎮泉水村2號",
         "辽宁省大连市甘井子区泉水鎮泉水村2號"},
        {"臺州市臨海市古城街道巾山路3號", "浙江省", "台州市", "临海市", "古城街道", "古城街道巾山路3號",
         "浙江省台州市临海市古城街道巾山路3號"},
        {"山東省青島市市南區香港中路10號", "山东省", "青岛市", "市南区", "", "香港中路10號",
         "山东省青岛市市南区香港中路10號"},
    };
    for (const Case& c : cases) {
        ImportRow row;
        row.Set("地址", c.address);
        row = Split(row);
        EXPECT_EQ(row.Text("省"), c.province) << c.address;
        EXPECT_EQ(row.Text("城市"), c.city) << c.address;
        EXPECT_EQ(row.Text("区"), c.district) << c.address;
        EXPECT_EQ(row.Text("town"), c.town) << c.address;
        EXPECT_EQ(row.Text("详细地址"), c.detail) << c.address;
        EXPECT_EQ(row.Text("地址"), c.full) << c.address;
    }
}

// A row that gives its region in columns of their own, in traditional characters, keeps them as
// the region table spells them.
TEST_F(AddressPasses, TraditionalRegionColumnsAreReadInTheTablesCharacters) {
    ImportRow row;
    row.Set("省", "廣東省");
    row.Set("城市", "廣州市");
    row.Set("区", "天河區");
    row.Set("详细地址", "天河路385號");
    row = Split(row);
    EXPECT_EQ(row.Text("省"), "广东省");
    EXPECT_EQ(row.Text("城市"), "广州市");
    EXPECT_EQ(row.Text("区"), "天河区");
    EXPECT_EQ(row.Text("地址"), "广东省广州市天河区天河路385號");
}

TEST_F(AddressPasses, DistrictsFromTheRegionTable) {
    // 阳光小区 is no district: the city's second district goes to 国家.
    ImportRow xiaoqu;
    xiaoqu.Set("地址", "江苏省南京市阳光小区5幢");
    xiaoqu = Split(xiaoqu);
    EXPECT_EQ(xiaoqu.Text("区"), "");
    EXPECT_EQ(xiaoqu.Text("详细地址"), "阳光小区5幢");
    EXPECT_EQ(xiaoqu.Text("国家"), SecondDistrictOf("南京市"));

    // No 省 and no matching city: the first two characters stay as the province.
    ImportRow unknown;
    unknown.Set("地址", "某某市某区某路1号");
    unknown = Split(unknown);
    EXPECT_EQ(unknown.Text("省"), "某某");
    EXPECT_EQ(unknown.Text("城市"), "市");

    // A district named as the city: the table gives the city.
    previous_.clear();
    ImportRow district;
    district.Set("城市", "西湖区");
    district.Set("省", "浙江省");
    district = Split(district);
    EXPECT_EQ(district.Text("城市"), "杭州市");
    EXPECT_EQ(district.Text("区"), "西湖区");

    // A city with an apostrophe is looked up like any other.
    ImportRow quoted;
    quoted.Set("城市", "O'Neil市");
    quoted = Split(quoted);
    EXPECT_EQ(quoted.Text("国家"), "");
}

TEST_F(AddressPasses, RowsWithoutAnAddress) {
    struct Case {
        const char* city;
        const char* full;
    } cases[] = {{"上海市", "上海市　"}, {"杭州市", "杭州市杭州市　"}};
    for (const Case& c : cases) {
        previous_.clear();
        ImportRow row;
        row.Set("城市", c.city);
        row = Split(row);
        EXPECT_EQ(row.Text("省"), c.city);
        EXPECT_EQ(row.Text("详细地址"), "　");
        EXPECT_EQ(row.Text("地址"), c.full);
    }
    // A row after one with an address takes that address, split again.
    previous_.clear();
    ImportRow first;
    first.Set("地址", "北京朝阳区建国路88号");
    Split(first);
    const ImportRow next = Split(ImportRow());
    EXPECT_EQ(next.Text("地址"), "北京市朝阳区建国路88号");
    EXPECT_EQ(next.Text("区"), "朝阳区");
}

}  // namespace
