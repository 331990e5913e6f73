// The goods list of the settings page: refresh from the platforms, the failure table, and the
// page's editing commands, checked in the archive file and in the grid.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QTableView>

#include "OrderRows.h"
#include "core/Unit1.h"
#include "core/Unit14.h"
#include "entry/Unit10.h"
#include "platform/text/Gbk.h"
#include "shops/Unit31.h"
#include "support/StartedProgram.h"

namespace {

using qlktest::FakeReply;
using qlktest::InsertOrderRow;
using qlktest::ProgramFolder;
using qlktest::Query;
using qlktest::Rows;
using qlktest::StartedProgram;

// The seed rows go into the two files before the program starts, so it opens on them. Goods reads
// the archive file itself and shows what was stored, while GridTitles reads the memory table
// behind the grid and shows what the user sees. Tests check both, because a hidden row is still in
// the file.
class GoodsPage : public ::testing::Test {
protected:
    void SetUp() override {
        // The two sess values differ so that a request body shows which shop a refresh acted for.
        qlktest::Execute(folder_.OrderDb(),
                         "insert into tuser (用户名, 密码, type, lb, sort, sess, ver) values "
                         "('淘宝店', '1', 'TB', '淘宝', 1, 'tok-tb', 1);"
                         "insert into tuser (用户名, 密码, type, lb, sort, sess, ver) values "
                         "('拼多多店', '0', 'PIN_DUO_DUO', '拼多多', 2, 'tok-pdd', 1);");
        // Earlier goods of the Taobao shop: one the platform still lists, one typed by hand.
        AddGoods("1001", "旧标题", "短袖", 0, "淘宝店", "TB");
        // With an empty zid no reply can name this row, so an on-sale refresh hides it by setting
        // modi to 0 and does not delete it.
        AddGoods("", "手工加的", "手工", 0, "淘宝店", "TB");
        // This row shares zid 1001 with the on-sale row but has type 1. A refresh that matched on
        // the id alone would change both.
        AddGoods("1001", "下架的同款", "下架简称", 1, "淘宝店", "TB");
        // Starting comes last, after all the shared rows are in the files.
        program_.Start();
    }

    // The row is written straight into the archive file, past the program's open queries. Tests
    // that add rows after the start do so before choosing the shop. The default modi of 1 makes a
    // row a shown one.
    void AddGoods(const std::string& zid, const std::string& title, const std::string& shortName, int type,
                  const std::string& shop, const std::string& lb, int modi = 1) {
        InsertOrderRow(folder_.BackupDb(),
                       {{"zid", zid},
                        {"品名", title},
                        {"简称", shortName},
                        {"modi", std::to_string(modi)},
                        {"type", std::to_string(type)},
                        {"shop", shop},
                        {"lb", lb}},
                       "jxc_citem");
    }

    // Locate only moves the shop query, so the close-up handler is called by hand, as if the user
    // had picked the shop from the box. A failed assertion leaves this helper only, and the
    // calling test goes on.
    void ChooseShop(const std::string& name) {
        ASSERT_TRUE(Form1->ADOQuerya->Locate("用户名", Variant(name)));
        Form1->DBLookupComboBox1CloseUp(Form1->DBLookupComboBox1);
    }

    // The tests index this result, so its order matters: on-sale rows first, then off-shelf rows,
    // each in order of insertion. With the seeds alone the off-shelf row is at index 2, and one
    // new on-sale row moves it to 3. Within a row, column 2 is the short name and column 4 is
    // modi.
    Rows Goods(const std::string& shop) {
        return Query(folder_.BackupDb(),
                     "select zid, 品名, 简称, type, modi from jxc_citem where shop=? order by type, id", {shop});
    }

    std::vector<std::string> GridTitles() {
        std::vector<std::string> titles;
        TMemTableEh& grid = *Form1->MemTableEh2;
        for (int row = 0; row < grid.RecordCount(); ++row)
            titles.push_back(grid.RowValue(row, grid.FieldByName("品名")->Index()).ToString());
        return titles;
    }

    qlktest::FakeHttpServer& Server() { return program_.Server(); }

