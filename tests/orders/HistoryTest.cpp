// The history page: the time window and its two bases, every criterion exact and fuzzy, the
// quick search, ticks, zebra rows, a failing statement and the menu's order commands.
#include <QApplication>
#include <QCloseEvent>
#include <QMouseEvent>
#include <QTableView>
#include <QTimer>

#include <sqlite3.h>

#include <functional>

#include "HistoryFixture.h"
#include "core/OrderJobs.h"
#include "core/Unit16.h"
#include "core/Unit3.h"
#include "support/RestoredData.h"

namespace {

using historytest::HistoryPage;
using ordertest::Names;

TEST_F(HistoryPage, AllListsTheWholeOrdersOfTheWindowNewestPrintFirst) {
    Start();
    EXPECT_FALSE(Form1->MemTableEh3->Active()) << "opening the page runs no query";
    Query("买家ID", "全部");
    EXPECT_EQ(Listed(), (Names{"H5", "H1", "H2", "H3a"})) << "H4 was printed before the window, H3b is a merged line";
    EXPECT_EQ(Form1->DBGridEh3->Columns()->Items(2)->FieldName(), "printime");
    EXPECT_EQ(Form1->DBGridEh3->Columns()->Items(2)->Title()->Caption(), "打印时间");
    EXPECT_EQ(Form1->DBGridEh3->RowHeight(), Form1->DBGridEh1->RowHeight());
    QAbstractItemModel* model = Form1->DBGridEh3->View()->model();
    EXPECT_FALSE(model->data(model->index(0, 2), Qt::ToolTipRole).isValid()) << "the print time shows whole";

    Form1->DateTimePicker3->SetDate(EncodeDate(2023, 11, 1));
    Form1->ComboBox11->SetItemIndex(10);
    Query("买家ID", "全部");
    EXPECT_EQ(Listed(), (Names{"H5", "H1", "H2", "H3a", "H4"})) << "the window starts at 10:00:00 of its first day";
}

TEST_F(HistoryPage, TheShipTimeBasisListsByShipTime) {
    Start();
    ByShipTime(true);
    Query("买家ID", "全部");
    EXPECT_EQ(Listed(), (Names{"H2"}));
    EXPECT_EQ(Form1->DBGridEh3->Columns()->Items(2)->FieldName(), "sendtime");
    EXPECT_EQ(Form1->DBGridEh3->Columns()->Items(2)->Title()->Caption(), "发货时间");
    EXPECT_EQ(Form1->HistoryTimeClause,
              SqlFragment("sendtime>=? and sendtime<=?", {"2023-12-05 17:00:00", "2023-12-11 23:59:59"}));
}

// The archive is read by the time the query goes by, not row by row.
TEST_F(HistoryPage, EachTimeBasisIsReadThroughAnIndexOfItsTime) {
    Start();
    for (const bool byShipTime : {false, true}) {
        ByShipTime(byShipTime);
        Query("买家ID", "全部");
        const std::vector<std::string> plan = qlktest::QueryPlan(folder_.BackupDb(), Form1->ADOQuery2->SQL()->Text());
        EXPECT_FALSE(qlktest::ScansTable(plan)) << ::testing::PrintToString(plan);
        const std::string time = byShipTime ? "sendtime>?" : "printime>?";
        EXPECT_TRUE(qlktest::PlanMentions(plan, time)) << ::testing::PrintToString(plan);
    }
}

// While the archive is held by another program the window goes on answering, the grid lets go of
// its old rows and says what it waits for, and then shows the new ones.
TEST_F(HistoryPage, TheWindowAnswersWhileTheArchiveIsReadAndHoldsTheListOnce) {
    Start();
    Query("买家ID", "全部");
    ASSERT_FALSE(Listed().empty());
    const ordertest::SeenWhileHeld seen = ordertest::RunWhileFileHeld(
        folder_.BackupDb(), [this] { Query("买家ID", "全部"); }, *Form1->HistoryReadingNotice, *Form1->MemTableEh3);
    EXPECT_TRUE(seen.answered);
    EXPECT_TRUE(seen.noticeShown);
    EXPECT_FALSE(seen.oldRowsHeld);
    EXPECT_FALSE(Form1->HistoryReadingNotice->Visible());
    EXPECT_EQ(Listed(), (Names{"H5", "H1", "H2", "H3a"}));
}

// A read held up by another program: 取消 beside the notice is the one control that answers and
// stops it, leaving no list and saying so; a × meanwhile stops it too and the window's close then
// goes on, with its own question.
TEST_F(HistoryPage, AReadIsStoppedByItsCancelOrByClosingTheWindow) {
    Start();
    Query("买家ID", "全部");
    ASSERT_FALSE(Listed().empty());
    const bool mainShown = Form1->Visible();
    for (const bool byClose : {false, true}) {
        SCOPED_TRACE(byClose ? "×" : "取消");
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open(folder_.BackupDb().c_str(), &other), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, "begin exclusive", nullptr, nullptr, nullptr), SQLITE_OK);
        bool stopShown = false, closeAskedAfterRead = false;
        if (byClose)
            program_.Dialogs().AnswerMessage(IDNO, [&] {
                closeAskedAfterRead = !Form1->HistoryReadingNotice->Visible() && !Form1->MemTableEh3->Active();
            });
        else
            program_.Dialogs().AnswerMessage();
        {
            QObject during;
            QTimer::singleShot(400, &during, [&] {
                stopShown = Form1->HistoryReadStop->Visible();
                if (byClose) {
                    QCloseEvent close;
                    QApplication::sendEvent(Form1->Widget(), &close);
                } else {
                    QWidget* button = Form1->HistoryReadStop->Widget();
                    const QPoint centre = button->rect().center();
                    for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
                        QMouseEvent event(type, centre, button->mapToGlobal(centre), Qt::LeftButton, Qt::LeftButton,
                                          Qt::NoModifier);
                        QApplication::sendEvent(button, &event);
                    }
                }
                sqlite3_exec(other, "commit", nullptr, nullptr, nullptr);
            });
            Query("买家ID", "全部");
        }
        sqlite3_close(other);
        EXPECT_TRUE(stopShown);
        EXPECT_FALSE(Form1->HistoryReadStop->Visible());
        EXPECT_FALSE(Form1->HistoryReadingNotice->Visible());
        EXPECT_EQ(Listed(), Names{});
        EXPECT_FALSE(Form3->Visible()) << "the busy window is gone";
        EXPECT_EQ(Form1->Visible(), mainShown);
        if (byClose) {
            ASSERT_EQ(program_.Dialogs().Messages().size(), 2u);
            EXPECT_EQ(program_.Dialogs().MessageTexts()[1], "确定要退出程序吗？");
            EXPECT_TRUE(closeAskedAfterRead);
        } else {
            EXPECT_EQ(program_.Dialogs().MessageTexts(),
                      std::vector<std::string>{"已取消查询，历史订单列表为空，请重新查询。"});
            Query("买家ID", "全部");
            EXPECT_FALSE(Listed().empty()) << "the next query reads afresh";
        }
    }
}

