// The goods catalogue's rules without the settings page: the pages a refresh asks for and when it
// stops, and what a refresh writes into the archive file's catalogue.
#include <gtest/gtest.h>

#include "OrderRows.h"
#include "contents/domain/GoodsTable.h"
#include "platform/data/ADO.h"
#include "support/ProgramFolder.h"
#include "support/SqliteProbe.h"

namespace {

using qlk::contents::FetchGoodsList;
using qlk::contents::GoodsFetch;
using qlktest::Query;
using qlktest::Rows;

// A router page of `count` goods numbered from `first`, with the list's total when given.
std::string PddPage(int first, int count, int total = -1) {
    // The names carry the same number as the ids, so each item is distinct across pages as long as
    // the ranges do not overlap.
    std::string goods;
    for (int i = 0; i < count; ++i)
        goods += std::string(goods.empty() ? "" : ",") + R"({"goods_id":)" + std::to_string(first + i) +
                 R"(,"goods_name":"商品)" + std::to_string(first + i) + R"("})";
    // A negative total leaves total_count out altogether, which forces the fetch to judge by the
    // page's length alone.
    return R"({"goods_list_get_response":{)" + (total >= 0 ? R"("total_count":)" + std::to_string(total) + "," : "") +
           R"("goods_list":[)" + goods + "]}}";
}

// A page is full at 100 goods. In the third case the total of 100 is reached on page one, so the
// five goods scripted for page two must never be asked for.
TEST(GoodsFetch, RouterPagesAreReadUntilAShortPageOrTheTotal) {
    struct Case {
        const char* what;
        std::vector<std::string> pages;
        int asked;
        std::size_t goods;
    };
    const Case cases[] = {
        {"a short first page", {PddPage(1, 3)}, 1, 3},
        {"a full page, then a short one", {PddPage(1, 100), PddPage(101, 2)}, 2, 102},
        {"the total reached on a full page", {PddPage(1, 100, 100), PddPage(101, 5)}, 1, 100},
        {"an empty page after full ones", {PddPage(1, 100), "{}"}, 2, 100},
    };
    for (const Case& c : cases) {
        int asked = 0;
        const auto result = FetchGoodsList("PIN_DUO_DUO", [&](int page) {
            ++asked;
            // Pages are counted from 1 and asked for one by one, without gaps or repeats.
            EXPECT_EQ(page, asked) << c.what;
            // A request past the scripted pages gets an empty object, so asking too often fails
            // the count below and does not read beyond the vector.
            return page <= static_cast<int>(c.pages.size()) ? c.pages[static_cast<std::size_t>(page) - 1] : "{}";
        });
        EXPECT_EQ(result.outcome, GoodsFetch::Goods) << c.what;
        EXPECT_EQ(asked, c.asked) << c.what;
        EXPECT_EQ(result.items.size(), c.goods) << c.what;
    }
}

// Page one is full and has no total, so page two is always asked for. Whatever goes wrong there
// must also discard the 100 goods already read.
TEST(GoodsFetch, AnAuthorisationRequestOrABrokenPageEndsTheRefreshWithNoGoods) {
    struct Case {
        std::string secondPage;
        GoodsFetch outcome;
    };
    // A thousand nested arrays check that deep input is refused as a bad structure.
    const std::string deep = R"({"goods_id":)" + std::string(1000, '[') + std::string(1000, ']') + "}";
    // The total is 2^64 - 1, above the largest signed 64-bit value of 9223372036854775807. It has
    // to be refused even though the goods beside it are well formed.
    const std::string pastInt64 = R"({"goods_list_get_response":{"total_count":18446744073709551615,"goods_list":[)"
                                  R"({"goods_id":1,"goods_name":"杯"}]}})";
    for (const Case& c : {Case{R"({"error_response":{"code":10019}})", GoodsFetch::Reauthorise},
                          Case{R"({"goods_id":[)", GoodsFetch::BadStructure}, Case{deep, GoodsFetch::BadStructure},
                          Case{pastInt64, GoodsFetch::BadStructure},
                          Case{R"({"goods_list":[{"goods_id":2,"goods_name":"杯"},{"goods_id":-1,"goods_name":"碗"}]})",
                               GoodsFetch::BadStructure}}) {
        const auto result =
            FetchGoodsList("PIN_DUO_DUO", [&](int page) { return page == 1 ? PddPage(1, 100) : c.secondPage; });
        EXPECT_EQ(result.outcome, c.outcome) << c.secondPage;
        EXPECT_TRUE(result.items.empty()) << "goods of the pages before are not half stored";
    }
    // An empty object as the first page means no goods, whereas after a full page it simply ends
    // the list with success.
    EXPECT_EQ(FetchGoodsList("PIN_DUO_DUO", [](int) { return std::string("{}"); }).outcome, GoodsFetch::NoGoods);
    // The negative id is tried as an integer and as a decimal, since a check on one number form
    // could miss the other.
    for (const char* id : {"-1", "-1.0"}) {
        const auto taobao = FetchGoodsList(
            "TB", [&](int) { return std::string(R"({"items":{"item":[{"num_iid":)") + id + R"(,"title":"杯子"}]}})"; });
        EXPECT_EQ(taobao.outcome, GoodsFetch::BadStructure) << id;
        EXPECT_TRUE(taobao.items.empty()) << id;
    }
}

// The callback ignores the page number and would give the same reply again, so a second request
// would show in the count. The numeric id 5 comes out as text.
TEST(GoodsFetch, ATaobaoShopsListIsOneReply) {
    int asked = 0;
    const auto result = FetchGoodsList("TB", [&](int) {
        ++asked;
        return std::string(R"({"items_onsale_get_response":{"items":{"item":[{"num_iid":5,"title":"杯子"}]}}})");
    });
    EXPECT_EQ(asked, 1);
    ASSERT_EQ(result.items.size(), 1u);
    EXPECT_EQ(result.items[0].zid, "5");
    EXPECT_EQ(result.items[0].title, "杯子");
}

// The rules run here against a real archive file over their own connection, without starting the
// program.
class GoodsRefreshStore : public ::testing::Test {
protected:
    GoodsRefreshStore() {
        archive_.SetConnectionString(folder_.BackupDb().string());
        archive_.Open();
    }
    void AddGoods(const std::string& zid, const std::string& title, const std::string& shortName, int type,
                  const std::string& shop) {
        qlktest::InsertOrderRow(folder_.BackupDb(),
                                {{"zid", zid},
                                 {"品名", title},
                                 {"简称", shortName},
                                 {"modi", "1"},
                                 {"type", std::to_string(type)},
                                 {"shop", shop},
                                 {"lb", "TB"}},
                                "jxc_citem");
    }