    // The folder must be declared before the program, which is built from it. Members are
    // destroyed in reverse order, so the program ends while its files still exist.
    ProgramFolder folder_;
    StartedProgram program_{folder_};
};

// "乗" is 0x81 0x5C in GBK: its second byte escapes the closing quote, so the reply parses only
// once it is converted to UTF-8.
const std::string kGbkOnlyReply =
    qlk::gbk::FromUtf8(R"({"items_onsale_get_response":{"items":{"item":[)"
                       R"({"num_iid":1001,"title":"纯棉短袖T恤"},{"num_iid":2002,"title":"日式乗"}]}}})");

// The two replies scripted for one address are used up in order, one for each click. The first
// names 1001 and 2002: the known row gets the new title and keeps its short name, and the new row
// takes its title as short name.
TEST_F(GoodsPage, TaobaoRefreshShowsTheNamedGoodsKeepsShortNamesAndHidesTheRest) {
    ChooseShop("淘宝店");
    Server().Script("/qlkdata/qk/itemon.jsp", FakeReply{.body = kGbkOnlyReply});
    // This reply spreads its goods over two arrays with different names, and gives one id as text.
    // Both arrays are expected in the catalogue.
    Server().Script(
        "/qlkdata/qk/itemon.jsp",
        FakeReply{.body = qlk::gbk::FromUtf8(R"({"items":[{"num_iid":"0","title":"x"}],)"
                                             R"("list":[{"title":"无编号"},{"num_iid":1001,"title":"T恤"}]})")});
    Form1->SpeedButton16->Click();

    const auto requests = Server().RequestsTo("/qlkdata/qk/itemon.jsp");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].body, "sess=tok-tb");
    EXPECT_EQ(Form1->ReplyConvertedToUtf8, 1);
    EXPECT_EQ(Goods("淘宝店"), (Rows{{"1001", "纯棉短袖T恤", "短袖", "0", "1"},
                                     {"", "手工加的", "手工", "0", "0"},
                                     {"2002", "日式乗", "日式乗", "0", "1"},
                                     {"1001", "下架的同款", "下架简称", "1", "1"}}));
    // The hand-typed row now has modi 0 and is missing here, although Goods still returns it.
    EXPECT_EQ(GridTitles(), (std::vector<std::string>{"纯棉短袖T恤", "日式乗"}));
    EXPECT_FALSE(Form14->Visible());
    EXPECT_EQ(Form1->GoodsListChanged, 1) << "the refresh's reload is not marked";
    EXPECT_TRUE(program_.Dialogs().Messages().empty());

    // A later refresh names other goods: the one not named is hidden again.
    Form1->SpeedButton16->Click();
    EXPECT_EQ(Form1->ReplyConvertedToUtf8, 0) << "a plain GBK reply parses as received";
    // Four rows plus the new id 0 make five. The new on-sale row has the highest id of its type,
    // so it stands at index 3 and the off-shelf row moves to 4.
    const Rows after = Goods("淘宝店");
    EXPECT_EQ(after[0], (std::vector<std::string>{"1001", "T恤", "短袖", "0", "1"}));
    EXPECT_EQ(after[2][4], "0") << "not named this time";
    EXPECT_EQ(after[3], (std::vector<std::string>{"0", "x", "x", "0", "1"})) << "a text of digits is an id too";
    EXPECT_EQ(after.size(), 5u) << "the element without an id is passed over";
}

// The radio button decides both the address that is asked and the type that is written. Only rows
// of type 1 may be retitled, added or hidden here.
TEST_F(GoodsPage, OffShelfRefreshAsksForTheOffShelfListAndWritesItsOwnRows) {
    ChooseShop("淘宝店");
    Form1->RadioButton2->SetChecked(true);
    EXPECT_EQ(Form1->RadioButton1->Tag(), 1);
    EXPECT_EQ(GridTitles(), (std::vector<std::string>{"下架的同款"}));
    // Here the array of goods stands directly under the root, without the response wrapper of the
    // on-sale reply.
    Server().Script("/qlkdata/qk/itemin.jsp",
                    FakeReply{.body = qlk::gbk::FromUtf8(R"({"items":[{"num_iid":3003,"title":"旧款"}]})")});
    Form1->SpeedButton16->Click();
    // 1001 is not in the reply, so its off-shelf row is hidden, while the on-sale row with the
    // same id keeps modi 1.
    EXPECT_EQ(Goods("淘宝店")[2], (std::vector<std::string>{"1001", "下架的同款", "下架简称", "1", "0"}));
    EXPECT_EQ(Goods("淘宝店")[3], (std::vector<std::string>{"3003", "旧款", "旧款", "1", "1"}));
    EXPECT_EQ(Goods("淘宝店")[0][4], "1") << "the on-sale list is not touched";
}