struct HistoryCriterionCase {
    const char* kind;
    const char* value;
    bool fuzzy;
    Names listed;
};

// Values with an apostrophe, "%" and "_" among them: each is a bound value, never SQL.
TEST_F(HistoryPage, EveryCriterionFindsItsOrdersExactOrFuzzy) {
    Start();
    const HistoryCriterionCase cases[] = {
        {"买家ID", "小明", true, {"H1"}},
        {"买家ID", "小", false, {}},
        {"买家ID", "O'Neil", false, {"H2"}},
        {"收件人", "王小", true, {"H1"}},
        {"收件人", "王小", false, {}},
        {"手机号", "2222", true, {"H2"}},
        {"电话", "010-5555", true, {"H2"}},
        {"电话", "13900002222", false, {}},
        {"订单号", "H", true, {"H1", "H2", "H3a", "H5"}},
        {"订单号", "H1", false, {"H1"}},
        {"快递单号", "YT", true, {"H2", "H3a"}},
        {"到达省份", "包含-北京，上海", true, {"H1", "H2"}},
        {"到达省份", "不含-北京，上海", false, {"H3a", "H5"}},
        {"抵达区域", "包含-温州", true, {"H3a"}},
        {"抵达区域", "不含-浙江，广东，北京", true, {"H2"}},
        {"快递类别", "中通", false, {"H1", "H5"}},
        {"买家留言", "非空", true, {"H1", "H3a"}},
        {"买家留言", "EMS/ems/特快专递", true, {"H1"}},
        {"买家留言", "邮政邮局", false, {"H3a"}},
        {"买家留言", "请发", true, {"H1"}},
        {"卖家备注", "100%", true, {"H1"}},
        {"卖家备注", "it's fine", false, {"H2"}},
        {"商品信息", "T恤_", true, {"H2"}},
        {"商品信息", "鞋", false, {"H3a"}},
        {"商品信息", "袜", false, {}},
        {"商家编码", "SKU-1", false, {"H1"}},
        {"商品总数", ">=2", true, {"H2", "H3a", "H5"}},
        {"商品总额", "=90", true, {"H1"}},
        {"商品总额", "20", true, {"H5"}},
        {"商品总额", "60", true, {"H2"}},
        {"运费险", ">=3 或者 <=1", true, {"H5"}},
        {"总重", "0", true, {"H2", "H3a"}},
        {"总重", ">1 并且 <2", true, {"H1"}},
        {"旗帜", "红旗", true, {"H1"}},
        {"旗帜", "黄旗", false, {"H3a"}},
        {"旗帜", "红", true, {}},
        {"店铺", "店'", true, {"H1"}},
        {"店铺", "店'A", false, {"H1"}},
        {"综合查询", "欧尼", true, {"H2"}},
        {"综合查询", "王小明", false, {"H1"}},
        {"综合查询", "袜", false, {"H3a"}},
        {"综合查询", "_", true, {"H2"}},
    };
    for (const HistoryCriterionCase& c : cases) {
        Query(c.kind, c.value, c.fuzzy);
        EXPECT_EQ(ListedSorted(), c.listed) << c.kind << " " << c.value << (c.fuzzy ? " fuzzy" : " exact");
    }
    EXPECT_TRUE(program_.Dialogs().Messages().empty());
}

