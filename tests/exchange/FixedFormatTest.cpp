// The fixed order layouts read into order rows: address splitting, the two header layouts, the
// full-width commas of text files, quotes as ordinary characters, phones, remarks and
// the region table's district.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/domain/AddressSplit.h"
#include "exchange/domain/FixedFormat.h"
#include "MixedLineFiles.h"

namespace {

using qlk::exchange::CityDistricts;
using qlk::exchange::FixedFormatCountry;
using qlk::exchange::ImportRow;
using qlk::exchange::ReadFixedFormat;
using qlk::exchange::SplitImportAddress;

TEST(SplitImportAddress, CutsByPlaceNameSuffixes) {
    struct Case {
        const char* address;
        const char* province;
        const char* city;
        const char* district;
        const char* town;
        const char* detail;
    } cases[] = {
        {"广东省深圳市南山区粤海街道科技园路1号", "广东省", "深圳市", "南山区", "粤海街道", "粤海街道科技园路1号"},
        {"北京市朝阳区建国路88号", "北京市", "北京市", "朝阳区", "", "建国路88号"},
        {"北京市北京市朝阳区建国路88号", "北京市", "北京市", "朝阳区", "", "建国路88号"},
        {"内蒙古自治区锡林郭勒盟锡林浩特市额尔敦路1号", "内蒙古自治区", "锡林郭勒盟", "锡林浩特市", "", "额尔敦路1号"},
        {"黑龙江省大兴安岭地区漠河县北极镇北极村1号", "黑龙江省", "大兴安岭地区", "漠河县", "北极镇",
         "北极镇北极村1号"},
        {"江苏省昆山市玉山镇人民路5号", "江苏省", "昆山市", "", "玉山镇", "玉山镇人民路5号"},
        {"河北省保定市涿州市开发区华阳路2号", "河北省", "保定市", "涿州市", "", "开发区华阳路2号"},
        {"某某路1号", "", "", "", "", "某某路1号"},
        {"浙江省  杭州市 西湖区 文三路 1号 ", "浙江省", "杭州市", "西湖区", "", "文三路 1号"},
        // Traditional characters: the region names as the region table spells them, the town and
        // the detail as written.
        {"廣東省廣州市天河區天河路385號", "广东省", "广州市", "天河区", "", "天河路385號"},
        {"北京市朝陽區建國路88號", "北京市", "北京市", "朝阳区", "", "建國路88號"},
        {"黑龍江省大興安嶺地區漠河縣北極鎮北極村1號", "黑龙江省", "大兴安岭地区", "漠河县", "北極鎮",
         "北極鎮北極村1號"},
        {"內蒙古自治區錫林郭勒盟錫林浩特市額爾敦路1號", "内蒙古自治区", "锡林郭勒盟", "锡林浩特市", "", "額爾敦路1號"},
        {"浙江省 杭州市 餘杭區 五常街道 文一西路998號", "浙江省", "杭州市", "余杭区", "五常街道",
         "五常街道文一西路998號"},
        {"新疆維吾爾自治區烏魯木齊市天山區解放南路1號", "新疆维吾尔自治区", "乌鲁木齐市", "天山区", "", "解放南路1號"},
    };
    for (const Case& c : cases) {
        const auto parts = SplitImportAddress(c.address);
        EXPECT_EQ(parts.province, c.province) << c.address;
        EXPECT_EQ(parts.city, c.city) << c.address;
        EXPECT_EQ(parts.district, c.district) << c.address;
        EXPECT_EQ(parts.town, c.town) << c.address;
        EXPECT_EQ(parts.detail, c.detail) << c.address;
    }
}

// A district the region table lists under the city wins over a cut at its suffix: 市南区 is no
// 市 followed by 南区, and the longest known name is taken.
TEST(SplitImportAddress, ADistrictTheRegionTableKnowsIsTakenWhole) {
    const CityDistricts qingdao = {{"市南区", "市北区", "黄岛区"}, {"市南", "市北", "黄岛"}};
    const CityDistricts none;
    const auto districtsOf = [&](const std::string& city) -> const CityDistricts& {
        return city == "青岛市" ? qingdao : none;
    };
    const struct {
        const char* address;
        const char* district;
        const char* detail;
    } cases[] = {
        {"山东省青岛市市南区香港中路10号", "市南区", "香港中路10号"},
        {"山东省青岛市 市北区 辽宁路1号", "市北区", "辽宁路1号"},
        {"山东省青岛市黄岛区长江路街道长江中路1号", "黄岛区", "长江路街道长江中路1号"},
        {"广东省深圳市南山区粤海街道科技园路1号", "南山区", "粤海街道科技园路1号"},
    };
    for (const auto& c : cases) {
        const auto parts = SplitImportAddress(c.address, districtsOf);
        EXPECT_EQ(parts.district, c.district) << c.address;
        EXPECT_EQ(parts.detail, c.detail) << c.address;
    }
}

using Columns = std::map<std::string, std::string>;

// The named columns of a row; "-" expects the column unwritten.
void ExpectColumns(const ImportRow& row, const Columns& expected, const std::string& what) {
    for (const auto& [column, value] : expected) {
        if (value == "-")
            EXPECT_FALSE(row.Has(column)) << what << ": " << column << " = " << row.Text(column);
        else
            EXPECT_EQ(row.Text(column), value) << what << ": " << column;
    }
}

TEST(FixedFormat, OneAddressFieldLayout) {
    const auto file = ReadFixedFormat(
        "收件人,电话,地址,品名,规格,数量,备注\r\n"
        "张三,13800138000,广东省深圳市南山区粤海街道科技园路1号,T恤,白色 XL,2,快发,谢谢\r\n"
        "李四,0755 88886666,北京市朝阳区建国路88号,帽子,黑色,  ,\r\n",
        "orders.csv");
    EXPECT_FALSE(file.hasPrice);
    EXPECT_FALSE(file.fourFieldAddress);
    ASSERT_EQ(file.rows.size(), 2u);
    ExpectColumns(file.rows[0],
                  {{"姓名", "张三"},
                   {"name", "张三"},
                   {"电话", "13800138000"},
                   {"手机", "13800138000"},
                   {"固话", "-"},
                   {"地址", "广东省深圳市南山区粤海街道科技园路1号"},
                   {"省", "广东省"},
                   {"城市", "深圳市"},
                   {"区", "南山区"},
                   {"town", "粤海街道"},
                   {"详细地址", "粤海街道科技园路1号"},
                   {"品名", "T恤"},
                   {"规格", "白色 XL"},
                   {"properties", "白色 XL"},
                   {"数量", "2"},
                   {"总数量", "2"},
                   {"卖家备注", "快发,谢谢"},
                   {"channel", "OTHERS"},
                   {"statu", "等待发货"},
                   {"gid", "0"},
                   {"orderno", "1"},
                   {"ordercount", "1"},
                   {"单价", "-"},
                   {"cod", "-"}},
                  "first line");
    EXPECT_EQ(file.rows[0].sourceLine, 2);
    // A landline written as area code and number: 固话 keeps the area code, 电话 both; blanks in
    // the quantity give 1; a line ending in the comma has an empty remark and writes none.
    ExpectColumns(
        file.rows[1],
        {{"电话", "0755 88886666"}, {"固话", "0755"}, {"手机", "-"}, {"数量", "1"}, {"总数量", "1"}, {"卖家备注", "-"}},
        "second line");
}

TEST(FixedFormat, FourAddressFieldsWithAmounts) {
    const auto file = ReadFixedFormat(
        "收件人,电话,省,市,区县,乡镇街道具体地址,品名,规格,数量,单价,付款总额,代收金额,备注\r\n"
        "王五,13700137000,浙江省,杭州市,西湖区,文三路100号,连衣裙,红色,1,199,199,0,\r\n"
        "赵六,13600136000,, 上海市 ,浦东新区,世纪大道'1'号,运动鞋,42码,1,299,   ,25\r\n"
        "钱七,13500135000,江苏省,南京市,鼓楼区,,围巾,灰,1,9,9, ,x\r\n",
        "other2.csv");
    EXPECT_TRUE(file.hasPrice);
    EXPECT_TRUE(file.fourFieldAddress);
    ASSERT_EQ(file.rows.size(), 3u);
    ExpectColumns(file.rows[0],
                  {{"省", "浙江省"},
                   {"城市", "杭州市"},
                   {"区", "西湖区"},
                   {"详细地址", "文三路100号"},
                   {"地址", "浙江省杭州市西湖区文三路100号"},
                   {"town", "-"},
                   {"单价", "199"},
                   {"付款总额", "199"},
                   {"代收金额", "-"},
                   {"cod", "-"},
                   {"type", "-"},
                   {"卖家备注", "-"}},
                  "cod 0");
    // An empty province with a municipality: the address leaves the province out; "'" in the
    // detail becomes a double quote.
    ExpectColumns(file.rows[1],
                  {{"省", "上海市"},
                   {"城市", "上海市"},
                   {"详细地址", "世纪大道\"1\"号"},
                   {"地址", "上海市浦东新区世纪大道'1'号"},
                   {"付款总额", "-"},
                   {"代收金额", "25"},
                   {"cod", "1"},
                   {"type", "cod"},
                   {"卖家备注", "-"}},
                  "cod 25");
    ExpectColumns(file.rows[2], {{"详细地址", "　"}, {"代收金额", "-"}, {"卖家备注", "x"}}, "blank cod, empty detail");
}

TEST(FixedFormat, TextFileWithFullWidthCommasAndNoHeader) {
    const std::string lines =
        "孙七，13500135000，江苏省南京市鼓楼区中山路1号，围巾，灰色，1，送礼，要快\r\n"
        "周八,13300133000,四川省成都市武侯区人民南路4段1号,茶叶,250克,2\r\n";
    const auto text = ReadFixedFormat(lines, "orders.txt");
    ASSERT_EQ(text.rows.size(), 2u);
    EXPECT_FALSE(text.hasPrice);
    ExpectColumns(text.rows[0], {{"姓名", "孙七"}, {"省", "江苏省"}, {"数量", "1"}, {"卖家备注", "送礼,要快"}}, "txt");
    EXPECT_EQ(text.rows[0].sourceLine, 1);
    ExpectColumns(text.rows[1], {{"姓名", "周八"}, {"数量", "2"}, {"卖家备注", "-"}}, "txt, no remark");
    // In a CSV file the full-width comma is an ordinary character.
    const auto csv = ReadFixedFormat(lines, "orders.csv");
    ASSERT_EQ(csv.rows.size(), 1u);
    EXPECT_EQ(csv.rows[0].Text("姓名"), "周八");
}

// Nothing is quoted: the quotes a spreadsheet program writes around a field with a comma are
// ordinary characters and the comma ends a field, the fields after it shift and what is left at
// the line's end is the remark.
TEST(FixedFormat, SpreadsheetSavedQuotesAreReadAsTheProgramWroteThem) {
    const std::string lines =
        "收件人,电话,地址,品名,规格,数量,备注\r\n"
        "张三,13800138000,\"广东省深圳市南山区科技园路1号,A座\",T恤,白,1,\"快发,\"\"谢谢\"\"\"\r\n"
        "\r\n"
        "没有逗号的一行\r\n"
        ",13900000000,无名之地,书,,1\r\n"
        "李四,13900139000,\"北京市朝阳区\n建国路88号\",帽子\r\n";
    const auto file = ReadFixedFormat(lines, "excel.csv");
    ASSERT_EQ(file.rows.size(), 2u);
    ExpectColumns(file.rows[0],
                  {{"地址", "广东省深圳市南山区科技园路1号,A座"},
                   {"品名", "T恤"},
                   {"规格", "白"},
                   {"数量", "1"},
                   {"卖家备注", "快发,\"谢谢\""}},
                  "quoted");
    // The empty line, the line without a comma and the line without a name give no order; a
    // line short of fields leaves the missing ones empty instead of reading the next line.
    ExpectColumns(file.rows[1],
                  {{"姓名", "李四"}, {"地址", "北京市朝阳区\n建国路88号"}, {"品名", "帽子"}, {"规格", ""}},
                  "short line");
    EXPECT_EQ(file.rows[1].sourceLine, 6);
    // One quote no spreadsheet program writes, and every quote is a character again.
    const auto typed = ReadFixedFormat(lines + "王五,13700137000,上海市,显示器27\",,1\r\n", "excel.csv");
    ASSERT_EQ(typed.rows.size(), 3u);
    ExpectColumns(typed.rows[0], {{"地址", "\"广东省深圳市南山区科技园路1号"}, {"品名", "A座\""}}, "typed");
    ExpectColumns(typed.rows[2], {{"品名", "显示器27\""}}, "typed");
}

// Quotes standing at field edges are a spreadsheet program's only where reading them so explains
// the line: a hand-typed line whose quotes happen to stand there, and whose commas give it the
// layout's fields read as characters, keeps them; a spreadsheet's line quoting an address with a
// comma, its empty remark left out, does not.
TEST(FixedFormat, QuotesAtFieldEdgesAreASpreadsheetsWhereTheyExplainTheLine) {
    const std::string header = "收件人,电话,地址,品名,规格,数量,备注\r\n";
    std::string plain;
    for (int n = 1; n <= 4; ++n)
        plain += "客" + std::to_string(n) + ",1380000000" + std::to_string(n) + ",幸福里小区" + std::to_string(n) +
                 "栋,显示器27,白色," + std::to_string(n) + ",请尽快\r\n";
    const struct {
        const char* what;
        std::string text;
        std::map<std::string, std::string> fifth;  // of the fifth order
    } cases[] = {
        {"a hand-typed line with quotes at field edges",
         header + plain + "客5,13800000005,\"幸福里小区5栋,显示器27\",白色,1,请尽快\r\n",
         {{"地址", "\"幸福里小区5栋"},
          {"品名", "显示器27\""},
          {"规格", "白色"},
          {"数量", "1"},
          {"卖家备注", "请尽快"}}},
        {"a spreadsheet's address with a comma, its empty remark left out",
         header + plain + "客5,13800000005,\"幸福里小区5栋,B座\",显示器27,白色,1\r\n",
         {{"地址", "幸福里小区5栋,B座"}, {"品名", "显示器27"}, {"规格", "白色"}, {"数量", "1"}}},
        {"a spreadsheet's remark with a comma",
         header + plain + "客5,13800000005,幸福里小区5栋,显示器27,白色,1,\"快发,谢谢\"\r\n",
         {{"地址", "幸福里小区5栋"}, {"品名", "显示器27"}, {"数量", "1"}, {"卖家备注", "快发,谢谢"}}},
    };
    for (const auto& c : cases) {
        const auto file = ReadFixedFormat(c.text, "orders.csv");
        ASSERT_EQ(file.rows.size(), 5u) << c.what;
        for (const auto& [column, value] : c.fifth)
            EXPECT_EQ(file.rows[4].Text(column), value) << c.what << " " << column;
    }
}

// Lines end as the file's own line ends say: in a file of CR LF lines a lone LF or CR is a
// character of its field (a cell a spreadsheet program wrote over lines), elsewhere LF, CR LF
// and CR alone all end lines. A line of nothing but separators names no one and is passed over
// unread, however long.
TEST(FixedFormat, LinesEndAsTheFilesOwnLineEndsSay) {
    const std::string header = "收件人,电话,地址,品名,规格,数量,备注";
    const std::string zhang = "张三,13800138000,浙江省杭州市西湖区\n文三路200号,杯子,大,1,";
    const std::string li = "李四,13900139000,北京市朝阳区建国路88号,帽子,,1,";
    std::string lfLines;
    for (int n = 1; n <= 5; ++n) lfLines += "王" + std::to_string(n) + ",13700137000,上海市浦东新区1号,书,,1,\n";
    const struct {
        const char* what;
        std::string text;
        std::vector<std::string> names;
    } cases[] = {
        {"CR LF lines, an address over two", header + "\r\n" + zhang + "加\r急\r\n" + li + "\r\n", {"张三", "李四"}},
        {"CR LF lines, each order with two cells over lines",
         header + "\r\n" + zhang + "a\nb\r\n" + zhang + "c\nd\r\n" + li + "\r\n",
         {"张三", "张三", "李四"}},
        {"LF lines", header + "\n" + li + "\n" + li + "\n", {"李四", "李四"}},
        {"CR lines", header + "\r" + li + "\r" + li, {"李四", "李四"}},
        {"LF lines, the last ended by CR LF",
         header + "\n" + lfLines + li + "\r\n",
         {"王1", "王2", "王3", "王4", "王5", "李四"}},
        {"CR LF lines followed by LF lines",
         header + "\r\n" + li + "\r\n" + lfLines,
         {"李四", "王1", "王2", "王3", "王4", "王5"}},
        {"many CR LF lines followed by fewer LF lines",
         header + "\r\n" + li + "\r\n" + li + "\r\n" + li + "\r\n" + li + "\r\n" + li + "\r\n" + li + "\r\n" + lfLines,
         {"李四", "李四", "李四", "李四", "李四", "李四", "王1", "王2", "王3", "王4", "王5"}},
        {"one order, its address over four lines",
         header + "\r\n张三,13800138000,浙江省\n杭州市\n西湖区\n文三路200号,杯子,大,1,\r\n",
         {"张三"}},
        {"a cell over lines and LF lines appended",
         header + "\r\n" + zhang + "\r\n" + li + "\r\n" + lfLines,
         {"张三", "李四", "王1", "王2", "王3", "王4", "王5"}},
        {"cells over lines outnumbering LF lines appended",
         header + "\r\n" + zhang + "\r\n" + zhang + "\r\n" + zhang + "\r\n" + li + "\r\n" +
             "王1,13700137000,上海市浦东新区1号,书,,1,\n王2,,上海市浦东新区2号,书,,3,\n",
         {"张三", "张三", "张三", "李四", "王1", "王2"}},
        {"a header narrower than the orders, cells over lines",
         "收件人,电话\r\n" + zhang + "\r\n" + zhang + "\r\n" + li + "\r\n",
         {"张三", "张三", "李四"}},
        {"no header, an address over lines with a comma",
         zhang + "\r\n张三,13800138000,浙江省,\n文三路,杯子,大,1,\r\n",
         {"张三", "张三"}},
        {"full-width commas counted in a text file",
         "收件人，电话，地址，品名，规格，数量，备注\r\n张三，13800138000，浙江省\n文三路200号，杯子，大，1，\r\n" +
             li + "\r\n",
         {"张三", "李四"}},
        {"a line of separators only", header + "\r\n" + std::string(20 << 20, ',') + "\r\n" + li + "\r\n", {"李四"}},
        {"and one of full-width commas in a text file",
         header + "\r\n" + li + "\r\n，，，，\r\n" + li + "\r\n",
         {"李四", "李四"}},
    };
    for (const auto& c : cases) {
        const auto file = ReadFixedFormat(c.text, "orders.txt");
        std::vector<std::string> names;
        for (const ImportRow& row : file.rows) names.push_back(row.Text("姓名"));
        EXPECT_EQ(names, c.names) << c.what;
    }
    const auto alt = ReadFixedFormat(header + "\r\n" + zhang + "加\r急\r\n" + li + "\r\n", "orders.csv");
    ASSERT_EQ(alt.rows.size(), 2u);
    ExpectColumns(alt.rows[0], {{"地址", "浙江省杭州市西湖区\n文三路200号"}, {"品名", "杯子"}, {"卖家备注", "加\r急"}},
                  "an address over two lines");
    EXPECT_EQ(alt.rows[1].sourceLine, 3);
}

TEST(FixedFormat, Phones) {
    struct Case {
        const char* fields;
        const char* phone;
        const char* mobile;
        const char* landline;
    } cases[] = {
        {"13800138000 0571-88886666,地址", "13800138000 0571-88886666", "13800138000", "0571-88886666"},
        {"0571 88886666,地址", "0571 88886666", "-", "0571"},
        {"13800138000,13900139000,地址", " 13800138000 13900139000", "13800138000 13900139000", "-"},
        {"0571-8888'6666,13900139000,地址", "0571-8888'6666 13900139000", "13900139000", "0571-88886666"},
        {"138'0013'8000,地址", "138'0013'8000", "13800138000", "-"},
        {",地址", "", "-", ""},
    };
    for (const Case& c : cases) {
        const auto file = ReadFixedFormat(std::string("甲,") + c.fields + ",品,规,1\r\n", "a.txt");
        ASSERT_EQ(file.rows.size(), 1u) << c.fields;
        ExpectColumns(file.rows[0], {{"电话", c.phone}, {"手机", c.mobile}, {"固话", c.landline}, {"地址", "地址"}},
                      c.fields);
    }
}

TEST(FixedFormat, DistrictOfTheRegionTable) {
    const CityDistricts hangzhou = {{"上城区", "西湖区", "余杭区"}, {"上城", "西湖", "余杭"}};
    const CityDistricts one = {{"东莞市"}, {"东莞"}};
    const CityDistricts none;
    struct Case {
        const CityDistricts& city;
        const char* district;
        std::optional<std::string> country;
    } cases[] = {
        {none, "西湖区", ""},                // a city without rows
        {hangzhou, "西湖区", std::nullopt},  // a district of the city
        {hangzhou, "西湖风景区", "西湖"},    // starts like one but is none
        {hangzhou, "滨江区", "西湖区"},      // no match: the second row
        {hangzhou, "", "西湖区"},
        {one, "某某区", "东莞市"},  // the only row
    };
    for (const Case& c : cases) EXPECT_EQ(FixedFormatCountry(c.city, c.district), c.country) << c.district;
}

}  // namespace