std::string RouterPage(const std::string& items, int total) {
    return R"({"goods_list_get_response":{"goods_list":[)" + items + R"(],"total_count":)" + std::to_string(total) +
           "}}";
}

// A page of the router's full size, goods ids from `firstId`.
std::string FullRouterPage(int firstId, int total) {
    std::string items;
    // The 100 elements equal the page_size that the request sends, so the page counts as full and
    // the next one is asked for.
    for (int i = 0; i < 100; ++i)
        items += (i ? "," : "") + std::string(R"({"goods_id":)") + std::to_string(firstId + i) +
                 R"(,"goods_name":"杯)" + std::to_string(i) + "\"}";
    return RouterPage(items, total);
}

// Row 77 is on neither page and must end hidden. Row 1000 is on the first page and must keep its
// short name.
TEST_F(GoodsPage, PinduoduoRefreshTakesEveryPageBeforeHidingAnything) {
    AddGoods("77", "旧的", "旧", 0, "拼多多店", "PIN_DUO_DUO");
    AddGoods("1000", "旧名", "杯0", 0, "拼多多店", "PIN_DUO_DUO");
    ChooseShop("拼多多店");
    // A full first page (one element without a name, one with nested goods ids) and a second.
    std::string first = R"({"goods_id":1000,"goods_name":"杯子0","sku_list":[{"goods_id":9}]},{"goods_id":1001})";
    // The loop starts at 2 because the elements 1000 and 1001 are written out above. The page then
    // has 100 elements of which 99 can be stored, and the second page is still expected to be
    // asked for.
    for (int i = 2; i < 100; ++i)
        first += R"(,{"goods_id":)" + std::to_string(1000 + i) + R"(,"goods_name":"杯子)" + std::to_string(i) + "\"}";
    // The total of 101 is the 100 elements of this page and the one of the next.
    Server().Script("/api/router", RouterPage(first, 101));
    Server().Script("/api/router", RouterPage(R"({"goods_id":2000,"goods_name":"杯盖"})", 101));
    Form1->SpeedButton16->Click();

    const auto requests = Server().RequestsTo("/api/router");
    ASSERT_EQ(requests.size(), 2u);
    for (int page = 1; page <= 2; ++page) {
        const std::string& body = requests[static_cast<std::size_t>(page - 1)].body;
        EXPECT_NE(body.find("type=pdd.goods.list.get"), std::string::npos) << body;
        // The fragment ends at the sign parameter, so its presence and place are checked but not
        // its value.
        EXPECT_NE(body.find("&access_token=tok-pdd&is_onsale=1&page=" + std::to_string(page) + "&page_size=100&sign="),
                  std::string::npos)
            << body;
    }
    // The rows are 77, 1000, the 98 new ones from 1002 to 1099, and 2000, which makes 101. Only 77
    // is hidden, so the sum of modi is 100.
    EXPECT_EQ(Query(folder_.BackupDb(), "select count(*), sum(modi) from jxc_citem where shop='拼多多店'"),
              (Rows{{"101", "100"}}));
    EXPECT_EQ(Query(folder_.BackupDb(), "select modi from jxc_citem where zid='77'"), (Rows{{"0"}}));
    EXPECT_EQ(Query(folder_.BackupDb(), "select 品名, 简称 from jxc_citem where zid in ('1000', '2000') order by zid"),
              (Rows{{"杯子0", "杯0"}, {"杯盖", "杯盖"}}));
    // Id 9 appears only inside the nested sku_list, and 1001 has no name, so neither may become a
    // row.
    EXPECT_EQ(
        Query(folder_.BackupDb(), "select count(*) from jxc_citem where shop='拼多多店' and zid in ('9', '1001')"),
        (Rows{{"0"}}));
}

// The first page holds 100 of 150 goods, so a second is needed, and that one is an error. None of
// the 100 goods already read may be stored, and row 77 must stay shown.
TEST_F(GoodsPage, PinduoduoPageThatAsksForAuthorisationChangesNothing) {
    AddGoods("77", "旧的", "旧", 0, "拼多多店", "PIN_DUO_DUO");
    ChooseShop("拼多多店");
    Server().Script("/api/router", FullRouterPage(500, 150));
    Server().Script("/api/router", R"({"error_response":{"error_code":10019,"error_msg":"access_token已过期"}})");
    // The answer is queued before the click, because the message comes up while the click is being
    // handled.
    program_.Dialogs().AnswerMessage(IDOK);
    Form1->SpeedButton16->Click();
    EXPECT_EQ(Goods("拼多多店"), (Rows{{"77", "旧的", "旧", "0", "1"}}));
    EXPECT_TRUE(Form31->Visible());
}