TEST_F(HistoryPage, ANumberKindRefusesAValueThatIsNoNumberAndChangesNothing) {
    Start();
    Query("买家ID", "全部");
    const auto printed = folder_.OrderDb();
    ordertest::AddLine(printed, "P1", {{"outb", "1"}, {"快单打印", "1"}, {"printime", "2023-12-11 15:00:00"}});
    Form1->ArchivePending = 1;
    for (const char* value : {"abc", "", ">5 并且"}) {
        program_.Dialogs().AnswerMessage();
        Query("总重", value);
    }
    EXPECT_EQ(program_.Dialogs().MessageTexts(), (Names(3, "此项必须输入有效的数字！")));
    EXPECT_EQ(Listed(), (Names{"H5", "H1", "H2", "H3a"}));
    EXPECT_EQ(Form1->ArchivePending, 1) << "nothing was archived";
    EXPECT_EQ(qlktest::Query(printed, "select outb from shou where 订单号='P1'"), (qlktest::Rows{{"1"}}));
}

TEST_F(HistoryPage, TheQuickSearchIgnoresTheCriterionOnce) {
    Start();
    Form1->Edit23->SetText("oneil");
    Form1->ComboBox17->SetItemIndex(Form1->ComboBox17->Items()->IndexOf("订单号"));
    Form1->ComboBox18->SetText("H1");
    Form1->SpeedButton68->Click();
    EXPECT_EQ(Listed(), (Names{"H2"})) << "the quick search looks at the buyer's account name";
    EXPECT_TRUE(Form1->QuickSearchText.empty());
    Form1->SpeedButton31->Click();
    EXPECT_EQ(Listed(), (Names{"H1"})) << "the next 查询 uses the criterion again";

    Form1->RadioGroup2->SetItemIndex(0);
    Form1->Edit23->SetText("欧尼");
    Form1->SpeedButton68->Click();
    EXPECT_EQ(Listed(), Names{}) << "exact: the whole recipient";
    Form1->Edit23->SetText("袜");
    Form1->SpeedButton68->Click();
    EXPECT_EQ(Listed(), (Names{"H3a"})) << "package contents match by part";
}

