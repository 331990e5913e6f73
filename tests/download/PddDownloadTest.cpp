// 下载 for a Pinduoduo shop against a fake router: the signed bodies byte for byte (signatures
// checked against an MD5 of their own), the decrypted orders, their ciphertexts in recent, the
// watermark, and an expired token.
#include <QCryptographicHash>

#include "DownloadFixture.h"
#include "entry/Unit10.h"
#include "orders/domain/OrderTable.h"
#include "platform/net/Deploy.h"
#include "support/UserInput.h"

namespace {

using qlktest::Rows;

// Hashes the bytes of the text as they stand and gives 32 upper-case hex digits. It goes through
// Qt, so a mistake in the program's own signing cannot repeat itself in the expected value.
std::string Md5Upper(const std::string& text) {
    return QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Md5)
        .toHex()
        .toUpper()
        .toStdString();
}

// The text is wall clock at UTC+8, which DateTimeToUnix counts as if it were UTC, so eight hours
// (28800 s) come off. 2023-12-11 16:00:00 counts as 1702310400 and becomes 1702281600, the
// timestamp in the signed bodies.
std::int64_t PlatformSeconds(const std::string& text) { return DateTimeToUnix(TextToDateTime(text)) - 28800; }

class PddDownload : public downloadtest::DownloadFixture {
protected:
    PddDownload() { AddShop("拼多多店", "pdd-token", "", "PIN_DUO_DUO", "拼多多"); }
    // Replies must be queued in the order the run asks for them: a page of orders, then address,
    // name and phone of an order on it, then the next page or slice.
    void Router(const std::string& reply) {
        Server().Script("/api/router", qlktest::FakeReply{.body = reply, .contentType = "application/json"});
    }
    // Bodies come in the order the router recorded them, which lets a test compare by position.
    std::vector<std::string> RouterBodies() {
        std::vector<std::string> bodies;
        for (const auto& request : Server().RequestsTo("/api/router")) bodies.push_back(request.body);
        return bodies;
    }
    // The expected bodies and signatures are built from the same configured keys the program uses,
    // so a change of keys does not break the test.
    std::string clientId = Deploy().Key("PddClientIdA");
    std::string secret = Deploy().Key("PddClientSecretA");
};

// The address ciphertext holds a "+" on purpose. It is the character that differs between the
// signed text and the sent body, while "=" and "~" go out unchanged.
const char* kOrder =
    R"({"order_sn":"231211-1","confirm_time":"2023-12-10 09:05:00","created_time":"2023-12-10 09:00:00",)"
    R"("pay_amount":29.8,"postage":0,"province":"浙江省","city":"杭州市","town":"西湖区",)"
    R"("receiver_address":"~5paH5LiJ6Lev+MeWPtw==~","receiver_name":"~5byg5LiJ~",)"
    R"("receiver_phone":"~MTM4MDAwMDAwMDE=~","refund_status":1,"after_sales_status":0,)"
    R"("item_list":[{"goods_name":"保温杯","goods_count":1,"goods_price":29.8,"goods_id":310000000001,)"
    R"("outer_goods_id":"CUP-220","sku_id":7}]})";