namespace fixedfiles {

using Fields = std::vector<std::string>;

// The fixed layouts as writers write them: fields joined by commas and CR LF line ends, a cell
// typed over lines holding its LF; a naive writer quotes nothing, a spreadsheet program a field
// that needs it or every field, its quotes doubled.
struct Layout {
    const char* name;
    Fields header;
    std::size_t address, remark;  // where the (detailed) address and the remark stand
    Fields (*order)(int n);
};

Fields OneField(int n) {
    const std::string i = std::to_string(n);
    return {"买家" + i,
            "138" + std::string(8 - i.size(), '0') + i,
            "浙江省杭州市西湖区文三路" + i + "号",
            "保温杯",
            "白",
            std::to_string(1 + n % 3),
            n % 4 == 0 ? "快发,谢谢" : ""};
}
Fields OneFieldPriced(int n) {
    Fields fields = OneField(n);
    fields.insert(fields.begin() + 6, {"59", std::to_string(59 * (1 + n % 3)), n % 5 == 0 ? "59" : "0"});
    return fields;
}
Fields FourFields(int n) {
    Fields fields = OneFieldPriced(n);
    fields[2] = "文三路" + std::to_string(n) + "号";
    fields.insert(fields.begin() + 2, {"浙江省", "杭州市", "西湖区"});
    return fields;
}

const Layout kLayouts[] = {
    {"one address field", {"收件人", "电话", "地址", "品名", "规格", "数量", "备注"}, 2, 6, OneField},
    {"with amounts",
     {"收件人", "电话", "地址", "品名", "规格", "数量", "单价", "付款总额", "代收金额", "备注"},
     2,
     9,
     OneFieldPriced},
    {"four address fields",
     {"收件人", "电话", "省", "市", "区县", "乡镇街道具体地址", "品名", "规格", "数量", "单价", "付款总额", "代收金额",
      "备注"},
     5,
     12,
     FourFields},
};

// How the orders of a file are changed and added to. `intended` is the orders as their writer
// meant them; a doubtful shape reads otherwise where its lone breaks end lines.
struct Shape {
    const char* name;
    bool doubtful;
    // Changes order `n`'s fields; the file's lines after the orders (LF ended).
    void (*change)(const Layout& layout, int n, Fields& fields);
    int appended;
    // Doubtful only where the full-width comma separates fields.
    bool doubtfulWithFullWidthCommas = false;
};

void AddressOverLines(const Layout& layout, int n, Fields& fields) {
    if (n % 3 == 1) fields[layout.address] = "杭州市\n" + fields[layout.address];
}
void RemarkOverLines(const Layout& layout, int n, Fields& fields) {
    if (n % 3 == 2) fields[layout.remark] = "请放门卫\n周末不收\n谢谢";
}
void SpecOverLines(const Layout& layout, int n, Fields& fields) {
    if (n % 2 == 1) fields[layout.address + 2] = "白\n大号";
}
void NameOverLines(const Layout&, int n, Fields& fields) {
    if (n == 2) fields[0] = "欧阳\n" + fields[0];
}
// A remark whose second line names another recipient and a phone, as an order line would.
void RemarkHoldingAContact(const Layout& layout, int n, Fields& fields) {
    if (n == 3) fields[layout.remark] = "加急\n王五,13700137000";
}
// A remark whose next line names a recipient and a phone of some shape, where no other remark
// holds a comma: as an order it would have no address or goods.
template <const char* kContact>
void RemarkNamingAContact(const Layout& layout, int n, Fields& fields) {
    if (n == 3)
        fields[layout.remark] = std::string("改收件人\n") + kContact;
    else if (fields[layout.remark].find(',') != std::string::npos)
        fields[layout.remark] = "快发";
}
constexpr char kMobile[] = "李四,13912345678", kLandline[] = "找门卫,0571-88886666",
               kFullWidth[] = "王先生，13912345678";
void None(const Layout&, int, Fields&) {}

const Shape kShapes[] = {
    {"addresses over lines", false, AddressOverLines, 0},
    {"remarks over lines", false, RemarkOverLines, 0},
    {"specifications over lines", false, SpecOverLines, 0},
    {"one LF line appended", false, None, 1},
    {"LF lines appended", false, None, 5},
    {"addresses over lines and LF lines appended", false, AddressOverLines, 30},
    {"a name typed over lines", true, NameOverLines, 0},
    {"a remark over lines holding a contact", true, RemarkHoldingAContact, 0},
    {"a remark naming a recipient and a mobile", true, RemarkNamingAContact<kMobile>, 0},
    {"a remark naming a porter and a landline", true, RemarkNamingAContact<kLandline>, 0},
    {"a remark naming a recipient after a full-width comma", false, RemarkNamingAContact<kFullWidth>, 0, true},
};

struct File {
    std::string text;
    std::vector<std::string> names;  // the intended orders' recipients
};

enum class Quoting { None, Minimal, Every };

std::string Quoted(const std::string& field, Quoting quoting) {
    if (quoting == Quoting::None ||
        (quoting == Quoting::Minimal && field.find_first_of(",\"\r\n") == std::string::npos))
        return field;
    std::string text = "\"";
    for (const char c : field) text += c == '"' ? std::string("\"\"") : std::string(1, c);
    return text + "\"";
}

// A naive writer's text file may separate its fields with full-width commas, and a cell's lines
// may end in CR.
struct Naive {
    std::string separator = ",", cellBreak = "\n";
};

File Write(const Layout& layout, const Shape& shape, int orders, bool leaveOutTrailingEmpties,
           Quoting quoting = Quoting::None, const Naive& naive = {}) {
    File file;
    auto line = [&](Fields fields) {
        while (leaveOutTrailingEmpties && fields.size() > 2 && fields.back().empty()) fields.pop_back();
        std::string text;
        for (std::string& field : fields)
            for (std::size_t at = 0; (at = field.find('\n', at)) != std::string::npos; at += naive.cellBreak.size())
                field.replace(at, 1, naive.cellBreak);
        for (std::size_t i = 0; i < fields.size(); ++i)
            text += (i > 0 ? naive.separator : "") + Quoted(fields[i], quoting);
        file.names.push_back(fields[0]);
        return text;
    };
    file.text = line(layout.header) + "\r\n";
    file.names.clear();
    for (int n = 1; n <= orders; ++n) {
        Fields fields = layout.order(n);
        shape.change(layout, n, fields);
        file.text += line(fields) + "\r\n";
    }
    for (int n = 1; n <= shape.appended; ++n) file.text += line(layout.order(orders + n)) + "\n";
    return file;
}

std::vector<std::string> Names(const qlk::exchange::FixedFormatFile& file) {
    std::vector<std::string> names;
    for (const ImportRow& row : file.rows) names.push_back(row.Text("姓名"));
    return names;
}

}  // namespace fixedfiles