    // The connection is declared after the folder, so it is destroyed first, before the folder
    // that holds its file.
    qlktest::ProgramFolder folder_;
    TADOConnection archive_;
};

// The four rows differ in one respect each: named by the refresh, without an id, on the other
// list, and in another shop. Only the first two may change.
TEST_F(GoodsRefreshStore, NamedGoodsShowKeepingTheirShortNamesAndTheRestOfTheListIsHidden) {
    AddGoods("1001", "旧标题", "短袖", 0, "店A");
    AddGoods("", "手工加的", "手工", 0, "店A");
    AddGoods("1001", "下架的同款", "下架简称", 1, "店A");
    AddGoods("2002", "别店的", "别店", 0, "店B");
    const qlk::contents::GoodsShop shop{"店A", "TB", false};
    // TDateTime counts days from 1899-12-30, so 45000.5 is noon on 2023-03-15. Only rows the
    // refresh names get this time; the hidden row keeps its empty one.
    qlk::contents::StoreGoodsRefresh(archive_, shop, 0, {{"1001", "新标题"}, {"3003", "新商品"}}, TDateTime(45000.5));
    EXPECT_EQ(
        Query(folder_.BackupDb(), "select shop, zid, 品名, 简称, type, modi, modified from jxc_citem order by id"),
        (Rows{{"店A", "1001", "新标题", "短袖", "0", "1", "2023-03-15 12:00:00"},
              {"店A", "", "手工加的", "手工", "0", "0", ""},
              {"店A", "1001", "下架的同款", "下架简称", "1", "1", ""},
              {"店B", "2002", "别店的", "别店", "0", "1", ""},
              {"店A", "3003", "新商品", "新商品", "0", "1", "2023-03-15 12:00:00"}}));
}

TEST_F(GoodsRefreshStore, TheAllShopsRowListsEveryShopOfItsKindAndHiddenRowsOnlyForARefresh) {
    AddGoods("1001", "店A的", "", 0, "店A");
    AddGoods("2002", "店B的", "", 0, "店B");
    AddGoods("3003", "店A在库的", "", 1, "店A");
    // Hiding shop B's only row makes the result depend on the last argument of the statement.
    qlktest::Execute(folder_.BackupDb(), "update jxc_citem set modi=0 where zid='2002'");
    // The generated statement is run, not compared as text, so the SQL may change as long as it
    // selects the same rows.
    auto listed = [&](const qlk::contents::GoodsShop& shop, int listType, bool hiddenToo) {
        TADOQuery goods(archive_);
        goods.SetSQL(qlk::contents::GoodsListStatement(shop, listType, hiddenToo));
        goods.Open();
        std::vector<std::string> names;
        for (goods.First(); !goods.Eof(); goods.Next()) names.push_back(goods.FieldByName("品名")->AsString());
        return names;
    };
    using Names = std::vector<std::string>;
    // No goods row has this shop name. With the flag set the rows must be picked by kind, or the
    // list would be empty.
    const qlk::contents::GoodsShop all{"全部淘宝", "TB", true};
    EXPECT_EQ(listed(all, 0, false), (Names{"店A的"})) << "every shop's shown goods of the kind";
    EXPECT_EQ(listed({"店B", "TB", false}, 0, false), Names{});
    EXPECT_EQ(listed({"店B", "TB", false}, 0, true), (Names{"店B的"})) << "a refresh reaches the hidden rows";
    EXPECT_EQ(listed({"店A", "TB", false}, 1, false), (Names{"店A在库的"}));
    EXPECT_EQ(listed({"店A", "PIN_DUO_DUO", false}, 0, false), Names{}) << "another kind's rows are not the shop's";
}

}  // namespace