TEST_F(HistoryPage, ATickIsStoredInTheArchiveAndASecondOneTakesItBack) {
    Start();
    Query("买家ID", "全部");
    auto gidOf = [&](const char* orderNo) {
        return qlktest::Query(folder_.BackupDb(), "select gid from shou where 订单号=?", {orderNo})[0][0];
    };
    TDBGridColumnsEh& columns = *Form1->DBGridEh3->Columns();
    ASSERT_TRUE(Form1->MemTableEh3->Locate("订单号", "H1"));
    Form1->DBGridEh3CellClick(columns[1]);
    EXPECT_EQ(gidOf("H1"), "0") << "only the tick column ticks";
    Form1->DBGridEh3CellClick(columns[0]);
    EXPECT_EQ(gidOf("H1"), "1");
    EXPECT_EQ(Form1->MemTableEh3->FieldByName("gid")->AsInteger(), 1);
    Form1->DBGridEh3CellClick(columns[0]);
    EXPECT_EQ(gidOf("H1"), "0");
    EXPECT_EQ(Form1->MemTableEh3->FieldByName("gid")->AsInteger(), 0);
    Form1->MemTableEh3->Locate("订单号", "H2");
    Form1->DBGridEh3CellClick(columns[0]);
    EXPECT_EQ(gidOf("H2"), "1");
    EXPECT_EQ(gidOf("H1"), "0");
}

TEST_F(HistoryPage, TheExportSeesATickAndATickOfAnOrderDeletedMeanwhileSaysSoAndTicksNothing) {
    Start();
    Query("买家ID", "全部");
    TDBGridColumnsEh& columns = *Form1->DBGridEh3->Columns();
    ASSERT_TRUE(Form1->MemTableEh3->Locate("订单号", "H2"));
    Form1->DBGridEh3CellClick(columns[0]);
    ASSERT_TRUE(Form1->ADOQuery2->Locate("订单号", Variant("H2")));
    EXPECT_EQ(Form1->ADOQuery2->FieldByName("gid")->AsInteger(), 1) << "the export reads the ticks here";

    ASSERT_TRUE(Form1->MemTableEh3->Locate("订单号", "H1"));
    qlktest::Execute(folder_.BackupDb(), "delete from shou where 订单号='H1'");
    program_.Dialogs().AnswerMessage();
    Form1->DBGridEh3CellClick(columns[0]);
    EXPECT_EQ(program_.Dialogs().MessageTexts(),
              (Names{"勾选未能保存，找不到要修改的订单，它可能已被删除，请点击查询刷新列表后再试！"}));
    EXPECT_EQ(Form1->MemTableEh3->FieldByName("gid")->AsInteger(), 0);
    ASSERT_TRUE(Form1->ADOQuery2->Locate("订单号", Variant("H1")));
    EXPECT_EQ(Form1->ADOQuery2->FieldByName("gid")->AsInteger(), 0);
}

TEST_F(HistoryPage, ZebraRows) {
    Start();
    Form1->CheckBox46->SetChecked(true);
    EXPECT_EQ(Form1->DBGridEh3->EvenRowColor(), TColor(0x00BFEAE9));
    Form1->CheckBox46->SetChecked(false);
    EXPECT_EQ(Form1->DBGridEh3->EvenRowColor(), TColor(0x00FBF9F9));
}

TEST_F(HistoryPage, AFailingStatementIsReportedAndLeavesNoStaleRows) {
    Start();
    Query("买家ID", "全部");
    qlktest::Execute(folder_.BackupDb(), "alter table shou rename column 昵称 to 买家");
    program_.Dialogs().AnswerMessage();
    Query("买家ID", "小明");
    ASSERT_EQ(program_.Dialogs().Messages().size(), 1u);
    EXPECT_EQ(program_.Dialogs().MessageTexts()[0].rfind("历史订单查询失败，", 0), 0u)
        << program_.Dialogs().MessageTexts()[0];
    EXPECT_EQ(Listed(), Names{});
    EXPECT_FALSE(Form3->Visible()) << "the busy window is gone";
}

using qlktest::Rows;

class HistoryMenu : public HistoryPage {
protected:
    HistoryMenu() {
        Start();
        Query("买家ID", "全部");
    }
    void Choose(const char* orderNo) { ASSERT_TRUE(Form1->MemTableEh3->Locate("订单号", orderNo)); }
    Rows Archived() { return qlktest::Query(folder_.BackupDb(), "select 订单号 from shou order by 订单号"); }
};

TEST_F(HistoryMenu, OnlyTheBuiltCommandsAreEnabled) {
    Form1->PopupMenu3->OnPopup(Form1->PopupMenu3);
    EXPECT_TRUE(Form1->N32->Enabled());
    EXPECT_TRUE(Form1->N33->Enabled());
    EXPECT_TRUE(Form1->xls1->Enabled());
}