// A lone line break of a CR LF file is doubted where both readings hold: the line after it reads
// as an order line, and its stretch as one order as wide as the file's orders. Generated files of
// three layouts and two writers: cells over lines and appended LF lines read one way only and are
// not asked about; a name typed over lines and a remark holding a contact are, and each answer
// gives the orders its count names.
TEST(FixedFormat, LoneBreaksThatReadBothWaysAreDoubted) {
    using namespace fixedfiles;
    const struct {
        const char* what;
        const char* fileName;
        Naive naive;
    } writers[] = {
        {"commas, LF in cells", "orders.csv", {",", "\n"}},
        {"commas, CR in cells", "orders.csv", {",", "\r"}},
        {"full-width commas in a text file", "orders.txt", {"，", "\n"}},
    };
    int askedWrongly = 0, notAsked = 0, files = 0;
    for (const auto& writer : writers)
        for (const Layout& layout : kLayouts)
            for (const Shape& shape : kShapes)
                for (const int orders : {4, 9, 40})
                    for (const bool leaveOut : {false, true}) {
                        const File file = Write(layout, shape, orders, leaveOut, Quoting::None, writer.naive);
                        const std::string what = std::string(writer.what) + ", " + layout.name + ", " + shape.name +
                                                 ", " + std::to_string(orders) +
                                                 (leaveOut ? ", trailing empties left out" : "");
                        ++files;
                        const auto apart = ReadFixedFormat(file.text, writer.fileName);
                        const auto joined = ReadFixedFormat(file.text, writer.fileName, true);
                        const bool asked = apart.doubts.loneBreaks > 0;
                        const bool doubtful = shape.doubtful || (shape.doubtfulWithFullWidthCommas &&
                                                                 std::string_view(writer.fileName).ends_with("txt"));
                        askedWrongly += asked && !doubtful;
                        notAsked += !asked && doubtful;
                        EXPECT_EQ(asked, doubtful) << what;
                        EXPECT_FALSE(apart.doubts.cellOverLines) << what;
                        // Each reading gives the orders the question counts; joined, the writer's own.
                        EXPECT_EQ(apart.rows.size(), static_cast<std::size_t>(apart.doubts.orders)) << what;
                        EXPECT_EQ(joined.rows.size(), static_cast<std::size_t>(apart.doubts.ordersJoined)) << what;
                        EXPECT_EQ(Names(joined), file.names) << what;
                        if (!doubtful) {
                            EXPECT_EQ(Names(apart), file.names) << what;
                        }
                    }
    EXPECT_EQ(askedWrongly, 0) << "of " << files;
    EXPECT_EQ(notAsked, 0) << "of " << files;
}