// An empty message decides two things in the test: no answer is queued, and any dialog at all is a
// failure.
struct FailureCase {
    const char* what;
    FakeReply reply;
    std::string message;  // empty: none
    std::string caption;
    bool opensShopManagement;
};

// GoogleTest finds this function by the argument's type and prints the label for a failing case,
// where it would otherwise dump the bytes of the struct.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.what; }

class GoodsRefreshFailure : public GoodsPage, public ::testing::WithParamInterface<FailureCase> {};

// The stored rows are compared with a snapshot taken just before the refresh, so changed titles,
// added rows and hidden rows all show up as a difference.
TEST_P(GoodsRefreshFailure, LeavesTheCatalogueAsItWas) {
    const FailureCase& c = GetParam();
    ChooseShop("淘宝店");
    const Rows before = Goods("淘宝店");
    Server().Script("/qlkdata/qk/itemon.jsp", c.reply);
    if (!c.message.empty()) program_.Dialogs().AnswerMessage(IDOK);
    Form1->SpeedButton16->Click();
    EXPECT_EQ(Goods("淘宝店"), before);
    // Both on-sale rows must still be shown, even the hand-typed one that a successful refresh
    // would hide.
    EXPECT_EQ(GridTitles(), (std::vector<std::string>{"旧标题", "手工加的"}));
    EXPECT_TRUE(Form1->ADOQuery4->Active()) << "the composers still find the shown goods";
    EXPECT_FALSE(Form14->Visible());
    EXPECT_EQ(Form31->Visible(), c.opensShopManagement);
    if (c.message.empty()) {
        EXPECT_TRUE(program_.Dialogs().Messages().empty());
    } else {
        ASSERT_EQ(program_.Dialogs().Messages().size(), 1u);
        EXPECT_EQ(program_.Dialogs().Messages()[0].text, c.message);
        EXPECT_EQ(program_.Dialogs().Messages()[0].caption, c.caption);
    }
}

// A well-formed reply without goods is a case of its own: it brings no message, and it must not be
// taken as an empty list that hides every row. Only the expired token opens the shop management.
INSTANTIATE_TEST_SUITE_P(
    Table, GoodsRefreshFailure,
    ::testing::Values(FailureCase{"server error", FakeReply{.status = 500, .body = ""},
                                  "数据获取失败！请检查网络是否已连接？", "提示信息", false},
                      FailureCase{"token expired",
                                  FakeReply{.body = R"({"error_response":{"code":27,"msg":"Invalid session"}})"},
                                  "首次使用或使用期限已到，需在基础设置-店铺管理中重新授权！", "提示信息", true},
                      FailureCase{"no goods in the list",
                                  FakeReply{.body = R"({"items_onsale_get_response":{"total_results":0}})"}, "", "",
                                  false},
                      FailureCase{"not JSON", FakeReply{.body = "num_iid=1001;title=x"}, "结构错误", "", false}));

// The local shop is passed over silently, while a row whose lb is 全部 is refused with a message. In
// neither case may a request go out.
TEST_F(GoodsPage, RefreshNeedsOnePlatformShop) {
    ASSERT_TRUE(Form1->ADOQuerya->Locate("用户名", Variant("admin")));
    Form1->SpeedButton16->Click();
    EXPECT_TRUE(program_.Dialogs().Messages().empty()) << "the local shop has no platform goods";

    qlktest::Execute(folder_.OrderDb(),
                     "insert into tuser (用户名, type, lb, sort) values ('淘宝店铺', 'TB', '全部', 0)");
    // The row was inserted behind the open query, which has to be run again before Locate can find
    // it.
    Form1->ADOQuerya->Close();
    Form1->ADOQuerya->Open();
    ChooseShop("淘宝店铺");
    program_.Dialogs().AnswerMessage(IDOK);
    Form1->SpeedButton16->Click();
    EXPECT_EQ(program_.Dialogs().MessageTexts(), std::vector<std::string>{"请分别选择相应店铺后再刷新！"});
    EXPECT_TRUE(Server().RequestsTo("/qlkdata/qk/itemon.jsp").empty());
}

