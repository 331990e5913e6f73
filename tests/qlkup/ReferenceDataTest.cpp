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

std::string Convert(const std::string& text, const char* from, const char* to) {
    iconv_t cd = iconv_open(to, from);
    std::string out(text.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    char* dst = out.data();
    size_t outLeft = out.size();
    size_t rc = iconv(cd, &in, &inLeft, &dst, &outLeft);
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
        ASSERT_EQ(rows.size(), 1u) << city;
        EXPECT_EQ(rows[0][0], city);
    }
    EXPECT_EQ(Query(folder.OrderDb(), "select count(*) from code where 城市 in ('市辖区','县') or 地区=''")[0][0], "0");
}

TEST(RegionData, RowsStandInCodeOrderWithoutRepeats) {
    ProgramFolder folder;
    auto codes = Query(folder.OrderDb(), "select 代码 from code order by rowid");
    ASSERT_GT(codes.size(), 2500u);
    std::set<std::string> seen;
    for (size_t i = 0; i < codes.size(); ++i) {
        EXPECT_EQ(codes[i][0].size(), 6u) << codes[i][0];
        EXPECT_TRUE(seen.insert(codes[i][0]).second) << "repeated " << codes[i][0];
        if (i) EXPECT_LT(codes[i - 1][0], codes[i][0]);
    }
}

TEST(RegionData, ProvinceListHasAllProvinceLevelNames) {
    ProgramFolder folder;
    auto provinces = Query(folder.BackupDb(), "select 省 from sheng");
    EXPECT_EQ(provinces.size(), 34u);
    auto unknown = Query(folder.OrderDb(), "select distinct 省份 from code");
    std::set<std::string> names;
    for (auto& row : provinces) names.insert(row[0]);
    for (auto& row : unknown) EXPECT_TRUE(names.count(row[0])) << row[0] << " is not in sheng";
}

TEST(SurnameList, IsGbkAndRoundTrips) {
    ProgramFolder folder;
    std::ifstream in(folder.File("nav.dc"), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty());
    EXPECT_TRUE(bytes[0] == ' ' || bytes[0] == '\r' || bytes[0] == '\n');
    std::string utf8 = Convert(bytes, "GBK", "UTF-8");
    EXPECT_EQ(Convert(utf8, "UTF-8", "GBK"), bytes);
    EXPECT_NE(utf8.find(" 王 "), std::string::npos);
}
