// Which road a file takes, how import files are decoded, and the keys of imported orders.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "exchange/domain/GbkText.h"
#include "exchange/domain/ImportKeys.h"
#include "exchange/domain/ImportRoad.h"
#include "platform/text/Gbk.h"
#include "support/Encoded.h"
#include "support/ProgramFolder.h"

namespace {

using qlk::exchange::ImportKind;
using qlk::exchange::ImportRoad;

TEST(ImportRoad, KindNameAndFirstBytes) {
    qlktest::ProgramFolder folder(qlktest::ProgramFolder::Empty{});
    const std::string header1 = qlk::gbk::FromUtf8("收件人,电话,地址,品名,规格\r\n张三,1\r\n");
    const std::string header2 = qlk::gbk::FromUtf8("收件人,电话,省,市,区县,乡镇街道具体地址,品名,规格,数量,单价\r\n");
    const std::string bomHeader = "\xEF\xBB\xBF" + std::string("收件人,电话,地址,品名\r\n");
    const std::string other = qlk::gbk::FromUtf8("订单号,收件人,地址\r\n");
    // A spreadsheet program's tab-separated texts: "Unicode text" (UTF-16 with its mark) and GBK.
    const std::string unicodeText =
        "\xFF\xFE" + qlktest::Encoded("订单号\t收件人\t地址\r\nA1\t张三\t北京市朝阳区\r\n", "UTF-16LE");
    const std::string gbkTabs = qlk::gbk::FromUtf8("订单号\t收件人\t地址\r\n");
    // The fixed layout saved by Notepad as "Unicode": its commas make it no tab-separated text.
    const std::string notepadUnicode =
        "\xFF\xFE" + qlktest::Encoded("张三,13800138000,北京市\t朝阳区,书,,1\r\n", "UTF-16LE");
    // And typed with full-width commas, which separate a .txt's fields.
    const std::string fullWidthCommas = qlk::gbk::FromUtf8("张三，13800138000，北京市\t朝阳区，书，，1\r\n");
    struct Content {
        const char* name;
        std::string bytes;
    } contents[] = {{"header1", header1},        {"header2", header2},
                    {"bom", bomHeader},          {"other", other},
                    {"short", "收件"},           {"missing", ""},
                    {"unicode", unicodeText},    {"tabs", gbkTabs},
                    {"notepad", notepadUnicode}, {"full-width", fullWidthCommas}};
    struct Name {
        const char* ending;
        // The normal kind's road for a file of a fixed header, for a tab-separated text and for
        // any other file.
        ImportRoad fixed, tabs, others;
    } names[] = {
        {".csv", ImportRoad::FixedFormat, ImportRoad::AnyFormat, ImportRoad::AnyFormat},
        {".CSV", ImportRoad::FixedFormat, ImportRoad::AnyFormat, ImportRoad::AnyFormat},
        {".Csv", ImportRoad::FixedFormat, ImportRoad::AnyFormat, ImportRoad::FixedFormat},
        {".txt", ImportRoad::FixedFormat, ImportRoad::AnyFormat, ImportRoad::FixedFormat},
        {".xlsx", ImportRoad::AnyFormat, ImportRoad::AnyFormat, ImportRoad::AnyFormat},
        {".XLS", ImportRoad::AnyFormat, ImportRoad::AnyFormat, ImportRoad::AnyFormat},
        {".Xls", ImportRoad::FixedFormat, ImportRoad::AnyFormat, ImportRoad::FixedFormat},
    };
    for (const Content& content : contents) {
        for (const Name& name : names) {
            const auto path = folder.File(std::string(content.name) + name.ending).string();
            if (std::string(content.name) != "missing") std::ofstream(path, std::ios::binary) << content.bytes;
            const bool fixedHeader = content.bytes == header1 || content.bytes == header2;
            const bool tabs = content.bytes == unicodeText || content.bytes == gbkTabs;
            const std::string what = std::string(content.name) + name.ending;
            EXPECT_EQ(ChooseImportRoad(ImportKind::Normal, path), fixedHeader ? name.fixed
                                                                  : tabs      ? name.tabs
                                                                              : name.others)
                << what;
            EXPECT_EQ(ChooseImportRoad(ImportKind::Weidian, path), ImportRoad::AnyFormat) << what;
            EXPECT_EQ(ChooseImportRoad(ImportKind::JD, path), ImportRoad::AnyFormat) << what;
            EXPECT_EQ(ChooseImportRoad(ImportKind::Encrypted, path), ImportRoad::ExchangeFile) << what;
        }
    }
}

TEST(GbkText, PositionsInGbkBytesCutsOnWholeCharacters) {
    const qlk::exchange::GbkText text("ab北京市c");
    EXPECT_EQ(text.Length(), 9);
    EXPECT_EQ(text.Find("京"), 5);
    EXPECT_EQ(text.Find("市c"), 7);
    EXPECT_EQ(text.Find("x"), 0);
    EXPECT_EQ(text.Sub(2, 5), "b北");  // 京 is cut at byte 5: left out
    EXPECT_EQ(text.Prefix(4), "ab北");
    EXPECT_EQ(text.From(5), "京市c");
    EXPECT_EQ(text.Sub(4, 5), "");
}

TEST(ImportKeys, FifteenCharactersAndNeverRepeated) {
    qlk::exchange::ImportKeys keys;
    const std::int64_t now = 1702281600;  // the clock stands still: rows come faster than seconds
    std::set<std::string> seen;
    for (int run = 0; run < 2; ++run) {
        keys.BeginRun();
        for (int counter = 1; counter <= 2500; ++counter) {
            const std::string key = keys.Next(counter, now, 4200 + counter);
            ASSERT_EQ(key.size(), 15u) << key;
            EXPECT_TRUE(seen.insert(key).second) << "repeated " << key;
        }
    }
    // The seconds part follows the clock when it is ahead, and the counter's last three digits
    // and the tick's last two stand at the end.
    keys.BeginRun();
    EXPECT_EQ(keys.Next(1007, now + 100, 123456), std::to_string(now + 100) + "00756");
}

}  // namespace