// The shop can change while another page is open, so the goods box, the grid and the refresh must
// agree again whenever the goods page is entered.
TEST_F(GoodsPage, AfterTheLocalOrdersViewTheGoodsBoxShowsTheShopItsRefreshActsOn) {
    Form1->SpeedButton2->Click();
    ChooseShop("淘宝店");
    Form1->SpeedButton1->Click();
    Form1->SpeedButton78->Click();  // the local orders view selects the local shop
    Form1->SpeedButton2->Click();
    EXPECT_EQ(Form1->DBLookupComboBox2->Text(), "admin");
    // The seeded goods all belong to the Taobao shop, so the local shop's list is empty. Any title
    // here would be left over from the shop chosen before.
    EXPECT_EQ(GridTitles(), std::vector<std::string>{}) << "the local shop's goods, not the Taobao shop's";

    Form1->SpeedButton78->Click();
    Form1->SpeedButton1->Click();  // from the local view back to the Taobao shop's orders
    Form1->SpeedButton2->Click();
    EXPECT_EQ(Form1->DBLookupComboBox2->Text(), "淘宝店");
    Server().Script("/qlkdata/qk/itemon.jsp", FakeReply{.body = kGbkOnlyReply});
    Form1->SpeedButton16->Click();
    ASSERT_EQ(Server().RequestsTo("/qlkdata/qk/itemon.jsp").size(), 1u);
    // The sess value shows that the refresh acted for the shop named in the box.
    EXPECT_EQ(Server().RequestsTo("/qlkdata/qk/itemon.jsp")[0].body, "sess=tok-tb");
}

TEST_F(GoodsPage, AddInsertTypeSaveAndFillTheEntryGoodsList) {
    ChooseShop("淘宝店");
    Form1->RadioButton2->SetChecked(true);  // the stamp makes added rows on-sale rows anyway
    Form1->SpeedButton64->Click();
    EXPECT_EQ(Form1->GoodsEntryStage, 2);
    EXPECT_FALSE(Form1->DBGridEh2->EnterAsTab());
    // The first row had type 1 before the click, so adding a row also moves the row that was
    // current to the on-sale list. The new row is found by its title, which is still null.
    EXPECT_EQ(Query(folder_.BackupDb(), "select type from jxc_citem where 品名='下架的同款' or 品名 is null"),
              (Rows{{"0"}, {"0"}}))
        << "the finished row and the new empty one are stamped on-sale rows";

    TMemTableEh& grid = *Form1->MemTableEh2;
    grid.Edit();
    grid.FieldByName("品名")->SetAsString("新商品");
    grid.FieldByName("简称")->SetAsString("新");
    grid.Post();
    // This inserts a second row, which gets a title but no short name.
    Form1->SpeedButton71->Click();
    grid.Edit();
    grid.FieldByName("品名")->SetAsString("插入的");
    grid.Post();
    EXPECT_EQ(Form1->ContentsFormatChanged, 1) << "editing a goods row marks the format";

    // Saving sets both change flags back to 0 and also fills the entry form's list, which is read
    // below.
    Form1->SpeedButton18->Click();
    EXPECT_EQ(Form1->GoodsListChanged, 0);
    EXPECT_EQ(Form1->ContentsFormatChanged, 0);
    EXPECT_EQ(Query(folder_.BackupDb(),
                    "select 品名, 简称, type, modi from jxc_citem where 品名 in ('新商品','插入的') order by 品名"),
              (Rows{{"插入的", "", "0", "1"}, {"新商品", "新", "0", "1"}}));
    TStrings& entry = *Form10->ComboBox5->Items();
    std::vector<std::string> listed;
    for (int i = 0; i < entry.Count(); ++i) listed.push_back(entry.Strings(i));
    // A row is listed by its short name, or by its title when the short name is empty, as for 插入的.
    // The inserted row comes before the one that was added first.
    EXPECT_EQ(listed, (std::vector<std::string>{"下架简称", "插入的", "新"})) << "the list as the grid shows it";
}