TEST_F(PddDownload, OrdersArriveDecryptedWithTheirCiphertextsKeptAndTheShopRefreshesNext) {
    Router(R"({"order_list_get_response":{"total_count":1,"order_list":[)" + std::string(kOrder) + "]}}");
    Router(R"({"open_decrypt_mask_batch_response":{"data_decrypt_list":[{"decrypted_data":"文三路1号"}]}})");
    Router(R"({"open_decrypt_mask_batch_response":{"data_decrypt_list":[{"decrypted_data":"张三"}]}})");
    Router(R"({"open_decrypt_mask_batch_response":{"data_decrypt_list":[{"decrypted_data":"13800000001"}]}})");
    // The first slice uses up the four replies above; the other six slices find no orders.
    Router(R"({"order_list_get_response":{"total_count":0,"order_list":[]}})");
    Start("拼多多店");
    Download();

    const std::vector<std::string> bodies = RouterBodies();
    // One list request and three decryptions for the first slice, then one list request for each
    // of the other six: 4 + 6 = 10. It is an ASSERT because the lines below index into the vector.
    ASSERT_EQ(bodies.size(), 4u + 6u) << "the range's seven days, one slice each, and one order's three texts";
    // The first slice runs from the start of the range to 86400 seconds, one day, later.
    const std::string s = std::to_string(PlatformSeconds(downloadtest::kRangeStart)),
                      e = std::to_string(PlatformSeconds(downloadtest::kRangeStart) + 86400);
    // The signed text is the secret, then the parameters sorted by name with each value straight
    // after its name and no separators, then the secret again. The body keeps another order, so
    // page=1 and page_size=50 near its end appear as "page1page_size50" in the middle here.
    const std::string sign = Md5Upper(secret + "access_tokenpdd-tokenclient_id" + clientId + "end_confirm_at" + e +
                                      "order_status1page1page_size50refund_status5start_confirm_at" + s +
                                      "timestamp1702281600typepdd.order.list.get" + secret);
    EXPECT_EQ(bodies[0], "type=pdd.order.list.get&timestamp=1702281600&client_id=" + clientId +
                             "&access_token=pdd-token&order_status=1&refund_status=5&start_confirm_at=" + s +
                             "&end_confirm_at=" + e + "&page=1&page_size=50&sign=" + sign);
    // "+" of a ciphertext travels as %2B and is signed as it stands.
    const std::string list = R"([{"data_tag":"231211-1","encrypted_data":"~5paH5LiJ6Lev+MeWPtw==~"}])";
    // data_list sorts between client_id and timestamp, and its JSON goes into the hash before
    // percent-encoding. Hashing the encoded text would give another signature.
    const std::string decryptSign = Md5Upper(secret + "access_tokenpdd-tokenclient_id" + clientId + "data_list" + list +
                                             "timestamp1702281600typepdd.open.decrypt.mask.batch" + secret);
    // Only the "+" changes on the way out; the quotes, brackets and "=" of the JSON are sent as
    // they are.
    EXPECT_EQ(bodies[1], "type=pdd.open.decrypt.mask.batch&timestamp=1702281600&client_id=" + clientId +
                             "&access_token=pdd-token&data_list=" +
                             R"([{"data_tag":"231211-1","encrypted_data":"~5paH5LiJ6Lev%2BMeWPtw==~"}])" +
                             "&sign=" + decryptSign);

    // A new row is at archive stage 0, as the lists and the print marks read it.
    EXPECT_EQ(Orders("订单号,店铺,姓名,手机,电话,地址,品名,channel,statu,outb"),
              (Rows{{"231211-1", "拼多多店", "张三", "13800000001", "13800000001", "浙江省杭州市西湖区文三路1号",
                     "保温杯", "PIN_DUO_DUO", "等待发货", "0"}}));
    // The order row holds the readable receiver, while recent holds the three texts exactly as the
    // router sent them, tildes included.
    EXPECT_EQ(qlktest::Query(folder_.OrderDb(), "select tid,tname,phon,addr from recent"),
              (Rows{{"231211-1", "~5byg5LiJ~", "~MTM4MDAwMDAwMDE=~", "~5paH5LiJ6Lev+MeWPtw==~"}}));
    // The watermark lies three minutes before the run's clock of 16:00:00, so an increment that
    // starts from it looks at those last minutes again.
    EXPECT_EQ(ShopColumn("拼多多店", "lasttime"), "2023-12-11 15:57:00");
    EXPECT_EQ(ShopColumn("拼多多店", "down"), "1");
    EXPECT_EQ(Form1->SpeedButton10->Caption(), "刷新");

    // The next 下载 asks for the increment since the watermark.
    ticks_.Advance(60'000);
    Download();
    const std::vector<std::string> after = RouterBodies();
    // Ten requests from the first run and a single one now: the increment is not cut into the
    // seven daily slices.
    ASSERT_EQ(after.size(), 11u);
    EXPECT_EQ(after.back().rfind("type=pdd.order.number.list.increment.get&", 0), 0u) << after.back();
    EXPECT_NE(after.back().find("&is_lucky_flag=0&order_status=1&"), std::string::npos);
}

// An order of the shop paid on 2023-12-10 in Hangzhou; its receiver's ciphertexts name the order.
std::string Order(const std::string& sn, const std::string& items) {
    // The arguments are pasted in without JSON escaping, so `items` must already be goods objects
    // joined by commas. Tests also change pay_amount and refund_status by searching for their
    // exact text, so keep the spelling of those members.
    return R"({"order_sn":")" + sn +
           R"(","confirm_time":"2023-12-10 09:05:00","created_time":"2023-12-10 09:00:00","pay_amount":29.8,)"
           R"("postage":0,"province":"浙江省","city":"杭州市","town":"西湖区","refund_status":1,)"
           R"("after_sales_status":0,"receiver_address":"~A)" +
           sn + R"(~","receiver_name":"~N)" + sn + R"(~","receiver_phone":"~P)" + sn + R"(~","item_list":[)" + items +
           "]}";
}

