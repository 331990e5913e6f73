/*
 * Checks the reference data a freshly installed folder carries: region codes, the province list,
 * the surname file and the catalogue of print templates. The tests only read, each from its own
 * folder, and look for rules that hold across many rows, such as order, uniqueness and matching
 * ids. Many of them let SQL count the rows that break a rule and expect "0", so a failure gives
 * the number of offenders but not which they are.
 */
#include <gtest/gtest.h>
#include <iconv.h>

#include <fstream>
#include <iterator>
#include <set>

#include "support/ProgramFolder.h"
#include "support/SqliteProbe.h"

using qlktest::ProgramFolder;
using qlktest::Query;

namespace {

// Converts the text in one call and throws if a byte sequence is invalid or has no counterpart.
// The buffer of four times the input plus 16 leaves room for growth, as a two-byte GBK character
// takes three bytes in UTF-8. For 王 from UTF-8 to GBK it is 3*4+16 = 28 bytes, of which 26 stay
// unused, so the result is cut to 2.
std::string Convert(const std::string& text, const char* from, const char* to) {
    // iconv_open takes the target first, the reverse of this function's own order.
    iconv_t cd = iconv_open(to, from);
    std::string out(text.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    char* dst = out.data();
    size_t outLeft = out.size();
    size_t rc = iconv(cd, &in, &inLeft, &dst, &outLeft);
    // Closed before the result is examined, so the throw does not leak the descriptor.
    iconv_close(cd);
    if (rc == size_t(-1)) throw std::runtime_error("not convertible");
    out.resize(out.size() - outLeft);
    return out;
}

}  // namespace

TEST(RegionData, MunicipalitiesCarryTheirOwnCityName) {
    ProgramFolder folder;
    for (std::string city : {"北京市", "上海市", "天津市", "重庆市"}) {
        auto rows = Query(folder.OrderDb(), "select distinct 城市 from code where 省份=?1", {city});
        // Exactly one distinct city is allowed for each municipality; the assertion also protects
        // the access to rows[0].
        ASSERT_EQ(rows.size(), 1u) << city;
        EXPECT_EQ(rows[0][0], city);
    }
    // The placeholders 市辖区 and 县 may not stand as a city, and no row may lack its district.
    EXPECT_EQ(Query(folder.OrderDb(), "select count(*) from code where 城市 in ('市辖区','县') or 地区=''")[0][0], "0");
}

TEST(RegionData, RowsStandInCodeOrderWithoutRepeats) {
    ProgramFolder folder;
    // Ordering by rowid reads the rows as they are stored, so the order of the data itself is
    // tested and not one made by the query.
    auto codes = Query(folder.OrderDb(), "select 代码 from code order by rowid");
    ASSERT_GT(codes.size(), 2500u);
    std::set<std::string> seen;
    for (size_t i = 0; i < codes.size(); ++i) {
        EXPECT_EQ(codes[i][0].size(), 6u) << codes[i][0];
        EXPECT_TRUE(seen.insert(codes[i][0]).second) << "repeated " << codes[i][0];
        if (i) {
            // Codes are compared as text, which agrees with their numeric order because each has
            // six characters.
            EXPECT_LT(codes[i - 1][0], codes[i][0]);
        }
    }
}

TEST(RegionData, ProvinceListHasAllProvinceLevelNames) {
    ProgramFolder folder;
    // The province list is in the backup file while the region codes are in the order file, so the
    // two must be kept in step by hand.
    auto provinces = Query(folder.BackupDb(), "select 省 from sheng");
    EXPECT_EQ(provinces.size(), 34u);
    auto unknown = Query(folder.OrderDb(), "select distinct 省份 from code");
    std::set<std::string> names;
    for (auto& row : provinces) names.insert(row[0]);
    // Checked in one direction only: a province in sheng may have no region rows, but not the
    // reverse.
    for (auto& row : unknown) EXPECT_TRUE(names.count(row[0])) << row[0] << " is not in sheng";
}

TEST(SurnameList, IsGbkAndRoundTrips) {
    ProgramFolder folder;
    std::ifstream in(folder.File("nav.dc"), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty());
    // The file must open with a separator, so that even the first surname has one in front and a
    // search for the name between two spaces can find it.
    EXPECT_TRUE(bytes[0] == ' ' || bytes[0] == '\r' || bytes[0] == '\n');
    std::string utf8 = Convert(bytes, "GBK", "UTF-8");
    // Converting there and back must give the same bytes, which shows that no character was lost
    // or replaced on the way.
    EXPECT_EQ(Convert(utf8, "UTF-8", "GBK"), bytes);
    EXPECT_NE(utf8.find(" 王 "), std::string::npos);
}

TEST(TemplateCatalogue, EveryCourierOfTheChoiceHasItsThermalTemplates) {
    ProgramFolder folder;
    const char* couriers[] = {"EMS",  "邮政",     "邮政包裹", "顺丰",     "中通",     "圆通",    "极兔(百世)",
                              "极兔", "韵达",     "韵达快运", "申通",     "天天",     "德邦",    "优速",
                              "安能", "快捷",     "宅急送",   "壹米滴答", "京广速递", "D速物流", "联邦",
                              "跨越", "顺心捷达", "天地华宇", "速尔",     "远成",     "九曵"};
    for (std::string courier : couriers) {
        // Ids ending in 0 are a courier's default templates, and sort must put the plain one
        // before the Pinduoduo one. From zto0 the code expects pddzto0 beside it, then takes the
        // stem zto and looks for the companions ztocn-1 and pddzto-1.
        auto defaults = Query(folder.OrderDb(),
                              "select id, numbo from report where gname=?1 and \"group\"='热敏' and id like '%0' "
                              "order by sort",
                              {courier});
        ASSERT_EQ(defaults.size(), 2u) << courier;
        const std::string& taobao = defaults[0][0];
        const std::string& pdd = defaults[1][0];
        EXPECT_EQ(defaults[0][1], "") << courier;
        EXPECT_EQ(pdd, "pdd" + taobao) << courier;
        EXPECT_EQ(defaults[1][1], "PD") << courier;
        const std::string stem = taobao.substr(0, taobao.size() - 1);
        for (const std::string& companion : {stem + "cn-1", "pdd" + stem + "-1"})
            EXPECT_EQ(Query(folder.OrderDb(), "select gname from report where id=?1", {companion}),
                      (qlktest::Rows{{courier}}))
                << companion;
    }
    // Freight request variants follow "ky0"/"kycn" in the id: only freight couriers carry them.
    EXPECT_EQ(Query(folder.OrderDb(),
                    "select distinct gname from report where substr(id,2) like '%ky0%' or substr(id,2) like '%kycn%' "
                    "order by gname"),
              (qlktest::Rows{{"壹米滴答"}, {"韵达快运"}}));
}

TEST(TemplateCatalogue, NamesAndIdsAreUniqueAndTheRequestVariantsExist) {
    ProgramFolder folder;
    // The total less the distinct values is 0 only without repeats. As count(distinct) skips
    // NULLs, a missing name or id fails too.
    EXPECT_EQ(
        Query(folder.OrderDb(), "select count(*) - count(distinct name), count(*) - count(distinct id) from report"),
        (qlktest::Rows{{"0", "0"}}));
    for (std::string id : {"sffw-1", "sffw-2", "ydkycn-2", "ydky0", "ymddky0", "pddydkycn-2", "pddydky0", "pddymddky0"})
        EXPECT_EQ(Query(folder.OrderDb(), "select count(*) from report where id=?1", {id})[0][0], "1") << id;
    EXPECT_EQ(Query(folder.OrderDb(), "select count(*) from report where 默认=1 and \"group\"='发货单'")[0][0], "1");
    EXPECT_EQ(Query(folder.OrderDb(), "select count(*) from report where \"group\"='多打'")[0][0] != "0", true);
    // A new catalogue starts with index -1, a zjid and an empty cmid; a row that differs in one of
    // them is counted.
    EXPECT_EQ(
        Query(folder.OrderDb(), "select count(*) from report where \"index\"<>-1 or zjid is null or cmid<>''")[0][0],
        "0");
    // Pinduoduo templates carry their standard-template address; Cainiao ones their number.
    EXPECT_EQ(
        Query(folder.OrderDb(), "select count(*) from report where id like 'pdd%' and (pturl='' or numbo<>'PD')")[0][0],
        "0");
    EXPECT_EQ(Query(folder.OrderDb(),
                    "select count(*) from report where \"group\"='热敏' and id not like 'pdd%' and did=''")[0][0],
              "0");
}