TEST_F(HistoryMenu, DeleteRemovesTheLineOrTheWholeOrderAfterTheQuestion) {
    Choose("H1");
    program_.Dialogs().AnswerMessage(IDNO);
    Form1->N32->Click();
    EXPECT_EQ(program_.Dialogs().Messages()[0].caption, "提示信息");
    EXPECT_EQ(Archived().size(), 6u);

    program_.Dialogs().AnswerMessage(IDYES);
    Form1->N32->Click();
    EXPECT_EQ(Listed(), (Names{"H5", "H2", "H3a"}));
    Choose("H3a");
    program_.Dialogs().AnswerMessage(IDYES);
    Form1->N32->Click();
    EXPECT_EQ(Listed(), (Names{"H5", "H2"}));
    EXPECT_EQ(Archived(), (Rows{{"H2"}, {"H4"}, {"H5"}})) << "both lines of the merged order went";
}

TEST_F(HistoryMenu, TakeBackCopiesTheOrderIntoTheWorkingStoreOnce) {
    Choose("H3a");
    for (int i = 0; i < 2; ++i) {
        program_.Dialogs().AnswerMessage();
        Form1->N33->Click();
    }
    EXPECT_EQ(program_.Dialogs().MessageTexts(), (Names(2, "请在订单处理已打印里面查找此订单！")));
    EXPECT_EQ(qlktest::Query(folder_.OrderDb(), "select 订单号, outb, gid, 快单打印 from shou order by 订单号"),
              (Rows{{"H3a", "2", "0", "1"}, {"H3b", "2", "3", "1"}}));
    EXPECT_EQ(qlktest::Query(folder_.BackupDb(), "select outb from shou where tid='M3'"), (Rows{{"2"}, {"2"}}));
}

// Another program's restore switches the data under the history list, and the run takes it: the
// list's ids name other archived orders now. A tick, 删除订单 or 撤回至订单处理 pressed then writes
// nothing, and the list is read again.
TEST_F(HistoryMenu, AListReadBeforeAnotherProgramsRestoreWritesNothingAndIsReadAgain) {
    const struct {
        const char* name;
        std::function<void()> press;
    } presses[] = {
        {"tick", [] { Form1->DBGridEh3CellClick(Form1->DBGridEh3->Columns()->Items(0)); }},
        {"删除订单", [] { Form1->N32->Click(); }},
        {"撤回至订单处理", [] { Form1->N33->Click(); }},
    };
    for (const auto& p : presses) {
        SCOPED_TRACE(p.name);
        Query("买家ID", "全部");
        Form1->MemTableEh3->First();
        qlktest::RestoreUnder(folder_.OrderDb(), "select 1");
        qlktest::Execute(folder_.BackupDb(), "update shou set 订单号='R'||订单号");
        const Rows archived = qlktest::Query(folder_.BackupDb(), "select * from shou order by id");
        program_.Dialogs().AnswerMessage().AnswerMessage(IDYES);
        qlk::core::TakeSwitchedData();
        p.press();
        EXPECT_EQ(qlktest::Query(folder_.BackupDb(), "select * from shou order by id"), archived);
        EXPECT_TRUE(qlktest::Query(folder_.OrderDb(), "select 1 from shou").empty());
        EXPECT_EQ(
            program_.Dialogs().MessageTexts().back(),
            "订单数据已被另一个程序恢复为备份中的数据，这个窗口中的订单是恢复前读取的，没有写入任何订单，请核对后重试！");
        const Names listed = Listed();
        EXPECT_EQ(listed.size(), 4u);
        EXPECT_TRUE(std::all_of(listed.begin(), listed.end(), [](const std::string& n) { return n[0] == 'R'; }))
            << testing::PrintToString(listed);
    }
}

TEST_F(HistoryMenu, DeleteAndTakeBackNeedTheOrderRight) {
    Form1->ADOConnection2->Execute("update userid set odedit=0");
    Form16->LoadLoginRights();
    Choose("H3a");
    for (TMenuItem* command : {Form1->N32, Form1->N33}) {
        program_.Dialogs().AnswerMessage();
        command->Click();
    }
    EXPECT_EQ(program_.Dialogs().MessageTexts(), (Names(2, "无此权限，请用主账号登录！")));
    EXPECT_EQ(Archived().size(), 6u);
    EXPECT_TRUE(qlktest::Query(folder_.OrderDb(), "select 1 from shou").empty());
}

}  // namespace