// The sku number is appended to the goods id as well, so lines with different skus differ in both:
// sku 1 gives goods id 310000000001, sku 11 gives 3100000000011. The order rows show the sku in
// oid.
std::string Line(const std::string& name, int sku) {
    return R"({"goods_name":")" + name + R"(","goods_count":1,"goods_price":9.9,"goods_id":31000000000)" +
           std::to_string(sku) + R"(,"goods_spec":"","sku_id":)" + std::to_string(sku) + "}";
}

// The count is that of the orders passed in, so an empty list gives the page with total_count 0
// that ends a run's replies.
std::string OrderList(const std::vector<std::string>& orders) {
    std::string list;
    for (const std::string& order : orders) list += (list.empty() ? "" : ",") + order;
    return R"({"order_list_get_response":{"total_count":)" + std::to_string(orders.size()) + R"(,"order_list":[)" +
           list + "]}}";
}

// Runs 下载 repeatedly on one order file, with the seller's work in the order form in between. A
// test passes when the second run leaves that work alone although the router sends the platform's
// version again.
class PddOrdersKept : public PddDownload {
protected:
    // The router's next 下载: `orders` on its first page, each order's address, name and phone
    // decrypted in turn from `receivers`, then no more orders.
    void NextDownload(const std::vector<std::string>& orders, const std::vector<std::string>& receivers,
                      bool full = false) {
        // The replies of this run take the place of the previous script, so the orders are sent
        // once more; the calls to Router below queue up behind this page.
        Server().Rescript("/api/router",
                          qlktest::FakeReply{.body = OrderList(orders), .contentType = "application/json"});
        // Three texts are needed for each order, six for two orders. With fewer, the closing empty
        // page would answer a decryption request and the replies would slip out of step.
        for (const std::string& text : receivers)
            Router(R"({"open_decrypt_mask_batch_response":{"data_decrypt_list":[{"decrypted_data":")" + text +
                   R"("}]}})");
        Router(OrderList({}));
        ticks_.Advance(60'000);
        if (!full) return Download();
        // The menu item starts the run without going through Download, so the helper waits for the
        // run itself before the test reads the file.
        Form1->DownloadModeMenu->Items()->Items(0)->Click();  // 全量下载
        WaitForRun();
    }
    // 确定 on the form, and the merge it starts.
    static void Confirm(TForm10& form) {
        // 确定 may start no merge, hence the null check. When there is one it works on the order
        // file, and a query before it ends could see half-merged rows.
        form.SpeedButton8->Click();
        if (Form1->MergeThread) Form1->MergeThread->WaitFor();
        ASSERT_FALSE(form.Visible());
    }
    // The list is reloaded first because a run changes the file behind it, then the order is made
    // the current row, which is the one the form opens on. The checks are EXPECT since ASSERT
    // cannot be used in a function that returns a value.
    TForm10& OpenOrder(const std::string& orderNo) {
        qlk::orders::ReloadOrderList(Form1->RunSession());
        EXPECT_TRUE(Form1->MemTableEh1->Locate("订单号", Variant(orderNo)));
        Form1->N22->Click();
        EXPECT_TRUE(Form10->Visible());
        return *Form10;
    }
};

// 下载 keeps a recipient the seller changed in the order form; an order nobody changed takes what the
// platform changed.
TEST_F(PddOrdersKept, ARecipientTheSellerChangedStaysThroughTheNextDownload) {
    // Both orders go through the same two runs. The seller edits the first, and the platform
    // changes the address of the second from 解放路2号 to 人民路9号.
    const std::vector<std::string> orders = {Order("231211-1", Line("保温杯", 1)), Order("231211-2", Line("水杯", 2))};
    Start("拼多多店");
    NextDownload(orders, {"和平路106号", "张三", "13800000001", "解放路2号", "李四", "13800000002"});
    TForm10& form = OpenOrder("231211-1");
    form.Edit5->SetText("唐文静");
    form.Edit13->SetText("15838512571");
    // The seller types the detailed address without the region. The full 地址 checked below has it
    // put together again: 浙江省杭州市西湖区 and 文三路200号.
    form.Edit9->SetText("文三路200号");
    form.SpeedButton8->Click();
    if (Form1->MergeThread) Form1->MergeThread->WaitFor();
    ASSERT_FALSE(form.Visible());

    // For the first order the router repeats the old receiver, which would undo the edit if the
    // run wrote it.
    NextDownload(orders, {"和平路106号", "张三", "13800000001", "人民路9号", "李四", "13800000002"});
    EXPECT_EQ(
        Orders("订单号,姓名,手机,电话,详细地址,地址,收件人已改"),
        (Rows{{"231211-1", "唐文静", "15838512571", "15838512571", "文三路200号", "浙江省杭州市西湖区文三路200号", "1"},
              {"231211-2", "李四", "13800000002", "13800000002", "人民路9号", "浙江省杭州市西湖区人民路9号", "0"}}));
}