namespace fixedfiles {

void AddressOverLinesWithAComma(const Layout& layout, int n, Fields& fields) {
    if (n % 2 == 1) fields[layout.address] = "杭州市,西湖区\n" + fields[layout.address] + "\n前台";
}
// A remark opened by a quote that an inch mark two orders later closes.
void StrayQuote(const Layout& layout, int n, Fields& fields) {
    if (n == 2) fields[layout.remark] = "\"急件";
    if (n == 4) fields[layout.address + 1] = "显示器27\"";
}

}  // namespace fixedfiles

// A file whose quotes are a spreadsheet program's is read as quoted CSV, and a quoted cell over
// lines is named as the spreadsheet road names it where its lines read as order lines: a stray
// quote's. Well-formed exports, every field quoted or where needed, under a short header too, are
// not named.
TEST(FixedFormat, DoubtfulQuotesOfASpreadsheetsFileAreNamed) {
    using namespace fixedfiles;
    const Shape cellsOverLines = {"addresses over lines with commas", false, AddressOverLinesWithAComma, 0};
    const Shape stray = {"a stray quote", true, StrayQuote, 0};
    const struct {
        const char* what;
        const Shape& shape;
        Quoting quoting;
        bool shortHeader;
    } cases[] = {
        {"quoted where needed", cellsOverLines, Quoting::Minimal, false},
        {"every field quoted", cellsOverLines, Quoting::Every, false},
        {"quoted where needed under a short header", cellsOverLines, Quoting::Minimal, true},
        {"nothing quoted, a stray quote", stray, Quoting::None, false},
    };
    for (const Layout& layout : kLayouts)
        for (const auto& c : cases)
            for (const int orders : {5, 30})
                for (const bool leaveOut : {false, true}) {
                    Layout written = layout;
                    if (c.shortHeader) written.header = {"收件人", "电话"};
                    const File file = Write(written, c.shape, orders, leaveOut, c.quoting);
                    const std::string what = std::string(layout.name) + ", " + c.what + ", " + std::to_string(orders) +
                                             (leaveOut ? ", trailing empties left out" : "");
                    const auto read = ReadFixedFormat(file.text, "orders.csv");
                    const auto& doubts = read.doubts;
                    EXPECT_EQ(doubts.loneBreaks, 0u) << what;
                    ASSERT_EQ(doubts.cellOverLines.has_value(), c.shape.doubtful) << what;
                    EXPECT_EQ(read.rows.size(), static_cast<std::size_t>(doubts.orders)) << what;
                    if (!c.shape.doubtful) {
                        EXPECT_EQ(Names(read), file.names) << what;
                        continue;
                    }
                    // Read line by line, the file gives its writer's orders.
                    EXPECT_EQ(doubts.orders + doubts.cellOverLines->moreRowsByLines, orders) << what;
                    EXPECT_EQ(doubts.cellOverLines->firstLine, 3u) << what;
                    EXPECT_EQ(doubts.cellHeaders.at(doubts.cellOverLines->cell.column - 1), "备注") << what;
                }
}

