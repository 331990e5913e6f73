// 增单: the form's order written as rows of the order file, every check made before anything is
// written, one transaction for the rows, the sender and the shop's phone.
#include <functional>
#include <set>

#include "EntryFixture.h"
#include "contents/OrderRows.h"
#include "entry/domain/ManualOrder.h"
#include "platform/data/ADO.h"

namespace {

using qlktest::Query;
using qlktest::Rows;
using qlktest::Texts;

// Fills the entry form, saves with SpeedButton6 and reads the result back from the order file by
// SQL, except for one test that calls UnusedOrderNumber directly. The number in Edit1 is the key
// between form and file: it is read before the click, because a successful save puts the next
// order's number there. Where a message is expected, its answer is queued before the click that
// raises it. The later tests also follow what a save changes around the order: the main list, the
// stored senders, and orders joined when the form closes.
class Saving : public qlktest::EntryForm {
protected:
    // A recipient in 杭州 and one goods line 杯子 × 1.
    static void FillRecipient(TForm10& form) {
        form.Edit5->SetText("王五");
        form.ComboBox1->SetText("浙江省");
        form.ComboBox2->SetText("杭州市");
        form.ComboBox3->SetText("西湖区");
        form.Edit9->SetText("文三路1号");
        form.Edit13->SetText("13800000001");
        // No quantity is set here. The form starts a goods line at 1, which is why a plain save
        // gives 杯子  *1.
        qlktest::Type(form.ComboBox5, "杯子");
    }
    // The columns are pasted into the statement, so a caller can ask for expressions such as
    // count(*) or 店铺 is null, while the number is bound as a parameter. Sorting by orderno and
    // then id lets the expected rows be written in line order.
    Rows RowsOf(const std::string& tid, const std::string& columns) {
        return Query(folder_.OrderDb(), "select " + columns + " from shou where tid=? order by orderno, id", {tid});
    }
    // An order that is not in the file gives one row holding 0, not an empty result, so absence is
    // compared with {{"0"}}.
    Rows Count(const std::string& tid) { return RowsOf(tid, "count(*)"); }
};

TEST_F(Saving, TheRowsOfAnOrderAsTheFormHoldsIt) {
    // An order's number comes from the clock: the test's clock moves on while the user fills
    // the form, or two orders made within a millisecond would share one.
    qlktest::FakeTicks ticks;
    Start();
    TForm10& form = OpenNew();
    const struct {
        const char* name;
        std::function<void(TForm10&)> fill;
        const char* columns;
        Rows rows;
    } cases[] = {
        {"two lines 2 and 3",
         [](TForm10& f) {
             f.SpeedButton12->Click();
             f.Edit17->SetText("10");
             f.Edit3->SetText("2");
             // Starts the second goods line. Price and quantity set from here on belong to it, so
             // those of the first line have to be in place before. The expected rows show what is
             // kept once per order: the first has the total quantity 2 + 3 = 5, the payment 35
             // (also 2 × 10 + 3 × 5) and the contents of both lines, while the second has 0 and
             // empty text there but repeats the mobile, the detail address and the sender.
             f.SpeedButton1->Click();
             f.Edit17->SetText("5");
             f.Edit3->SetText("3");
             f.Edit4->SetText("35");
             f.Edit16->SetText("6");
             f.ComboBox4->SetText("李四");
             f.Edit7->SetText("13100000001");
         },
         "gid, orderno, ordercount, 总数量, 昵称, 姓名, 电话, 地址, 付款总额, 运费, 手机, 详细地址, town, sendname, "
         "sendphone, 数量, 单价, statu, channel, 店铺 is null, 国家, 内件信息",
         {{"0",
           "1",
           "2",
           "5",
           "",
           "王五",
           "13800000001",
           "浙江省杭州市西湖区文三路1号",
           "35.0",
           "6.0",
           "13800000001",
           "文三路1号",
           "",
           "李四",
           "13100000001",
           "2",
           "10.0",
           "等待发货",
           "OTHERS",
           "1",
           "西湖区",
           "杯子  *2\r\n杯子  *3"},
          {"3",         "2", "2",    "0",           "",  "",    "",         "",       "0.0", "0.0",    "13800000001",
           "文三路1号", "",  "李四", "13100000001", "3", "5.0", "等待发货", "OTHERS", "1",   "西湖区", ""}}},
        {"a municipality is not named twice",
         [](TForm10& f) {
             // Province and city are equal, so the full address takes the name once: 北京市, 朝阳区,
             // then town and detail. The town is put in front of the detail address in both
             // address columns.
             f.ComboBox1->SetText("北京市");
             f.ComboBox2->SetText("北京市");
             f.ComboBox3->SetText("朝阳区");
             f.Edit11->SetText("建外街道");
             f.Edit9->SetText("建国路1号");
         },
         "地址, 详细地址, town",
         {{"北京市朝阳区建外街道建国路1号", "建外街道建国路1号", "建外街道"}}},
        {"a town the detail address already starts with is written once",
         [](TForm10& f) {
             // The counterpart of the case before: the detail already begins with 粤海街道, so nothing
             // is put in front of it. The town column is filled all the same.
             f.ComboBox1->SetText("广东省");
             f.ComboBox2->SetText("深圳市");
             f.ComboBox3->SetText("南山区");
             f.Edit11->SetText("粤海街道");
             f.Edit9->SetText("粤海街道科技中一路19号");
         },
         "地址, 详细地址, town",
         {{"广东省深圳市南山区粤海街道科技中一路19号", "粤海街道科技中一路19号", "粤海街道"}}},
        {"quotes and apostrophes",
         [](TForm10& f) {
             // A double quote is stored as 〞. The apostrophe goes from 固话 but stays in 电话, which
             // joins landline and mobile with a blank.
             f.Edit9->SetText("文三路\"1\"号");
             f.Edit14->SetText("0571-'8888");
         },
         "详细地址, 固话, 电话",
         {{"文三路〞1〞号", "0571-8888", "0571-'8888 13800000001"}}},
        {"张家口 is looked up as 张家口, not 张家",
         [](TForm10& f) {
             // 张家口 has no 永定区, so 国家 gets 桥西区 instead of the district typed. Cut down to 张家, the
             // city would also fit 张家界, which does have a 永定区, and the typed name would pass.
             f.ComboBox1->SetText("河北省");
             f.ComboBox2->SetText("张家口市");
             f.ComboBox3->SetText("永定区");
         },
         "国家",
         {{"桥西区"}}},
        {"a district known by its first two characters",
         [](TForm10& f) { f.ComboBox3->SetText("西湖"); },
         "国家",
         {{"西湖"}}},
        {"cash on delivery",
         [](TForm10& f) {
             // With two lines, the amount to collect and the type cod go on the first row only.
             // The second stays fixed with 0, so the 50 is not collected twice.
             f.SpeedButton1->Click();
             f.Edit4->SetText("50");
             f.CheckBox1->SetChecked(true);
         },
         "代收金额, type, cod",
         {{"50.0", "cod", "1"}, {"0.0", "fixed", "0"}}},
        {"freight collected alone",
         [](TForm10& f) {
             f.SpeedButton1->Click();
             // No payment is typed in this case, so the amount to collect stays 0.0. The first row
             // is told apart by its type d2, with cod still 0.
             f.CheckBox4->SetChecked(true);
         },
         "代收金额, type, cod",
         {{"0.0", "d2", "0"}, {"0.0", "fixed", "0"}}},
        {"a creation time with slashes",
         [](TForm10& f) { f.Edit2->SetText("2023/5/6 7:08:09"); },
         "creatime, pay_time, paytime",
         {{"2023-05-06 07:08:09", "2023-05-06 07:08:09", "2023-05-06 07:08:09"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases run on one form. N11 starts a new order, and the lines after it reset payment,
        // freight, sender and both check boxes, so that no case depends on what the one before it
        // left.
        Form1->N11->Click();
        form.Edit4->SetText("");
        form.Edit16->SetText("0");
        form.ComboBox4->SetText("");
        form.Edit7->SetText("");
        form.CheckBox1->SetChecked(false);
        form.CheckBox4->SetChecked(false);
        FillRecipient(form);
        c.fill(form);
        // The clock has to move before the save, since the save also fetches the number of the
        // next order. With the ticks standing still, that number would come from the same moment
        // as this one.
        ticks.Advance(20'000);
        const std::string number = form.Edit1->Text();
        form.SpeedButton6->Click();
        EXPECT_EQ(RowsOf(number, c.columns), c.rows);
        EXPECT_EQ(RowsOf(number, "distinct 订单号"), (Rows{{number}})) << "the order's number is its tid";
        EXPECT_NE(form.Edit1->Text(), number) << "the next order gets a number of its own";
        EXPECT_EQ(form.Edit5->Text(), "");
        // The value is 1 after each case and does not add up over the loop.
        EXPECT_EQ(form.SavedSinceShow, 1);
    }
}

// The clock gives two orders saved within one tick the same number: the second steps on.
TEST_F(Saving, OrdersSavedWithinOneTickGetNumbersOfTheirOwn) {
    // The ticks are never advanced in this test, so all three orders get their numbers from the
    // same moment.
    qlktest::FakeTicks ticks;
    Start();
    TForm10& form = OpenNew();
    std::vector<std::string> numbers;
    for (int i = 0; i < 3; ++i) {
        FillRecipient(form);
        numbers.push_back(form.Edit1->Text());
        form.SpeedButton6->Click();
    }
    for (const std::string& number : numbers) EXPECT_EQ(Count(number), (Rows{{"1"}})) << number;
    // Three different numbers in three rows: no order was written over another or added to another
    // as a further line.
    EXPECT_EQ(Query(folder_.OrderDb(), "select count(distinct tid), count(*) from shou where channel='OTHERS'"),
              (Rows{{"3", "3"}}));
}

TEST_F(Saving, ANumberAnOrderOfTheFileHoldsIsSteppedOn) {
    // One number is held as a tid and the next one as a 订单号, each in a row whose other column
    // differs. A search through one column alone would therefore hand out a number that is taken.
    qlktest::Execute(folder_.OrderDb(),
                     "insert into shou (tid, 订单号) values ('1700000000123', 'x'), ('y', '1700000000124'), "
                     "('1999', '1999')");
    TADOConnection db;
    db.SetConnectionString(folder_.OrderDb().string());
    db.Open();
    // An empty lastIssued means that none was given out yet. Candidate 1700000000123 is held as a
    // tid and ...124 as a 订单号, so the result is ...125. Candidate ...100 lies below the last
    // issued ...123, so the search goes on from ...124, which is held, and ends at ...125 too.
    // Candidate ...200 is above it and free, so it stays. The pair 999 and 1999 shows that the
    // order is numeric: as text 999 would sort after 1999 and be kept.
    const struct {
        const char* candidate;
        const char* lastIssued;
        const char* number;
    } cases[] = {
        {"1700000000122", "", "1700000000122"},
        {"1700000000123", "", "1700000000125"},
        {"1700000000100", "1700000000123", "1700000000125"},
        {"1700000000200", "1700000000123", "1700000000200"},
        {"1999", "", "2000"},
        {"999", "1999", "2000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.candidate);
        EXPECT_EQ(qlk::entry::UnusedOrderNumber(c.candidate, c.lastIssued, db), c.number);
    }
}

TEST_F(Saving, MobileNumbersThatLookWrongAreQuestioned) {
    Start();
    TForm10& form = OpenNew();
    // Blanks within a number and two numbers joined by a slash pass without a question, and are
    // stored just as typed. Ten digits are questioned, and so are eleven that start with 0: the
    // right length is not enough.
    const struct {
        const char* mobile;
        bool asked;
    } cases[] = {{"13800000001", false},
                 {"1380000000", true},
                 {"138 0000 0001", false},
                 {"05718888888", true},
                 {"13800000001/13900000002", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mobile);
        FillRecipient(form);
        form.Edit13->SetText(c.mobile);
        if (c.asked) program_.Dialogs().AnswerMessage(IDNO);
        const std::string number = form.Edit1->Text();
        // Messages pile up over the loop, so each case is measured by the growth since this point.
        // The assertion after the click must be fatal, as the next check reads the last message.
        const std::size_t before = program_.Dialogs().Messages().size();
        form.SpeedButton6->Click();
        ASSERT_EQ(program_.Dialogs().Messages().size(), before + (c.asked ? 1 : 0));
        if (c.asked) {
            EXPECT_EQ(program_.Dialogs().Messages().back().caption, "提示");
        }
        EXPECT_EQ(RowsOf(number, "手机"), (Rows{{c.mobile}})) << "no goes on with the number as typed";
    }
    FillRecipient(form);
    form.Edit13->SetText("1380000000");
    // The question is whether to enter the number again, so yes is the answer that stops the save
    // and no the one that lets it through. The form must then keep the number for the user to
    // correct.
    program_.Dialogs().AnswerMessage(IDYES);
    const std::string number = form.Edit1->Text();
    form.SpeedButton6->Click();
    EXPECT_EQ(program_.Dialogs().MessageTexts().back(), "手机号录入有误，是否重新录入？");
    EXPECT_EQ(Count(number), (Rows{{"0"}})) << "yes stops";
    EXPECT_EQ(form.Edit13->Text(), "1380000000");
}

TEST_F(Saving, ChecksComeFirstAndAFailedWriteLeavesNothingBehind) {
    qlktest::Execute(folder_.OrderDb(),
                     "insert into tuser (用户名, 密码, type, lb, sort) values ('店A', '0', 'TB', '淘宝', 1)");
    Start();
    // The main list is put on a shop other than the local one. That makes both outcomes visible: a
    // refused save leaves it on 店A, the successful one at the end moves it to admin.
    Form1->DBLookupComboboxEh1->SetKeyValue(Variant("店A"));
    TForm10& form = OpenNew();
    FillRecipient(form);
    form.Edit8->SetText("abc");
    program_.Dialogs().AnswerMessage();
    const std::string number = form.Edit1->Text();
    form.SpeedButton6->Click();
    EXPECT_EQ(program_.Dialogs().MessageTexts(), Texts{"保价金额必须是数字，订单没有保存！"});
    EXPECT_EQ(Count(number), (Rows{{"0"}}));
    EXPECT_EQ(Form1->DBLookupComboboxEh1->Text(), "店A") << "the list stays on the shop it showed";
    EXPECT_EQ(form.SavedSinceShow, 0);

    // A database failure on the second row: nothing is written, the sender neither.
    form.Edit8->SetText("0");
    form.SpeedButton12->Click();
    form.SpeedButton1->Click();
    form.ComboBox4->SetText("李四");
    form.Edit7->SetText("13100000001");
    // The trigger lets the first row in and refuses the second. In SQLite raise(abort) undoes only
    // the statement that failed, so the first row disappears only when the whole transaction is
    // rolled back. The counts of 0 for the order and for sendn below depend on that.
    qlktest::Execute(folder_.OrderDb(),
                     "create trigger refuse before insert on shou when new.orderno=2 "
                     "begin select raise(abort, 'disk full'); end");
    program_.Dialogs().AnswerMessage();
    form.SpeedButton6->Click();
    ASSERT_EQ(program_.Dialogs().Messages().size(), 2u);
    // rfind from position 0 tests for a beginning, so the text after it, which may carry the
    // database's own words, is left open.
    EXPECT_EQ(program_.Dialogs().MessageTexts()[1].rfind("订单保存失败，没有写入任何内容", 0), 0u);
    EXPECT_EQ(Count(number), (Rows{{"0"}}));
    EXPECT_EQ(Query(folder_.OrderDb(), "select count(*) from sendn"), (Rows{{"0"}}));
    EXPECT_EQ(form.Edit5->Text(), "王五") << "the form keeps the order";
    EXPECT_EQ(form.Edit1->Text(), number);
    EXPECT_EQ(form.SavedSinceShow, 0);

    // Saved, the new order shows among the local shop's waiting orders.
    qlktest::Execute(folder_.OrderDb(), "drop trigger refuse");
    // The same click on the untouched form now goes through. It writes both lines under the number
    // read before the first attempt, since neither failure used that number up.
    form.SpeedButton6->Click();
    EXPECT_EQ(Count(number), (Rows{{"2"}}));
    EXPECT_EQ(Form1->DBLookupComboboxEh1->Text(), "admin");
    EXPECT_TRUE(Form1->MemTableEh1->Locate("tid", Variant(number)));
}

TEST_F(Saving, NumberBoxesRefuseWhatIsNoNumberBeforeAnythingIsWritten) {
    Start();
    TForm10& form = OpenNew();
    FillRecipient(form);
    const std::string number = form.Edit1->Text();
    // The texts fail in different ways: no number at all, a fraction where a whole number is
    // needed, a number followed by other text, and a value below 0. 1e308 is a valid
    // floating-point number, so it is refused by its size and not by its form.
    const struct {
        TEdit* box;
        const char* typed;
        const char* message;
    } cases[] = {
        {form.Edit3, "abc", "数量必须是0到999999之间的整数，订单没有保存！"},
        {form.Edit3, "2.5", "数量必须是0到999999之间的整数，订单没有保存！"},
        {form.Edit17, "1e308", "单价必须是0到99999999.99之间的数字，订单没有保存！"},
        {form.Edit16, "-5", "运费必须是0到99999999.99之间的数字，订单没有保存！"},
        {form.Edit4, "12元", "实收总额必须是0到99999999.99之间的数字，订单没有保存！"},
        {form.Edit8, "1e308", "保价金额必须是数字，订单没有保存！"},
    };
    for (const auto& c : cases) {
        // The old text is put back after each case, so just one box is wrong at a time and the
        // message can be tied to it. It also leaves the form fit for the save after the loop.
        const std::string before = c.box->Text();
        c.box->SetText(c.typed);
        program_.Dialogs().AnswerMessage();
        form.SpeedButton6->Click();
        EXPECT_EQ(program_.Dialogs().MessageTexts().back(), c.message) << c.typed;
        EXPECT_EQ(Count(number), (Rows{{"0"}})) << c.typed;
        c.box->SetText(before);
    }
    // One message for each case: the first refusal ends the save, with no second question after
    // it.
    EXPECT_EQ(program_.Dialogs().Messages().size(), std::size(cases));
    form.SpeedButton6->Click();
    EXPECT_EQ(RowsOf(number, "数量, 内件信息"), (Rows{{"1", "杯子  *1"}})) << "corrected, the order is saved";
}

// The order just entered waits in the local shop: a status the main list still held gives way, so
// the list shows it.
TEST_F(Saving, TheMainListShowsTheOrderJustEnteredWhateverStatusItHeld) {
    Start();
    ASSERT_EQ(Form1->DBLookupComboboxEh1->Text(), "admin");
    Form1->ComboBox5->SetItemIndex(1);  // 已发货
    // The change handler is called by hand after the index is set, so the test does not depend on
    // the box raising it for a change made in code.
    Form1->ComboBox5Change(Form1->ComboBox5);
    Form1->SpeedButton22->Click();
    TForm10& form = OpenNew();
    FillRecipient(form);
    const std::string number = form.Edit1->Text();
    form.SpeedButton6->Click();
    EXPECT_EQ(Count(number), (Rows{{"1"}}));
    EXPECT_EQ(Form1->ComboBox5->Text(), "等待发货");
    EXPECT_TRUE(Form1->MemTableEh1->Locate("tid", Variant(number)));
}

// A free order for the recipient of a shop's waiting order joins it when the form closes: the list
// then shows the merged order where it stands, in its shop's list on its head, no line of it alone.
TEST_F(Saving, AFreeOrderJoinedToAShopsOrderIsListedOnItsHeadInThatShop) {
    qlktest::Execute(folder_.OrderDb(),
                     "insert into tuser (用户名, 密码, type, lb, sort) values "
                     "('拼多多店', '1', 'PIN_DUO_DUO', '拼多多', 1)");
    // Name, region, mobile and detail address equal those of FillRecipient. With the same
    // recipient, the order entered below can be joined to this one.
    qlktest::InsertOrderRow(folder_.OrderDb(), qlktest::WaitingLine("P1", {{"channel", "PIN_DUO_DUO"},
                                                                           {"店铺", "拼多多店"},
                                                                           {"姓名", "王五"},
                                                                           {"name", "王五"},
                                                                           {"省", "浙江省"},
                                                                           {"城市", "杭州市"},
                                                                           {"区", "西湖区"},
                                                                           {"手机", "13800000001"},
                                                                           {"详细地址", "文三路1号"},
                                                                           {"品名", "帽子"},
                                                                           {"pay_time", "2023-12-11 09:05:00"}}));
    Start();
    Form1->CheckBox47->SetChecked(true);
    TForm10& form = OpenNew();
    FillRecipient(form);
    const std::string number = form.Edit1->Text();
    form.SpeedButton6->Click();
    form.SpeedButton10->Click();
    // Closing the form may start the joining on a thread of its own, and the pointer is null when
    // there is none. The file and the list are read only after it has ended.
    if (Form1->MergeThread) Form1->MergeThread->WaitFor();
    ASSERT_FALSE(form.Visible());
    // The row is looked up by 订单号 because joining changes its tid to P1: RowsOf with the old
    // number would find nothing. A gid below 2 marks an order's head, so the 0 in the second
    // column says that this row is now a line under another head.
    ASSERT_EQ(Query(folder_.OrderDb(), "select tid, gid<2 from shou where 订单号=?", {number}), (Rows{{"P1", "0"}}))
        << "the free order went under the shop's order";

    // The shop's list, on the order's head; no line of it listed without its head.
    TMemTableEh& list = *Form1->MemTableEh1;
    EXPECT_EQ(Form1->DBLookupComboboxEh1->Text(), "拼多多店");
    EXPECT_EQ(list.FieldByName("订单号")->AsString(), "P1");
    // The listed rows are split by gid into heads and lines. Each line's tid must also occur among
    // the heads, or the list would show part of an order without its head.
    std::set<std::string> heads, lines;
    for (int row = 0; row < list.RecordCount(); ++row) {
        const std::string tid = list.RowValue(row, list.FieldByName("tid")->Index()).ToString();
        (list.RowValue(row, list.FieldByName("gid")->Index()).ToInt64() < 2 ? heads : lines).insert(tid);
    }
    EXPECT_TRUE(heads.contains("P1"));
    for (const std::string& tid : lines) EXPECT_TRUE(heads.contains(tid)) << "a line of " << tid << " without its head";
}

TEST_F(Saving, TheSenderIsSavedWithTheOrder) {
    // The local shop starts without contact data, so a phone number found there later can only
    // come from a save in this test.
    qlktest::Execute(folder_.OrderDb(), "update tuser set 经办人=null, 手机=null, 固话=null where 用户名='admin'");
    Start();
    TForm10& form = OpenNew();
    FillRecipient(form);
    // Saved with no sender filled in: the order is accepted, but no entry is made in sendn and the
    // shop's phone stays empty.
    form.SpeedButton6->Click();
    EXPECT_EQ(Query(folder_.OrderDb(), "select count(*) from sendn"), (Rows{{"0"}}));
    EXPECT_EQ(Query(folder_.OrderDb(), "select 手机 from tuser where 用户名='admin'"), (Rows{{""}}));

    FillRecipient(form);
    form.Edit7->SetText("13100000001");
    form.ComboBox4->SetText("李四");
    form.SpeedButton6->Click();
    // The same phone with another name. The phone identifies the sender, so 李小四 replaces 李四 in
    // sendn and in the drop-down list, and one entry is left in both.
    FillRecipient(form);
    form.Edit7->SetText("13100000001");
    form.ComboBox4->SetText("李小四");
    form.SpeedButton6->Click();
    EXPECT_EQ(Query(folder_.OrderDb(), "select sendname, sendphone from sendn"), (Rows{{"李小四", "13100000001"}}));
    EXPECT_EQ(Query(folder_.OrderDb(), "select 手机 from tuser where 用户名='admin'"), (Rows{{"13100000001"}}));
    EXPECT_EQ(form.ComboBox4->Items()->Count(), 1);
    // Unlike the recipient, the sender stays on the form for the next order.
    EXPECT_EQ(form.ComboBox4->Text(), "李小四");
}

TEST_F(Saving, AnOpenedOrderSavedByTheUserIsCopiedOrUpdated) {
    qlktest::InsertOrderRow(folder_.OrderDb(), qlktest::WaitingLine("S1", {{"channel", "OTHERS"},
                                                                           {"姓名", "王五"},
                                                                           {"省", "浙江省"},
                                                                           {"手机", "13800000001"},
                                                                           {"详细地址", "文三路1号"},
                                                                           {"品名", "帽子"}}));
    // Two rows of one order: they share the tid M1 but have the numbers M1 and M2, and the gids 0
    // and 3 make the first the head. The detail address already contains the town, and 地址 is not
    // given, which the last check relies on.
    for (int line = 1; line <= 2; ++line)
        qlktest::InsertOrderRow(folder_.OrderDb(), qlktest::WaitingLine("M1", {{"订单号", "M" + std::to_string(line)},
                                                                               {"orderno", std::to_string(line)},
                                                                               {"ordercount", "2"},
                                                                               {"gid", line == 1 ? "0" : "3"},
                                                                               {"channel", "OTHERS"},
                                                                               {"姓名", "赵六"},
                                                                               {"省", "浙江省"},
                                                                               {"手机", "13900000002"},
                                                                               {"town", "西溪街道"},
                                                                               {"详细地址", "西溪街道文二路2号"},
                                                                               {"品名", "书" + std::to_string(line)}}));
    Start();
    TForm10& form = *Form10;
    ASSERT_TRUE(Form1->MemTableEh1->Locate("tid", Variant("S1")));
    Form1->MenuItem3->Click();
    form.SpeedButton6->Click();
    EXPECT_EQ(RowsOf("S1", "品名, 姓名, 详细地址"), (Rows{{"帽子", "王五", "文三路1号"}}));
    // The number of the copy is not known beforehand, so it is found as the one row that is
    // neither S1 nor part of M1. Comparing tid with 订单号 shows that the copy is the head of its own
    // order.
    EXPECT_EQ(Query(folder_.OrderDb(),
                    "select tid=订单号, 品名, 姓名, 详细地址, 单独发货, ordercount from shou "
                    "where 订单号<>'S1' and 订单号 not like 'M%'"),
              (Rows{{"1", "帽子", "王五", "文三路1号", "1", "1"}}))
        << "a single line is copied as an order of its own, under a number of its own, that ships alone";
    form.SpeedButton3->Click();
    // The form must be closed and the joining finished before the next order is opened in the same
    // form. The copy has the same recipient as S1.
    if (Form1->MergeThread) Form1->MergeThread->WaitFor();
    ASSERT_FALSE(form.Visible());

    ASSERT_TRUE(Form1->MemTableEh1->Locate("tid", Variant("M1")));
    Form1->MenuItem3->Click();
    form.Edit19->SetText("改过");
    form.SpeedButton6->Click();
    // The remark goes to the head row only. The town 西溪街道 is not put before the detail address
    // again, and the empty 地址 is not built from the parts, because the address was not edited.
    EXPECT_EQ(RowsOf("M1", "订单号, 品名, 卖家备注, 详细地址, 地址"),
              (Rows{{"M1", "书1", "改过", "西溪街道文二路2号", ""}, {"M2", "书2", "", "西溪街道文二路2号", ""}}))
        << "several lines are updated in place; an unedited address is kept as it was, not grown";
}

}  // namespace