// With 订单自动合并 off an order of three lines stays one order; a part the seller split off keeps its
// own number and its goods through the next 下载, each line found again by its sku.
TEST_F(PddOrdersKept, AnOrdersLinesStayOneOrderAndASplitOffPartKeepsItsLines) {
    const std::vector<std::string> orders = {
        Order("231211-3", Line("玻璃水杯带盖", 11) + "," + Line("杯刷长柄海绵", 12) + "," + Line("保温杯", 13))};
    const std::vector<std::string> receivers = {"和平路106号", "张三", "13800000001"};
    Start("拼多多店");
    Form1->CheckBox47->SetChecked(false);
    NextDownload(orders, receivers);
    // The head is the row with gid 0, and all three rows carry the order's line count of 3. The
    // oid values 11, 12 and 13 are the skus by which the next run finds the lines.
    EXPECT_EQ(Orders("tid,orderno,ordercount,gid,品名,oid"), (Rows{{"231211-3", "1", "3", "0", "玻璃水杯带盖", "11"},
                                                                   {"231211-3", "2", "3", "3", "杯刷长柄海绵", "12"},
                                                                   {"231211-3", "3", "3", "3", "保温杯", "13"}}));
    const std::string contents = qlktest::Query(folder_.OrderDb(), "select 内件信息 from shou where gid=0")[0][0];
    for (const char* goods : {"玻璃水杯带盖", "杯刷长柄海绵", "保温杯"})
        EXPECT_NE(contents.find(goods), std::string::npos) << "the head's contents name the whole order: " << contents;

    TForm10& form = OpenOrder("231211-3");
    // The second record is 杯刷长柄海绵, the line to split off. The click on its cell comes before the
    // split button so that the form works on this line.
    form.MemTableEh1->SetRecNo(2);
    form.DBGridEh1->OnCellClick(form.DBGridEh1->Columns()->Items(0));
    form.SpeedButton11->Click();
    form.SpeedButton8->Click();
    if (Form1->MergeThread) Form1->MergeThread->WaitFor();
    ASSERT_FALSE(form.Visible());
    const std::string part = qlktest::Query(folder_.OrderDb(), "select tid from shou where 品名='杯刷长柄海绵'")[0][0];
    // The part must have a number of its own by now, or the update below would put the tracking
    // number on the rest of the order too.
    ASSERT_NE(part, "231211-3");
    qlktest::Execute(folder_.OrderDb(), "update shou set 快递单号='YT897364150710' where tid='" + part + "'");
    // The snapshot includes the row ids, so the comparison after the next run also fails if rows
    // were deleted and written anew with the same contents.
    const Rows split =
        qlktest::Query(folder_.OrderDb(), "select id,tid,orderno,ordercount,gid,品名,快递单号 from shou order by id");

    NextDownload(orders, receivers);
    EXPECT_EQ(
        qlktest::Query(folder_.OrderDb(), "select id,tid,orderno,ordercount,gid,品名,快递单号 from shou order by id"),
        split);
}