namespace mixedlines {

// What the fixed road made of generated files, counted both ways.
struct Tally {
    int files = 0;
    int lost = 0, madeUp = 0;  // read otherwise than meant, nothing asked
    int askedUntrue = 0;       // an answer gives other orders than the question names
    // Asked where no answer gives the meant orders: doubtful breaks of one kind that the file
    // meant otherwise from one another (a line pasted in, a remark holding an order's line).
    int neitherAnswer = 0;
    int askedNeedlessly = 0;  // asked of a file whose every line reads one way only
    std::vector<std::string> faults;
};

// Whether each answer to the questions gives the orders they name; `meant` whether one gives the
// meant ones.
bool AnswersTrue(const qlktest::MixedLineFile& file, const qlk::exchange::FixedFormatFile& apart, bool& meant) {
    const auto& doubts = apart.doubts;
    if (doubts.cellOverLines) {
        meant = doubts.orders == file.orders || doubts.orders + doubts.cellOverLines->moreRowsByLines == file.orders;
        return static_cast<int>(apart.rows.size()) == doubts.orders;
    }
    meant = false;
    for (const bool joinFirst : {false, true})
        for (const bool joinWhole : {false, true}) {
            if ((joinFirst && doubts.loneBreaks == 0) || (joinWhole && doubts.wholeLinesBreaks == 0)) continue;
            const int named =
                (joinFirst ? doubts.ordersJoined : doubts.orders) - (joinWhole ? doubts.fewerJoiningWholeLines : 0);
            const auto read = ReadFixedFormat(file.text, file.name, joinFirst, joinWhole);
            if (static_cast<int>(read.rows.size()) != named) return false;
            meant = meant || named == file.orders;
        }
    return static_cast<int>(apart.rows.size()) == doubts.orders;
}

Tally ReadGenerated(std::uint64_t seed, int files) {
    qlktest::MixedLineFiles generated(seed);
    Tally tally;
    for (int i = 0; i < files; ++i) {
        const qlktest::MixedLineFile file = generated.Next();
        const auto apart = ReadFixedFormat(file.text, file.name);
        const auto& doubts = apart.doubts;
        const int read = static_cast<int>(apart.rows.size());
        ++tally.files;
        std::string fault;
        if (doubts.loneBreaks == 0 && !doubts.cellOverLines) {
            if (read < file.orders) ++tally.lost, fault = "lost";
            if (read > file.orders) ++tally.madeUp, fault = "made up";
        } else if (bool meant = false; !AnswersTrue(file, apart, meant)) {
            ++tally.askedUntrue, fault = "asked untrue";
        } else if (!meant) {
            ++tally.neitherAnswer, fault = "neither answer";
        } else if (!file.twoWays) {
            ++tally.askedNeedlessly, fault = "asked needlessly";
        }
        if (!fault.empty() && tally.faults.size() < 10)
            tally.faults.push_back(fault + ": " + file.what + ", " + std::to_string(file.orders) + " meant, " +
                                   std::to_string(read) + " read");
    }
    return tally;
}

std::string Faults(const Tally& tally) {
    std::string text;
    for (const std::string& fault : tally.faults) text += fault + "\n";
    return text;
}

}  // namespace mixedlines

