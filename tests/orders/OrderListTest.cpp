// The order list: status and delivery-note tabs, status box and shop, sorting, the time range's
// flags, the download-mode menu, and a list statement that fails.
#include "OrderFixture.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>

#include <algorithm>
#include <functional>

#include "platform/vcl/DBGridEh.h"
#include "support/FileFaults.h"
#include "support/UserInput.h"

namespace {

using ordertest::Names;
using ordertest::OrderPage;

TEST_F(OrderPage, StartListsTheWaitingUnprintedLocalOrdersOfTheRangeNewestFirst) {
    EXPECT_EQ(Form1->TabControl2->TabIndex(), 1);
    EXPECT_EQ(Form1->TabControl5->TabIndex(), -1);
    EXPECT_EQ(Listed(), (Names{"A1", "A11", "A12", "A2", "A3a", "A3b"}));
    EXPECT_EQ(Form1->ComboBox1->Text(), "17");
    EXPECT_EQ(Form1->ComboBox4->Text(), "59");
}

TEST_F(OrderPage, EachStatusTabListsItsOrders) {
    const Names cases[] = {
        {"A1", "A10", "A11", "A12", "A2", "A3a", "A3b", "A4", "A5", "A6"},  // 全部
        {"A1", "A11", "A12", "A2", "A3a", "A3b"},                           // 未打印
        {"A10", "A4", "A5"},                                                // 已打印
        {"A10", "A4"},                                                      // 已打未发货
        {"A1", "A3a", "A3b", "A4"},                                         // 取号未发货
        {"A1", "A10", "A11", "A12", "A2", "A3a", "A3b", "A4"},              // 全部未发货
        {"A5"},                                                             // 已发货
        {"A6"},                                                             // 退款中
    };
    for (int tab = 0; tab < 8; ++tab) {
        SCOPED_TRACE(Form1->TabControl2->Tabs()->Strings(tab));
        ChooseTab(tab);
        EXPECT_EQ(ListedSorted(), cases[tab]);
    }
}

// A refund the seller refused holds the order back from nothing: it waits to be printed and
// shipped like any other, and is no longer in refund.
TEST_F(OrderPage, AnOrderWhoseRefundWasRefusedIsListedAsWaiting) {
    Form1->ADOConnection2->Execute("update shou set 退款='已拒绝' where 订单号='A6'");
    ChooseTab(1);
    EXPECT_EQ(ListedSorted(), (Names{"A1", "A11", "A12", "A2", "A3a", "A3b", "A6"}));
    ChooseTab(7);
    EXPECT_EQ(Listed(), (Names{}));
    Form1->TabControlc5();
    EXPECT_EQ(ListedSorted(), (Names{"A1", "A11", "A12", "A2", "A3a", "A3b", "A4", "A5", "A6"}));
}

// 快递类别 shows the courier, whether the order holds the template its number was taken under or a
// courier's name; the stored text stays what a search finds.
TEST_F(OrderPage, TheCourierColumnShowsTheCourierOfATemplateName) {
    Form1->ADOConnection2->Execute(
        "update shou set 快递=case 订单号 when 'A1' then '拼多多圆通电子面单' when 'A2' then '中通快递' else '' end");
    ChooseTab(1);
    TColumnEh* courier = Form1->DBGridEh1->Columns()->FindColumnByName("快递");
    ASSERT_NE(courier, nullptr);
    EXPECT_EQ(courier->Title()->Caption(), "快递类别");
    const QAbstractItemModel* model = Form1->DBGridEh1->View()->model();
    auto shown = [&](const std::string& orderNo) {
        const Names listed = Listed();
        const auto row = std::find(listed.begin(), listed.end(), orderNo) - listed.begin();
        return model->index(static_cast<int>(row), courier->Index()).data().toString().toStdString();
    };
    EXPECT_EQ(shown("A1"), "圆通");
    EXPECT_EQ(shown("A2"), "中通快递");
    EXPECT_EQ(shown("A11"), "");
    ASSERT_TRUE(Form1->MemTableEh1->Locate("订单号", Variant("A1")));
    EXPECT_EQ(Form1->MemTableEh1->FieldByName("快递")->AsString(), "拼多多圆通电子面单");
}

TEST_F(OrderPage, DeliveryNoteTabsAndStatusTabsNeverBothHaveASelection) {
    Form1->TabControl5->SetTabIndex(1);
    Form1->TabControl5Change(Form1->TabControl5);
    EXPECT_EQ(Form1->TabControl2->TabIndex(), -1);
    EXPECT_EQ(Listed(), (Names{"A10"}));
    Form1->TabControlc5();
    EXPECT_EQ(Form1->TabControl5->TabIndex(), 0);
    EXPECT_EQ(ListedSorted(), (Names{"A1", "A11", "A12", "A2", "A3a", "A3b", "A4", "A5"}));
    ChooseTab(7);
    EXPECT_EQ(Form1->TabControl5->TabIndex(), -1);
    EXPECT_EQ(Listed(), (Names{"A6"}));
}

TEST_F(OrderPage, StatusBoxAndShopTakeEffectAtTheNextSearch) {
    ChooseTab(0);
    Form1->ComboBox5->SetItemIndex(1);  // 已发货
    Form1->ComboBox5Change(Form1->ComboBox5);
    EXPECT_EQ(Form1->Download.FilterChanged, 1);
    EXPECT_EQ(Form1->SpeedButton10->Caption(), "下载");
    EXPECT_EQ(ListedSorted().size(), 10u) << "the list waits for the search";
    Form1->SpeedButton22->Click();
    EXPECT_EQ(Listed(), (Names{"A7"}));
    EXPECT_EQ(Form1->Download.FilterChanged, 0);
    EXPECT_EQ(Form1->DBGridEh1->Columns()->Items(3)->FieldName(), "creatime");
    EXPECT_EQ(Form1->DBGridEh1->Columns()->Items(3)->Title()->Caption(), "创建时间");

    Form1->ComboBox5->SetItemIndex(3);  // 货到付款
    Form1->SpeedButton22->Click();
    EXPECT_EQ(Listed(), (Names{"A11"}));
    EXPECT_EQ(Form1->DBGridEh1->Columns()->Items(3)->FieldName(), "creatime") << "only 等待发货 lists by payment";

    // A shop whose name holds an apostrophe lists its own orders.
    Form1->ComboBox5->SetItemIndex(0);
    Form1->DBLookupComboboxEh1->SetKeyValue("店'A");
    Form1->SpeedButton22->Click();
    EXPECT_EQ(Listed(), (Names{"A9"}));
    Form1->DBLookupComboboxEh1->SetKeyValue("admin");
    Form1->SpeedButton22->Click();
    EXPECT_EQ(ListedSorted().size(), 10u);
}

TEST_F(OrderPage, TimeAndContentsSortAndTheNextRebuildReturnsToTime) {
    ChooseTab(1);
    TColumnEh* time = Form1->DBGridEh1->Columns()->Items(3);
    Form1->DBGridEh1TitleClick(time);
    EXPECT_EQ(time->Title()->SortMarker(), smUpEh);
    EXPECT_EQ(Form1->TimeAscending, 1);
    EXPECT_EQ(Listed(), (Names{"A3a", "A3b", "A2", "A12", "A11", "A1"}));
    Form1->DBGridEh1TitleClick(time);
    EXPECT_EQ(Listed(), (Names{"A1", "A11", "A12", "A2", "A3a", "A3b"}));

    TColumnEh* goods = Form1->DBGridEh1->Columns()->FindColumnByName("品名");
    Form1->DBGridEh1TitleClick(goods);
    EXPECT_EQ(goods->Title()->SortMarker(), smUpEh);
    EXPECT_EQ(Listed(), (Names{"A2", "A12", "A11", "A1", "A3a"})) << "head rows by package contents";
    Form1->DBGridEh1TitleClick(goods);
    EXPECT_EQ(Listed(), (Names{"A3a", "A1", "A11", "A12", "A2"}));
    ChooseTab(1);
    EXPECT_EQ(Listed(), (Names{"A1", "A11", "A12", "A2", "A3a", "A3b"}));
    // The marker follows the rows back to the time order.
    QHeaderView* header = Form1->DBGridEh1->View()->horizontalHeader();
    EXPECT_EQ(goods->Title()->SortMarker(), smNoneEh);
    EXPECT_EQ(time->Title()->SortMarker(), smDownEh);
    EXPECT_EQ(header->sortIndicatorSection(), 3);

    // Sorted by time again, the marker is on 时间 alone.
    Form1->DBGridEh1TitleClick(goods);
    Form1->DBGridEh1TitleClick(time);
    EXPECT_EQ(goods->Title()->SortMarker(), smNoneEh);
    EXPECT_TRUE(header->isSortIndicatorShown());
    EXPECT_EQ(header->sortIndicatorSection(), 3);
}

// A click on a title the list does not sort by leaves the list as it was, and the sort marker on
// the column the list is sorted by; the clicked title keeps its whole width for its text.
TEST_F(OrderPage, AClickOnATitleThatDoesNotSortLeavesTheMarkerWhereTheListIsSorted) {
    ChooseTab(1);
    QHeaderView* header = Form1->DBGridEh1->View()->horizontalHeader();
    auto clickTitle = [&](TColumnEh* column) {
        const int section = column->Index();
        const QPoint at(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                        header->height() / 2);
        for (const auto& [type, buttons] : {std::pair{QEvent::MouseButtonPress, Qt::LeftButton},
                                            std::pair{QEvent::MouseButtonRelease, Qt::NoButton}}) {
            QMouseEvent event(type, QPointF(at), header->viewport()->mapToGlobal(QPointF(at)), Qt::LeftButton, buttons,
                              Qt::NoModifier);
            QApplication::sendEvent(header->viewport(), &event);
        }
    };
    TColumnEh* time = Form1->DBGridEh1->Columns()->Items(3);
    clickTitle(time);
    ASSERT_EQ(time->Title()->SortMarker(), smUpEh) << "a click on 时间 sorts";
    const Names ascending = {"A3a", "A3b", "A2", "A12", "A11", "A1"};
    ASSERT_EQ(Listed(), ascending);
    for (const char* field : {"付款总额", "昵称", "快递单号", "gid"}) {
        SCOPED_TRACE(field);
        TColumnEh* clicked = Form1->DBGridEh1->Columns()->FindColumnByName(field);
        ASSERT_NE(clicked, nullptr);
        clickTitle(clicked);
        EXPECT_EQ(Listed(), ascending);
        EXPECT_EQ(time->Title()->SortMarker(), smUpEh);
        EXPECT_EQ(clicked->Title()->SortMarker(), smNoneEh);
        EXPECT_TRUE(header->isSortIndicatorShown());
        EXPECT_EQ(header->sortIndicatorSection(), 3);
    }
}

TEST_F(OrderPage, ContentsSortAfterALinesSearchKeepsTheSubQueryClosed) {
    ChooseTab(0);
    Search("买家留言", "邮政");
    EXPECT_EQ(Listed(), (Names{"A3a", "A3b"}));
    Form1->SortByContents(false);
    EXPECT_EQ(Listed(), (Names{"A3a"})) << "the head row of the order found by its second line";
    ChooseTab(5);
    EXPECT_EQ(Listed(), (Names{"A3a", "A3b"})) << "the tab keeps the search's form";
}

TEST_F(OrderPage, TimeControlsMarkTheFiltersChangedAndTheDownloadFull) {
    Form1->Download.FilterChanged = Form1->Download.FullDownload = Form1->Download.FullDownloadStart = 0;
    Form1->SpeedButton10->SetCaption("刷新");
    Form1->ComboBox1->OnChange(Form1->ComboBox1);
    EXPECT_EQ(Form1->Download.FilterChanged, 1);
    EXPECT_EQ(Form1->Download.FullDownload, 1);
    EXPECT_EQ(Form1->Download.FullDownloadStart, 1);
    EXPECT_EQ(Form1->SpeedButton10->Caption(), "下载");
}

TEST_F(OrderPage, DownloadModeMenuSetsTheModeAndPressesDownload) {
    int downloads = 0;
    Form1->SpeedButton10->OnClick = [&](TObject*) { ++downloads; };
    TMenuItem* menu = Form1->DownloadModeMenu->Items();
    ASSERT_EQ(menu->Count(), 2);
    Form1->Download.FullDownload = 0;
    menu->Items(0)->Click();
    EXPECT_EQ(Form1->Download.FullDownload, 1);
    EXPECT_EQ(Form1->Download.FullDownloadStart, 1);
    Form1->ComboBox2->OnChange(Form1->ComboBox2);
    menu->Items(1)->Click();
    EXPECT_EQ(Form1->Download.FullDownload, 0) << "incremental even after the range changed";
    EXPECT_EQ(Form1->Download.FullDownloadStart, 0);
    EXPECT_EQ(downloads, 2);
}

// A list that cannot be read says what failed and leaves the grid empty: a statement the order file
// cannot run, or a sort whose work finds no room on a full disk, which is no fault of the file.
TEST_F(OrderPage, AListThatCannotBeReadSaysWhatFailedAndEmptiesTheGrid) {
    const std::string file = folder_.OrderDb().string();
    const struct {
        const char* name;
        std::function<void()> failing;
        const char* said;
        const char* undo;
    } cases[] = {
        {"a statement the file cannot run",
         [&] {
             qlktest::Execute(file, "alter table shou rename column 快单打印 to gone");
             ChooseTab(2);
         },
         "订单列表读取失败，请检查订单数据库后再查询！", "alter table shou rename column gone to 快单打印"},
        {"a sort on a full disk",
         [&] {
             // More waiting orders than a sort holds in memory, each with a long contents text.
             std::string columns;
             for (const auto& row : qlktest::Query(file, "select name from pragma_table_info('shou') where name<>'id'"))
                 columns += (columns.empty() ? "\"" : ",\"") + row[0] + "\"";
             qlktest::Execute(file,
                              "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<4000)"
                              " INSERT INTO shou (" +
                                  columns + ") SELECT " + columns +
                                  " FROM shou, n WHERE 订单号='A1';"
                                  "update shou set 订单号='F'||id, tid='F'||id, 内件信息=hex(randomblob(600))"
                                  " where 订单号='A1' and id<>(select min(id) from shou where 订单号='A1')");
             const qlktest::FileSizeLimit full(64 << 10);
             Form1->DBGridEh1TitleClick(Form1->DBGridEh1->Columns()->FindColumnByName("品名"));
         },
         "磁盘空间不足，订单列表无法读取，请清理磁盘后再查询！", "select 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChooseTab(1);
        ASSERT_FALSE(Listed().empty());
        const std::size_t before = program_.Dialogs().Messages().size();
        program_.Dialogs().AnswerMessage();
        c.failing();
        const Names said = program_.Dialogs().MessageTexts();
        EXPECT_EQ(Names(said.begin() + static_cast<std::ptrdiff_t>(std::min(before, said.size())), said.end()),
                  (Names{c.said}));
        EXPECT_TRUE(Listed().empty());
        qlktest::Execute(file, c.undo);
    }
}

struct AnsweringCase {
    const char* action;
    std::function<void()> run;
    bool reads;  // the list is read while the file is held; else a statement waits to write
    Names listed;
};

// While the list is read or written for a long time (here: the file held by another program) the
// window goes on answering, the grid lets go of its old rows and says what it waits for, and then
// shows the new ones.
TEST_F(OrderPage, TheWindowAnswersWhileTheListIsReadOrWrittenAndHoldsItOnce) {
    const AnsweringCase cases[] = {
        {"status tab",
         [this] { ChooseTab(0); },
         true,
         {"A1", "A10", "A11", "A12", "A2", "A3a", "A3b", "A4", "A5", "A6"}},
        {"查询",
         [] { Form1->SpeedButton22->Click(); },
         true,
         {"A1", "A10", "A11", "A12", "A2", "A3a", "A3b", "A4", "A5", "A6"}},
        {"time sort",
         [] { Form1->DBGridEh1TitleClick(Form1->DBGridEh1->Columns()->Items(3)); },
         true,
         {"A1", "A10", "A11", "A12", "A2", "A3a", "A3b", "A4", "A5", "A6"}},
        {"tick all",
         [] { Form1->CheckBox1->SetChecked(true); },
         false,
         {"A1", "A10", "A11", "A12", "A2", "A3a", "A3b", "A4", "A5", "A6"}},
    };
    for (const AnsweringCase& c : cases) {
        SCOPED_TRACE(c.action);
        const ordertest::SeenWhileHeld seen =
            ordertest::RunWhileFileHeld(folder_.OrderDb(), c.run, *Form1->ListReadingNotice, *Form1->MemTableEh1);
        EXPECT_TRUE(seen.answered) << "the window answered while the file was held";
        if (c.reads) {
            EXPECT_TRUE(seen.noticeShown);
            EXPECT_FALSE(seen.oldRowsHeld) << "the old rows went before the new ones were read";
        }
        EXPECT_FALSE(Form1->ListReadingNotice->Visible());
        EXPECT_EQ(ListedSorted(), c.listed);
    }
    EXPECT_EQ(Ticked(), (Names{"A1", "A10", "A11", "A12", "A2", "A3a", "A4", "A5", "A6"}))
        << "every order of the list, no merged line";
}

// A click the window keeps from its controls while the list is read (here: the file held by
// another program) is not dropped without a word: the notice over the list says what is read and
// to wait, and nothing of the click runs.
TEST_F(OrderPage, AClickWhileTheListIsReadIsToldToWait) {
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(folder_.OrderDb().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "begin exclusive", nullptr, nullptr, nullptr), SQLITE_OK);
    std::string said;
    bool downloading = true;
    {
        QObject during;
        QTimer::singleShot(300, &during, [] { qlktest::ClickAsAUser(Form1->SpeedButton10); });
        QTimer::singleShot(400, &during, [&] {
            if (Form1->ListReadingNotice->Visible()) said = Form1->ListReadingNotice->Caption();
            downloading = Form1->Download.DownloadThread != nullptr;
            sqlite3_exec(other, "commit", nullptr, nullptr, nullptr);
        });
        Form1->SpeedButton22->Click();
    }
    sqlite3_close(other);
    EXPECT_EQ(said, "正在读取订单，请等读取完成后再操作！");
    EXPECT_FALSE(downloading);
    EXPECT_FALSE(Form1->ListReadingNotice->Visible());
    EXPECT_FALSE(Listed().empty());
}

}  // namespace
