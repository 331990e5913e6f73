// A merged order is one order on every road that reads or writes its number and its marks: 快递单打印
// through the own engine and through the component, 取消电子面单号, 一单多包 and the start's purge
// find them where its label is, whichever of its rows the cursor stands on, however it was merged.
#include <fstream>

#include "PrintFixture.h"
#include "contents/MergeThread.h"
#include "core/domain/Housekeeping.h"
#include "core/Unit14.h"
#include "printing/Unit28.h"
#include "waybill/Unit27.h"

namespace printtest {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// How the order came to be one: a platform order of two lines, or two orders of one recipient
// merged by 自动合并订单 or by the pass a download runs.
enum class Merged { AtDownload, ByHand, ByThePass };
// The row the cursor stands on when the road starts.
enum class From { Head, Line };

struct Start {
    Merged merged;
    From from;
};

std::string Named(const testing::TestParamInfo<Start>& info) {
    const char* merged[] = {"MergedAtDownload", "MergedByHand", "MergedByThePass"};
    return std::string(merged[static_cast<int>(info.param.merged)]) +
           (info.param.from == From::Head ? "FromItsHead" : "FromItsLine");
}

const char* const kCancelled = R"({"cainiao_waybill_ii_cancel_response":{"cancel_result":true}})";

class MergedOrderRoads : public PrintFixture, public testing::WithParamInterface<Start> {
protected:
    ~MergedOrderRoads() override {
        for (TCustomForm* form : std::initializer_list<TCustomForm*>{Form5, Form14, Form27, Form28}) form->Hide();
    }

    // A Taobao waybill account whose template is an own e-waybill template, or a component's.
    void OwnTemplate() {
        UseProvider(1, {{"快递", "YTO"}}, gatewaytest::Courier("圆通", "YTO", "yto7"));
        ChangeTemplate("\"group\"='热敏', zjid=0");
        ScriptSubscription(1);
        std::filesystem::create_directories(Form1->AppDir + "rept");
        std::ofstream(Form1->AppDir + "rept/yto7.rmf") << "layout";
        Form1->CheckBox48->SetChecked(false);
    }
    void ComponentTemplate() {
        UseProvider(1, {{"快递", "YTO"}}, gatewaytest::Courier("圆通", "YTO", "ytocn-1"));
        ScriptSubscription(1);
    }
    std::string TemplateName() { return Form2->MemTableEh1->FieldByName("name")->AsString(); }

    // The order in the shape GetParam() names, listed, with the cursor on the row it names.
    void MergedOrder() {
        const Merged merged = GetParam().merged;
        if (merged == Merged::AtDownload) {
            AddOrder("P1", {{"ordercount", "2"}, {"总数量", "2"}});
            AddOrder("P1", {{"orderno", "2"}, {"ordercount", "2"}, {"gid", "3"}, {"姓名", "已合并"}, {"品名", "杯子"}});
        } else {
            AddOrder("X1", {{"name", "李四"}, {"品名", "保温壶"}});
            AddOrder("Y1", {{"name", "李四"}, {"品名", "杯套"}, {"pay_time", qlktest::Today("10:05:00")}});
            if (merged == Merged::ByHand)
                MergeByHand();
            else
                qlktest::MergeAsTheDownloadDoes(Program().Folder().OrderDb(), "2023-12-01 00:00:00");
        }
        ASSERT_EQ(Query("select count(distinct tid), count(*), sum(gid<2) from shou"), (Rows{{"1", "2", "1"}}));
        headId_ = Query("select id from shou where gid<2")[0][0];
        lineId_ = Query("select id from shou where gid>=2")[0][0];
        ShowOrders();
        ToStart();
    }
    void ToStart() {
        const std::string& id = GetParam().from == From::Head ? headId_ : lineId_;
        ASSERT_TRUE(Form1->MemTableEh1->Locate("id", Variant(StrToInt64(id))));
    }
    void MergeByHand() {
        Form1->List.TimeFilter = SqlFragment("pay_time>='2023-12-01 00:00:00'");
        Form1->ComboBox5->SetItemIndex(0);
        Form1->N27Click(nullptr);
        ASSERT_NE(Form1->MergeThread, nullptr);
        Form1->MergeThread->WaitFor();
        qlktest::RunEventsUntil([] { return Form1->MergeThread->Finished(); });
    }
    Rows Query(const std::string& sql) { return qlktest::Query(Program().Folder().OrderDb(), sql); }
    // `columns` of the order's head, then of its line (then of an order Q beside it).
    Rows Order(const std::string& columns) {
        return Query("select " + columns + " from shou order by 订单号='Q', gid>=2");
    }