// Files of mixed line ends and odd phones: nothing lost or made up without a question, a question
// only where a line reads both ways, and its counts are each answer's.
TEST(FixedFormat, MixedLineEndsNeitherLoseNorMakeUpOrdersUnasked) {
    const mixedlines::Tally tally = mixedlines::ReadGenerated(7, 400);
    EXPECT_EQ(tally.lost, 0) << mixedlines::Faults(tally);
    EXPECT_EQ(tally.madeUp, 0) << mixedlines::Faults(tally);
    EXPECT_EQ(tally.askedUntrue, 0) << mixedlines::Faults(tally);
    EXPECT_EQ(tally.askedNeedlessly, 0) << mixedlines::Faults(tally);
}

// The textcases' shapes one by one, each asked with an answer that gives its writer's orders: an
// address continued by a contact, a remark holding a whole order line, an order after a remark's
// lone LF whose phone is odd, a remark naming a recipient, a phone and an address where goods
// columns are mostly empty; an editor's LF lines after CR LF ones are not asked.
TEST(FixedFormat, LoneBreaksBeforeOrderLinesOfAnyShapeAreAsked) {
    const std::string header = "收件人,电话,地址,品名,规格,数量,备注\r\n";
    auto orders = [](int from, int to, const std::string& phone, const std::string& goods, const char* end,
                     bool remarks = true) {
        std::string text;
        for (int n = from; n < to; ++n)
            text += "客" + std::to_string(n) + "," + phone + ",浙江省杭州市西湖区文三路" + std::to_string(n) + "号," +
                    goods + "," + (remarks ? "请尽快" : "") + end;
        return text;
    };
    const std::string full = "杯子,白色,1", bare = "杯子,,";
    const struct {
        const char* what;
        std::string text;
        int meant;
        bool asked;
    } cases[] = {
        {"an address continued by a contact",
         header + orders(0, 5, "13800000000", full, "\r\n") +
             "客5,13800000005,浙江省杭州市西湖区文三路5号\n代收人王五,13912345678,杯子,白色,1,请尽快\r\n" +
             orders(6, 10, "13800000000", full, "\r\n"),
         10, true},
        {"a remark holding a whole order line",
         header + orders(0, 5, "13800000000", full, "\r\n") +
             "客5,13800000005,浙江省杭州市西湖区文三路5号,杯子,白色,1,同上一单\n客105,13900000001,上海市徐汇区1号,杯子,白色,"
             "1,\r\n" +
             orders(6, 10, "13800000000", full, "\r\n"),
         10, true},
        {"orders with an extension after a remark's LF",
         header + orders(0, 3, "13800000000", full, "\r\n") +
             "客3,13800000003,浙江省杭州市西湖区文三路3号,杯子,白色,1,加急\n" +
             orders(4, 8, "13800000000转123", full, "\n") + orders(8, 10, "13800000000", full, "\r\n"),
         10, true},
        {"an order with 无 after a Windows header",
         "收件人,电话,地址,品名,规格,数量,备注\r\n" + orders(0, 6, "无", full, "\n"), 6, false},
        {"an order masked after a Windows header",
         "收件人,电话,地址,品名,规格,数量,备注\r\n" + orders(0, 6, "138****0006", bare, "\n"), 6, false},
        {"a remark naming a recipient, a phone and an address, goods columns mostly empty",
         header + orders(0, 5, "13800000000", bare, "\r\n", false) +
             "客5,13800000005,浙江省杭州市西湖区文三路5号,杯子,,,改收件人\n李四,13912345678,北京市朝阳区建国路88号\r\n" +
             orders(6, 10, "13800000000", bare, "\r\n", false),
         10, true},
        {"an editor's LF lines after CR LF ones",
         header + orders(0, 5, "13800000000", full, "\r\n") + orders(5, 12, "13800000000", full, "\n"), 12, false},
        {"an editor's two short LF lines after CR LF ones",
         header + orders(0, 5, "13800000000", full, "\r\n") +
             "客5,13800000005,浙江省杭州市西湖区文三路5号,杯子\n客6,13800000006,浙江省杭州市西湖区文三路6号,杯子\n",
         7, false},
    };
    for (const auto& c : cases) {
        const auto apart = ReadFixedFormat(c.text, "orders.txt");
        const auto& doubts = apart.doubts;
        EXPECT_EQ(doubts.loneBreaks > 0, c.asked) << c.what;
        if (!c.asked) {
            EXPECT_EQ(apart.rows.size(), static_cast<std::size_t>(c.meant)) << c.what;
            continue;
        }
        const auto joined = ReadFixedFormat(c.text, "orders.txt", true);
        EXPECT_EQ(apart.rows.size(), static_cast<std::size_t>(doubts.orders)) << c.what;
        EXPECT_EQ(joined.rows.size(), static_cast<std::size_t>(doubts.ordersJoined)) << c.what;
        EXPECT_TRUE(doubts.orders == c.meant || doubts.ordersJoined == c.meant) << c.what;
    }
}

// The larger sweep, run by hand: QLK_SWEEP_FILES files (10,000 unless set) from QLK_SWEEP_SEED.
TEST(FixedFormatSweep, DISABLED_MixedLineEnds) {
    const char* files = std::getenv("QLK_SWEEP_FILES");
    const char* seed = std::getenv("QLK_SWEEP_SEED");
    const mixedlines::Tally tally =
        mixedlines::ReadGenerated(seed ? std::strtoull(seed, nullptr, 10) : 1, files ? std::atoi(files) : 10000);
    std::cout << tally.files << " files: " << tally.lost << " lost, " << tally.madeUp << " made up, "
              << tally.askedUntrue << " asked untrue, " << tally.neitherAnswer << " neither answer right, "
              << tally.askedNeedlessly << " asked needlessly\n"
              << mixedlines::Faults(tally);
}