// 增单 in 修改订单 copies the order as an order of its own: no merge joins it to the order it was
// copied from, at 确定 or at any later 下载, with 订单自动合并 on or off.
TEST_F(PddOrdersKept, ACopyMadeInTheOrderFormStaysAnOrderOfItsOwnThroughEveryDownload) {
    // Three pieces at 9.9 make 29.7, so the order's payment is changed from 29.8 to equal its
    // goods.
    const std::vector<std::string> orders = {StringReplace(
        Order("231211-5", R"({"goods_name":"保温杯","goods_count":3,"goods_price":9.9,"goods_id":310000000001,)"
                          R"("goods_spec":"","sku_id":1})"),
        "\"pay_amount\":29.8", "\"pay_amount\":29.7")};
    const std::vector<std::string> receivers = {"和平路106号", "张三", "13800000001"};
    Start("拼多多店");
    NextDownload(orders, receivers);
    TForm10& form = OpenOrder("231211-5");
    form.SpeedButton6->Click();  // 增单
    // Automatic merging is switched on before 确定 because the copy has the same shop and receiver
    // as the original, which is what a merge would join.
    Form1->CheckBox47->SetChecked(true);
    Confirm(form);
    // The first two columns are comparisons that SQLite answers with 1 or 0. The copy gives 0 and
    // 1: another order number than the original, and a tid equal to its own number. 单独发货 is set on
    // the copy alone.
    const std::string columns = "订单号='231211-5', tid=订单号, ordercount, 数量, 总数量, 付款总额, 品名, 单独发货";
    const Rows apart = {{"0", "1", "1", "3", "3", "29.7", "保温杯", "1"},
                        {"1", "1", "1", "3", "3", "29.7", "保温杯", "0"}};
    EXPECT_EQ(Orders(columns), apart) << "the copy is an order of its own, under its own number";
    // The second round starts from the file the first one left, so the copy has to survive two
    // runs in a row.
    for (const bool autoMerge : {false, true}) {
        SCOPED_TRACE(autoMerge ? "订单自动合并 on" : "订单自动合并 off");
        Form1->CheckBox47->SetChecked(autoMerge);
        NextDownload(orders, receivers);
        EXPECT_EQ(Orders(columns), apart);
    }
}

// A seller's goods edit on a merged order stays through a full 下载, on the rows and in the head's
// goods text; the platform's refund still comes.
TEST_F(PddOrdersKept, AGoodsEditOnAMergedOrderStaysThroughAFullDownload) {
    const std::vector<std::string> orders = {Order("231211-6", Line("保温杯", 21)),
                                             Order("231211-7", Line("水杯", 22))};
    // Both orders get the same address, name and phone, so that the merge pass puts them together.
    const std::vector<std::string> receivers = {"和平路106号", "张三", "13800000001",
                                                "和平路106号", "张三", "13800000001"};
    Start("拼多多店");
    Form1->CheckBox47->SetChecked(true);
    NextDownload(orders, receivers);
    ASSERT_EQ(Orders("ordercount"), (Rows{{"2"}, {"2"}})) << "merged by the pass";
    TForm10& form = OpenOrder("231211-6");
    // The form was opened on 231211-6 but lists the lines of the whole merged order; 水杯 is the
    // line that came with 231211-7. The cell click makes it the line the edits below apply to.
    ASSERT_TRUE(form.MemTableEh1->Locate("品名", Variant("水杯")));
    form.DBGridEh1CellClick(form.DBGridEh1->Columns()->Items(1));
    qlktest::Type(form.ComboBox5, "杯刷");
    qlktest::Type(form.Edit15, "500ml加厚");
    Confirm(form);
    // 商品已改 is kept per row: the edited line has 1, while the other line of the same merged order
    // stays at 0.
    const std::string goods = "订单号, 品名, 规格, 商品已改";
    const Rows edited = {{"231211-6", "保温杯", "", "0"}, {"231211-7", "杯刷", "500ml加厚", "1"}};
    ASSERT_EQ(Orders(goods), edited);

    for (const bool autoMerge : {false, true}) {
        SCOPED_TRACE(autoMerge ? "订单自动合并 on" : "订单自动合并 off");
        Form1->CheckBox47->SetChecked(autoMerge);
        // The router sends 水杯 with an empty goods_spec again, so both the edited name and the
        // edited 规格 are at stake.
        NextDownload(orders, receivers, true);
        EXPECT_EQ(Orders(goods), edited);
        const std::string text = qlktest::Query(folder_.OrderDb(), "select 内件信息 from shou where gid=0")[0][0];
        EXPECT_NE(text.find("杯刷"), std::string::npos) << text;
        EXPECT_NE(text.find("500ml加厚"), std::string::npos) << text;
        // The other line's 保温杯 does not contain 水杯, so a hit here could only be the platform's
        // name for the edited line.
        EXPECT_EQ(text.find("水杯"), std::string::npos) << text;
    }

    // The buyer asks the edited order's money back: the refund comes, the seller's goods stay.
    NextDownload({orders[0], StringReplace(orders[1], "\"refund_status\":1", "\"refund_status\":3")}, receivers, true);
    // 退款 is set on the refunded line alone, but refound is 1 on both rows of the merged order. 退款
    // may be null on the other line, hence the coalesce.
    EXPECT_EQ(Orders("订单号, 品名, 规格, coalesce(退款,''), refound"),
              (Rows{{"231211-6", "保温杯", "", "", "1"}, {"231211-7", "杯刷", "500ml加厚", "已申请", "1"}}));
    const std::string text = qlktest::Query(folder_.OrderDb(), "select 内件信息 from shou where gid=0")[0][0];
    EXPECT_EQ(text.find("杯刷"), std::string::npos) << "the refunded line leaves the label: " << text;
}