TEST_F(GoodsPage, OneShortNameForAllAfterConfirmationAndDeleteWithoutOne) {
    ChooseShop("淘宝店");
    // The current row supplies the short name that the question offers, so the first row must be
    // selected for the text to read 短袖.
    Form1->MemTableEh2->First();
    program_.Dialogs().AnswerMessage(IDNO);
    Form1->SpeedButton69->Click();
    EXPECT_EQ(program_.Dialogs().Messages()[0].text, "确定把所有简称都改为\"短袖\"吗？");
    EXPECT_EQ(program_.Dialogs().Messages()[0].caption, "提示");
    EXPECT_EQ(Goods("淘宝店")[1][2], "手工");

    program_.Dialogs().AnswerMessage(IDYES);
    Form1->SpeedButton69->Click();
    EXPECT_EQ(Goods("淘宝店")[1][2], "短袖");
    EXPECT_EQ(Goods("淘宝店")[2][2], "下架简称") << "only the shown list";

    // Record numbers start at 1, so this selects the hand-typed row. Once it is gone the only row
    // left is number 1.
    Form1->MemTableEh2->SetRecNo(2);
    Form1->SpeedButton66->Click();
    EXPECT_EQ(GridTitles(), (std::vector<std::string>{"旧标题"}));
    EXPECT_EQ(Form1->MemTableEh2->RecNo(), 1);
    // Goods does not filter on modi, so going from three rows to two means the row was deleted
    // from the file and not just hidden.
    EXPECT_EQ(Goods("淘宝店").size(), 2u);
}

TEST_F(GoodsPage, OnlyTypingIsAChangeThatAsksToSaveOnLeavingThePage) {
    Form1->SpeedButton2->Click();
    ChooseShop("淘宝店");
    // The flag is cleared here so that only the steps below can set it.
    Form1->GoodsListChanged = 0;
    Form1->RadioButton2->SetChecked(true);
    Form1->RadioButton1->SetChecked(true);
    TMemTableEh& grid = *Form1->MemTableEh2;
    grid.Next();
    grid.First();
    grid.Edit();
    grid.Post();
    // A cell's editor closed on the text it opened with.
    QAbstractItemModel* cells = Form1->DBGridEh2->View()->model();
    // Column 1 of the grid is the short name.
    const QModelIndex shortName = cells->index(0, 1);
    // Writing back the cell's own text goes through the same path as typing, so the flag has to
    // depend on the value and not on the write.
    cells->setData(shortName, cells->data(shortName, Qt::EditRole), Qt::EditRole);
    EXPECT_EQ(Form1->GoodsListChanged, 0) << "switching lists, moving and an unchanged cell change nothing";
    Form1->SpeedButton1->Click();  // an unscripted question would fail here
    EXPECT_TRUE(program_.Dialogs().Messages().empty());

    Form1->SpeedButton2->Click();
    grid.Edit();
    grid.FieldByName("简称")->SetAsString("新简称");
    // The flag is already set here, before any Post, so leaving the page in the middle of an edit
    // also brings up the question.
    EXPECT_EQ(Form1->GoodsListChanged, 1);
    program_.Dialogs().AnswerMessage(IDNO);
    Form1->SpeedButton1->Click();
    EXPECT_EQ(program_.Dialogs().MessageTexts(), std::vector<std::string>{"库存商品信息已更改，是否保存？"});
}

// Adding a row sets the stage to 2 and each Enter lowers it by one. Only at 0 does Enter move on
// like Tab again.
TEST_F(GoodsPage, EnterStagesAfterAddingLeadToTheShortName) {
    ChooseShop("淘宝店");
    Form1->SpeedButton64->Click();
    WORD enter = VK_RETURN;
    Form1->DBGridEh2->OnKeyDown(Form1->DBGridEh2, enter, 0);
    EXPECT_EQ(Form1->GoodsEntryStage, 1);
    EXPECT_FALSE(Form1->DBGridEh2->EnterAsTab());
    Form1->DBGridEh2->OnKeyDown(Form1->DBGridEh2, enter, 0);
    EXPECT_EQ(Form1->GoodsEntryStage, 0);
    EXPECT_TRUE(Form1->DBGridEh2->EnterAsTab());

    EXPECT_FALSE(Form1->CheckBox84->Checked());
    // Column 1 must be selected first, because the key handler's effect on the check box is tested
    // for the short name column.
    Form1->DBGridEh2->SetSelectedIndex(1);
    WORD letter = 'A';
    Form1->DBGridEh2->OnKeyDown(Form1->DBGridEh2, letter, 0);
    EXPECT_TRUE(Form1->CheckBox84->Checked()) << "typing a short name turns short names on";
}

}  // namespace