    std::string headId_, lineId_;
};

// 快递单打印 on an own e-waybill template asks the order's number where its label is and prints its
// head; every row is marked printed. 取消电子面单号 then finds the number and gives it back.
TEST_P(MergedOrderRoads, TheOwnEngineStoresTheNumberOnTheHeadAndTheCancelFindsIt) {
    OwnTemplate();
    MergedOrder();
    Server().Script(NumberPath(1), NumberReply(1, "YT7"));
    auto& engine = dynamic_cast<RecordingPrintEngine&>(*Form1->PrintEngine);
    const size_t before = engine.Calls().size();
    Dialogs().AnswerModal([](TCustomForm& form) {
        EXPECT_EQ(&form, Form5);
        Form5->BitBtn2->Click();
    });
    Form1->SpeedButton5->Click();
    ASSERT_EQ(engine.Calls().size(), before + 1);
    EXPECT_EQ(engine.Calls().back().args.id, headId_);
    EXPECT_EQ(engine.Calls().back().args.text, "YT7");
    EXPECT_EQ(Order("coalesce(快递单号,''), coalesce(快递,''), 快单打印, outb, printime is not null"),
              (Rows{{"YT7", TemplateName(), "1", "1", "1"}, {"", "", "1", "1", "1"}}));
    EXPECT_TRUE(Messages().empty()) << Messages().front();

    ShowOrders();
    ToStart();
    Server().Script("/qlkdata/qk/cancel1.jsp", kCancelled);
    Dialogs().AnswerMessage(IDYES);
    Form1->N10Click(nullptr);
    ASSERT_EQ(Server().RequestsTo("/qlkdata/qk/cancel1.jsp").size(), 1u) << Messages().back();
    EXPECT_NE(Server().RequestsTo("/qlkdata/qk/cancel1.jsp")[0].body.find("outid=YT7"), std::string::npos);
    EXPECT_EQ(Order("coalesce(快递单号,''), 快单打印"), (Rows{{"", "0"}, {"", "0"}}));
}

// The component prints the head's number and label: the number asked for lands on the head.
TEST_P(MergedOrderRoads, TheComponentPrintsTheHeadsNumber) {
    ComponentTemplate();
    MergedOrder();
    Server().Script(NumberPath(1), NumberReply(1, "YT8"));
    Dialogs().AnswerModal([](TCustomForm& form) {
        EXPECT_EQ(&form, Form5);
        Form5->BitBtn2->Click();
        if (Form5->ModalResult() == mrNone) Form5->Close();
    });
    Form1->SpeedButton5->Click();
    ASSERT_TRUE(qlktest::RunEventsUntil([this] { return !cainiao_.ReceivedCommands("print").empty(); }));
    EXPECT_NE(cainiao_.ReceivedCommands("print").back().find(R"("documentID":"YT8")"), std::string::npos);
    EXPECT_EQ(Order("coalesce(快递单号,'')"), (Rows{{"YT8"}, {""}}));
    ASSERT_TRUE(qlktest::RunEventsUntil([this] { return Query("select min(快单打印) from shou") == Rows{{"1"}}; }))
        << "every row marked once the component printed";
}

// 一单多包 opens with the parcels the order holds and writes the new numbers on its head alone.
TEST_P(MergedOrderRoads, SeveralParcelsCountAndWriteTheOrdersNumbers) {
    ComponentTemplate();
    MergedOrder();
    Form1->ADOConnection2->Execute("update shou set 快递单号='K1 K2 K3', 快递=? where gid<2",
                                   {Variant(TemplateName())});
    ShowOrders();
    ToStart();
    Form1->N30->Click();
    ASSERT_TRUE(Form27->Visible());
    EXPECT_EQ(Form27->ComboBox8->Text(), "3");
    for (const char* number : {"F1", "F2"})
        Server().Script("/qlkdata/qk/waybgeta.jsp",
                        std::string(R"({"cainiao_waybill_ii_get_response":{"waybill_code":")") + number + "\"}}");
    Form27->ComboBox8->SetText("2");
    Form27->BitBtn1->Click();
    EXPECT_EQ(Order("coalesce(快递单号,'')"), (Rows{{"F1 F2"}, {""}}));
}

// 取消电子面单号 of a printed, archived order gives its number back and voids its label on every row:
// the start's purge keeps the order, which waits for a new label, and takes a printed one.
TEST_P(MergedOrderRoads, AnOrderWhoseNumberWentBackStaysThroughThePurge) {
    OwnTemplate();
    MergedOrder();
    AddOrder("Q", {{"快递单号", "YT6"}, {"快递", TemplateName()}});
    Form1->ADOConnection2->Execute("update shou set 快单打印=1, outb=2, printime='2023-12-01 10:00:00'");
    Form1->ADOConnection2->Execute("update shou set 快递单号='YT5', 快递=? where gid<2 and 订单号<>'Q'",
                                   {Variant(TemplateName())});
    ShowOrders();
    ToStart();
    Server().Script("/qlkdata/qk/cancel1.jsp", kCancelled);
    Dialogs().AnswerMessage(IDYES);
    Form1->N10Click(nullptr);
    EXPECT_NE(Server().RequestsTo("/qlkdata/qk/cancel1.jsp").at(0).body.find("outid=YT5"), std::string::npos);
    EXPECT_EQ(Order("coalesce(快递单号,''), 快单打印, outb"),
              (Rows{{"", "0", "2"}, {"", "0", "2"}, {"YT6", "1", "2"}}));

    const int purged =
        qlk::core::PurgeArchivedInSlices(*Form1->ADOConnection2, TextToDateTime("2023-12-11 10:00:00"), 24);
    EXPECT_EQ(purged, 1);
    EXPECT_EQ(Query("select count(*) from shou where 订单号='Q'"), (Rows{{"0"}}));
    EXPECT_EQ(Query("select count(*) from shou"), (Rows{{"2"}})) << "both rows of the order wait for a label";
}

INSTANTIATE_TEST_SUITE_P(, MergedOrderRoads,
                         testing::Values(Start{Merged::AtDownload, From::Head}, Start{Merged::AtDownload, From::Line},
                                         Start{Merged::ByHand, From::Head}, Start{Merged::ByHand, From::Line},
                                         Start{Merged::ByThePass, From::Head}, Start{Merged::ByThePass, From::Line}),
                         Named);

}  // namespace
}  // namespace printtest