// The failed run leaves the shop as it was before its first download: no watermark and down still
// 0, where a completed run sets both.
TEST_F(PddDownload, ExpiredTokenIsNamedAndNothingIsWrittenToTheShop) {
    Router(R"({"error_response":{"error_code":10019,"error_msg":"access_token已过期"}})");
    Start("拼多多店");
    Download();
    EXPECT_EQ(ProgressLine(), "授权码已过期或在另一台电脑授权后造成本台授权码失效，请重新获取授权！");
    EXPECT_TRUE(Form14->Button1->Visible());
    EXPECT_EQ(ShopColumn("拼多多店", "lasttime"), "");
    EXPECT_EQ(ShopColumn("拼多多店", "down"), "0");
}

TEST_F(PddDownload, OkOnAnExpiredTokenClosesTheBoxBeforeTheAuthorisationOpens) {
    Router(R"({"error_response":{"error_code":10019,"error_msg":"access_token已过期"}})");
    Start("拼多多店");
    Download();
    ASSERT_TRUE(Form14->Button1->Visible());
    // Starts as true so that the test also fails if the authorisation form never opens and the
    // callback does not run.
    bool boxShownUnderTheAuthorisation = true;
    program_.Dialogs().AnswerModal([&](TCustomForm& authorisation) {
        // The callback runs while the authorisation form is up, the one moment at which the
        // message box could be seen beneath it. Checking after the click would come too late.
        boxShownUnderTheAuthorisation = Form14->Visible();
        authorisation.SetModalResult(mrCancel);
    });
    Form14->Button1->Click();
    EXPECT_EQ(program_.Dialogs().ModalForms(), std::vector<std::string>({"Form15", "Form6"}));
    EXPECT_FALSE(boxShownUnderTheAuthorisation);
    EXPECT_FALSE(Form14->Visible());
}

// A run that ends without the merge run shows the current tab's orders again, not the working set
// of every status it searched in: printed, shipped and finished orders stay out of 未打印.
TEST_F(PddDownload, ARunEndedByTheRouterListsTheUnprintedTabAgain) {
    // Two refusals by the router and a reply cut off in the middle of its list, which cannot be
    // parsed. For the refusals the message is chosen by error_code; the router's own error_msg is
    // not what is shown.
    const struct {
        const char* reply;
        const char* shown;
    } cases[] = {
        {R"({"error_response":{"error_code":10019,"error_msg":"access_token已过期"}})",
         "授权码已过期或在另一台电脑授权后造成本台授权码失效，请重新获取授权！"},
        {R"({"error_response":{"error_code":70031,"error_msg":"调用过于频繁"}})",
         "短时间内调用次数过多，请缩小日期范围，一分钟后后重试！"},
        {R"({"order_list_get_response":{"total_count":1,"order_list":[)", "结构错误或订单信息含有特殊字符需要处理！"},
    };
    // The orders have to be in the file before the program starts. Of these, U1 is the one that
    // belongs under 未打印, the tab with index 1.
    StoreOrdersOfEveryStanding("拼多多店", "PIN_DUO_DUO");
    Start("拼多多店");
    ASSERT_EQ(Form1->TabControl2->TabIndex(), 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        Server().Rescript("/api/router", qlktest::FakeReply{.body = c.reply, .contentType = "application/json"});
        Download();
        // Checked first, since the list below proves something only if the run ended in the way
        // this case is about.
        ASSERT_EQ(ProgressLine(), c.shown);
        EXPECT_EQ(ListedOrders(), std::vector<std::string>{"U1"});
        EXPECT_EQ(Form1->ADOQuery1->RecordCount(), 1) << "the orders query and the grid stay row for row";
        // The cases share one program, so the message box is put away before the next run.
        Form14->Hide();
    }
}

}  // namespace
