// The order-detail window as 详单 and clicks in the order grid fill it: the order's fields, its
// flag, its goods with pictures from the fake server and the totals, and the buyer's messenger
// state.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <filesystem>

#include "OrderRows.h"
#include "contents/Unit7.h"
#include "core/Unit1.h"
#include "platform/text/Gbk.h"
#include "support/StartedProgram.h"

namespace {

using qlktest::InsertOrderRow;
using qlktest::Today;
using qlktest::WaitingLine;
using Texts = std::vector<std::string>;

// The picture is encoded in memory, so no image file is needed on disk. It is 8 pixels wide, the
// width the goods test later looks for to tell a loaded picture from an empty one.
std::string PngBytes() {
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// QImage equality compares the pixels, so two separate components match when they look the same.
// The tests use this to find which sample image a flag currently shows.
bool SamePicture(TImage* shown, TImage* look) {
    return shown->Picture()->Graphic()->Image() == look->Picture()->Graphic()->Image();
}

// The constructor writes the orders and scripts the picture reply before any test starts the
// program. Each test then calls program_.Start() itself, which leaves room to change the database
// first.
class OrderDetail : public ::testing::Test {
protected:
    OrderDetail() {
        // These columns are shared by the three lines of order D3. The detailed address repeats
        // the town at its front, so the window has something to strip: 粤海街道科技园路1号 is expected to
        // show as 科技园路1号.
        const qlktest::Columns order = {{"tid", "D3"},
                                        {"ordercount", "3"},
                                        {"昵称", "小王"},
                                        {"买家留言", "快点"},
                                        {"姓名", "王五"},
                                        {"手机", "13800000005"},
                                        {"固话", "0755-1234"},
                                        {"省", "广东省"},
                                        {"城市", "深圳市"},
                                        {"区", "南山区"},
                                        {"town", "粤海街道"},
                                        {"详细地址", "粤海街道科技园路1号"},
                                        {"卖家备注", "赠品"},
                                        {"旗帜", "5"},
                                        {"pay_time", Today("12:00:00")},
                                        {"paytime", Today("12:00:00")},
                                        {"creatime", Today("11:59:00")}};
        // Copies the shared columns and appends those of one goods line, so the shared list stays
        // unchanged for the next call.
        auto line = [&](const std::string& orderNo, qlktest::Columns more) {
            qlktest::Columns all = order;
            all.insert(all.end(), more.begin(), more.end());
            InsertOrderRow(folder_.OrderDb(), WaitingLine(orderNo, all));
        };
        // Only this line carries the money for the whole order: 40 paid, 6 freight and 1 other.
        // The picture address holds the fake server's port, which is known only at run time.
        line("D3", {{"品名", "连衣裙"},
                    {"规格", "红色 M"},
                    {"单价", "10"},
                    {"数量", "2"},
                    {"付款总额", "40"},
                    {"运费", "6"},
                    {"其它", "1"},
                    {"pic", "https://127.0.0.1:" + std::to_string(Server().Port()) + "/pic/a.png"}});
        // The refunded line has no picture and no 规格. It must show in red, and its 5.50 must stay
        // out of the amount due.
        line("D3b",
             {{"orderno", "2"}, {"gid", "3"}, {"品名", "围巾"}, {"单价", "5.5"}, {"数量", "1"}, {"退款", "已退款"}});
        line("D3c", {{"orderno", "3"}, {"gid", "3"}, {"品名", "袜子"}, {"单价", "3"}, {"数量", "3"}, {"pic", "/"}});
        InsertOrderRow(folder_.OrderDb(), WaitingLine("D1", {{"旗帜", "3"},
                                                             {"品名", "帽子"},
                                                             {"单价", "8"},
                                                             {"数量", "1"},
                                                             {"付款总额", "8"},
                                                             {"pay_time", Today("11:00:00")}}));
        // Flag 0 stands for an order with none of the five flags marked.
        InsertOrderRow(folder_.OrderDb(), WaitingLine("D0", {{"旗帜", "0"}, {"pay_time", Today("10:00:00")}}));
        Server().Script("/pic/a.png", qlktest::FakeReply{.body = PngBytes(), .contentType = "image/png"});
    }
    qlktest::FakeHttpServer& Server() { return program_.Server(); }
    // A failed ASSERT_TRUE returns from this helper only, not from the calling test. The program
    // must already be started, because the row is looked up in the grid's loaded table.
    void Show(const std::string& orderNo) {
        ASSERT_TRUE(Form1->MemTableEh1->Locate("订单号", Variant(orderNo)));
        Form1->SpeedButton17->Click();
    }
    // The goods area's texts in the order they were made, with a mark for red ones.
    Texts AreaTexts() {
        Texts texts;
        TScrollBox* area = Form7->GoodsArea;
        for (int i = 0; i < area->ComponentCount(); ++i)
            if (auto* label = dynamic_cast<TLabel*>(area->Components(i)))
                texts.push_back(label->Caption() + (label->Font()->Color() == clRed ? " (红)" : ""));
        return texts;
    }
    // Pictures come in the order they were made, so index 0 belongs to the first goods line.
    // Collect them again after the window is refilled instead of keeping old pointers.
    std::vector<TImage*> Pictures() {
        std::vector<TImage*> pictures;
        for (int i = 0; i < Form7->GoodsArea->ComponentCount(); ++i)
            if (auto* picture = dynamic_cast<TImage*>(Form7->GoodsArea->Components(i))) pictures.push_back(picture);
        return pictures;
    }

    // folder_ must be declared before program_, which is built from it and is destroyed first.
    qlktest::ProgramFolder folder_;
    qlktest::StartedProgram program_{folder_};
};

TEST_F(OrderDetail, ASeveralLineOrderShowsItsFieldsGoodsAndTotals) {
    program_.Start();
    Show("D3c");  // a merged line shows its whole order
    TForm7& window = *Form7;
    EXPECT_TRUE(window.Visible());
    const Texts fields = {window.Edit1->Text(),  window.Edit2->Text(),     window.Edit3->Text(),  window.Edit4->Text(),
                          window.Edit10->Text(), window.Edit5->Text(),     window.Edit13->Text(), window.Edit14->Text(),
                          window.Edit6->Text(),  window.Edit7->Text(),     window.Edit8->Text(),  window.Edit11->Text(),
                          window.Edit9->Text(),  window.ComboBox1->Text(), window.Edit12->Text()};
    // The last text, 已退款, is set only on line D3b although D3c was clicked, so the refund state is
    // gathered from the whole order.
    EXPECT_EQ(fields, (Texts{"D3", Today("11:59:00"), Today("12:00:00"), "小王", "快点", "王五", "13800000005",
                             "0755-1234", "广东省", "深圳市", "南山区", "粤海街道", "科技园路1号", "赠品", "已退款"}));
    Texts texts = AreaTexts();
    ASSERT_FALSE(texts.empty());
    // 品名 takes six bytes in UTF-8. Only the start of the heading is checked, then it is dropped so
    // that the goods texts can be compared as a list.
    EXPECT_EQ(texts.front().substr(0, 6), "品名");
    texts.erase(texts.begin());
    // Each goods line gives five texts: name, 规格, price, quantity and amount, with an empty label
    // where 规格 is missing. The amount due is 20 + 9 = 29, without the refunded 5.50. The discount
    // is 29 + 6 + 1 - 40 = -4, negative because more was paid than these add up to.
    EXPECT_EQ(texts,
              (Texts{"连衣裙",    "红色 M",      "10.00",       "2",          "20.00",      "围巾 (红)",  " (红)",
                     "5.50 (红)", "1 (红)",      "5.50 (红)",   "袜子",       "",           "3.00",       "3",
                     "9.00",      "应付：29.00", "优惠：-4.00", "运费：6.00", "其它：1.00", "实收：40.00"}));
    const std::vector<TImage*> pictures = Pictures();
    // A goods line without a picture still gets an image component, so there are three and the
    // second is empty.
    ASSERT_EQ(pictures.size(), 3u);
    EXPECT_EQ(pictures[0]->Picture()->Width(), 8) << "the picture fetched by plain http";
    EXPECT_TRUE(pictures[1]->Picture()->Graphic()->Empty());
    EXPECT_TRUE(std::filesystem::exists(folder_.File("pic/a.png")));
    // Goods lines are 85 units apart starting at 5, so the third sits at 175 before scaling.
    EXPECT_EQ(pictures[2]->Top(), TCustomForm::s(5 + 85 * 2));

    // Refilling the window must show the picture again without a second request to the server.
    Form1->fm7show();
    EXPECT_EQ(Server().RequestsTo("/pic/a.png").size(), 1u) << "a picture is fetched once";
    EXPECT_EQ(Pictures()[0]->Picture()->Width(), 8);
}

TEST_F(OrderDetail, AOneLineOrderHasItsTotalsBelowItsPicture) {
    program_.Start();
    Show("D1");
    const std::vector<TImage*> pictures = Pictures();
    ASSERT_EQ(pictures.size(), 1u);
    TLabel* totals = nullptr;
    // Finding the prefix at position 0 means the caption starts with 应付：, which picks out the
    // first of the totals.
    for (int i = 0; i < Form7->GoodsArea->ComponentCount(); ++i)
        if (auto* label = dynamic_cast<TLabel*>(Form7->GoodsArea->Components(i));
            label && label->Caption().rfind("应付：", 0) == 0)
            totals = label;
    ASSERT_NE(totals, nullptr);
    EXPECT_EQ(totals->Caption(), "应付：8.00");
    // With a single goods line the totals must start 90 units below the picture's top, so that
    // they don't run into it.
    EXPECT_EQ(totals->Top(), pictures[0]->Top() + TCustomForm::s(90));
}

TEST_F(OrderDetail, TheFlagMarkFollowsTheOrderShown) {
    program_.Start();
    TForm7& window = *Form7;
    Show("D3");
    // The flag number is kept in Image1's Tag. Flag n is drawn by Image(n+3), so 5 is Image8 and 3
    // is Image6. Image2 holds the marked look and Image3 the unmarked one.
    EXPECT_EQ(window.Image1->Tag(), 5);
    EXPECT_TRUE(SamePicture(window.Image8, window.Image2));
    // A click on another row refills the window while it is shown.
    ASSERT_TRUE(Form1->MemTableEh1->Locate("订单号", Variant("D1")));
    Form1->DBGridEh1CellClick(Form1->DBGridEh1->Columns()->Items(2));
    EXPECT_EQ(window.Edit1->Text(), "D1");
    EXPECT_TRUE(SamePicture(window.Image8, window.Image3)) << "flag 5 is no longer marked";
    EXPECT_TRUE(SamePicture(window.Image6, window.Image2));
    Show("D0");
    EXPECT_EQ(window.Image1->Tag(), 0);
    for (TImage* flag : {window.Image4, window.Image5, window.Image6, window.Image7, window.Image8})
        EXPECT_FALSE(SamePicture(flag, window.Image2));
}

TEST_F(OrderDetail, TheBuyersMessengerStateShowsAsTheIcon) {
    program_.Start();
    TForm7& window = *Form7;
    // The three replies are used in the order scripted, one for each request: first an error page
    // containing a 1, then 0, then a server failure.
    Server().Script("/muliuserstatus.aw", "<html>error 1</html>");
    Server().Script("/muliuserstatus.aw", "0");
    Server().Script("/muliuserstatus.aw", qlktest::FakeReply{.status = 500, .body = "down"});
    Show("D3");
    window.CheckBox1->SetChecked(true);
    const auto requests = Server().RequestsTo("/muliuserstatus.aw");
    // Show ran before the box was ticked, so a single request proves that an unticked box sends
    // none.
    ASSERT_EQ(requests.size(), 1u);
    // The request body is GBK, so it is converted before being compared with UTF-8 text.
    EXPECT_EQ(qlk::gbk::ToUtf8(requests[0].body), "beginnum=0&site=cntaobao&uids=小王");
    auto glyphIs = [&window](TImage* look) {
        return window.SpeedButton17->Glyph()->Image() == look->Picture()->Graphic()->Image();
    };
    EXPECT_TRUE(glyphIs(window.Image11)) << "any 1 in the reply counts as online";
    // Moving to another row asks again for the buyer now shown.
    ASSERT_TRUE(Form1->MemTableEh1->Locate("订单号", Variant("D1")));
    Form1->DBGridEh1CellClick(Form1->DBGridEh1->Columns()->Items(2));
    EXPECT_EQ(Server().RequestsTo("/muliuserstatus.aw").size(), 2u);
    EXPECT_TRUE(glyphIs(window.Image12));
    Show("D3");
    // The reply 0 had set Image12, and the failed third request must not change it.
    EXPECT_TRUE(glyphIs(window.Image12)) << "a failed request leaves the icon";
    window.CheckBox1->SetChecked(false);
    // Unticking the box brings back Image11 without asking the server, so the count stays at
    // three.
    EXPECT_TRUE(glyphIs(window.Image11));
    EXPECT_EQ(Server().RequestsTo("/muliuserstatus.aw").size(), 3u);
}

TEST_F(OrderDetail, EveryButtonOfTheWindowDoesSomething) {
    program_.Start();
    for (int i = 0; i < Form7->ComponentCount(); ++i) {
        if (auto* button = dynamic_cast<TSpeedButton*>(Form7->Components(i))) {
            // This checks only that a handler is assigned, not what it does. The name and caption
            // identify the button that fails.
            EXPECT_TRUE(button->OnClick) << button->Name() << " " << button->Caption();
        }
    }
}

TEST_F(OrderDetail, AnEmptyListHasNoDetail) {
    // The rows from the constructor must be deleted before Start, so that the program loads an
    // empty list.
    qlktest::Execute(folder_.OrderDb(), "delete from shou");
    program_.Start();
    // The answer is prepared before the click, because the message appears while the click is
    // being handled.
    program_.Dialogs().AnswerMessage();
    Form1->SpeedButton17->Click();
    EXPECT_EQ(program_.Dialogs().MessageTexts(), (Texts{"没有订单数据，无法继续！"}));
    EXPECT_FALSE(Form7->Visible());
}

}  // namespace
