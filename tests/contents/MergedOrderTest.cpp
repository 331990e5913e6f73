// A merged order is one order on every road that writes its rows. Every shape an order takes is
// built as the program builds it (downloads, the merge, a split, a print), its recipient changed
// by the seller, and then taken down one road; after each, every order's label is addressed to
// the seller's recipient with no masked text, lists every line that ships, keeps its waybill on
// its head, and no merge the seller made has come apart. Everything runs on a real order file
// through the roads' own code, without windows.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>

#include "OrderRows.h"
#include "contents/domain/ListContents.h"
#include "contents/domain/Merge.h"
#include "contents/domain/MergedOrder.h"
#include "download/domain/JsonText.h"
#include "download/domain/OrderRows.h"
#include "download/domain/PddOrders.h"
#include "download/domain/SellerPages.h"
#include "download/domain/TaobaoTrades.h"
#include "entry/domain/EditedOrder.h"
#include "entry/domain/FormRules.h"
#include "entry/domain/ManualOrder.h"
#include "exchange/ExchangeImport.h"
#include "platform/data/ADO.h"
#include "support/ProgramFolder.h"
#include "support/SqliteProbe.h"
#include "core/domain/Refund.h"

namespace {

using qlk::contents::OrderRow;
using qlktest::Query;
using qlktest::Rows;

// What the seller adds to every goods title in the order form.
constexpr const char* kRenamed = "改";

// The recipient the platform gives and the one the seller changes it to.
constexpr const char* kPlatformName = "张三";
constexpr const char* kSellersName = "唐文静";
constexpr const char* kSellersMobile = "15838512571";
constexpr const char* kSellersStreet = "文三路200号";

struct Line {
    std::string id;     // Taobao's oid, Pinduoduo's sku
    std::string title;  // 品名, unique across a shape
    std::string refund = "NO_REFUND";
};

struct PlatformOrder {
    std::string number;
    std::vector<Line> lines;
    bool pdd = false;
};

std::string TaobaoTrade(const PlatformOrder& order, const std::string& status = "WAIT_SELLER_SEND_GOODS") {
    std::string lines;
    for (const Line& line : order.lines)
        lines += std::string(lines.empty() ? "" : ",") + R"({"title":")" + line.title +
                 R"(","num":1,"num_iid":5200,"price":"10.00","total_fee":"10.00","refund_status":")" + line.refund +
                 R"(","seller_type":"C","oid":")" + line.id + R"("})";
    return R"({"tid":")" + order.number + R"(","payment":")" + std::to_string(10 * order.lines.size()) +
           R"(.00","post_fee":"0.00","status":")" + status +
           R"(","created":"2023-12-11 09:00:00","pay_time":"2023-12-11 09:05:00","type":"fixed","buyer_nick":"买家",)"
           R"("receiver_name":")" +
           kPlatformName +
           R"(","receiver_mobile":"13800000001","receiver_state":"浙江省","receiver_city":"杭州市",)"
           R"("receiver_district":"西湖区","receiver_address":"文三路1号","orders":{"order":[)" +
           lines + "]}}";
}

std::string PddOrder(const PlatformOrder& order) {
    // Pinduoduo names a refund for the whole order.
    const bool refunded = std::any_of(order.lines.begin(), order.lines.end(),
                                      [](const Line& line) { return line.refund != "NO_REFUND"; });
    std::string items;
    for (const Line& line : order.lines)
        items += std::string(items.empty() ? "" : ",") + R"({"goods_name":")" + line.title +
                 R"(","goods_count":1,"goods_price":10,"goods_id":3100,"goods_spec":"","sku_id":)" + line.id + "}";
    return R"({"order_sn":")" + order.number +
           R"(","confirm_time":"2023-12-11 09:05:00","created_time":"2023-12-11 09:00:00","pay_amount":)" +
           std::to_string(10 * order.lines.size()) +
           R"(,"postage":0,"province":"浙江省","city":"杭州市","town":"西湖区","refund_status":)" +
           (refunded ? "3" : "1") +
           R"(,)"
           R"("after_sales_status":0,"receiver_address":"~A~","receiver_name":"~N~","receiver_phone":"~P~",)"
           R"("item_list":[)" +
           items + "]}";
}

// What one order of the file is before a road: its rows' ids, and the waybill number it holds.
struct Order {
    std::vector<std::string> ids;
    std::string number;
};

class MergedOrder : public ::testing::Test {
public:
    MergedOrder() {
        orders_.SetConnectionString(folder_.OrderDb().string());
        orders_.Open();
    }

    // ---- the roads, and what the shapes are made with

    void Download(const std::vector<PlatformOrder>& orders, bool autoMerge, const std::string& status = {}) {
        qlk::download::MappingSettings settings;
        settings.status = {0, "等待发货"};
        settings.selector = "店";
        settings.autoMerge = autoMerge;
        settings.lineContents = [](OrderRow& row) { return qlk::contents::ComposeRowLine(row, {}, {}); };
        settings.orderContents = [](const std::vector<OrderRow>& rows) {
            return qlk::contents::ComposeOrderText(rows, {}, {});
        };
        const qlk::download::Receiver receiver{std::string("文三路1号"), std::string(kPlatformName),
                                               std::string("13800000001")};
        qlk::download::OrderStore store(folder_.OrderDb());
        settings.rowsOfOrder = [&store](const std::string& tid) { return store.RowsOfOrder(tid); };
        for (const PlatformOrder& order : orders)
            store.Step([&] {
                const std::string& no = order.number;
                if (order.pdd) {
                    const auto json = qlk::download::ParseJson(PddOrder(order));
                    for (const OrderRow& row :
                         qlk::download::MapPddOrder(*json, store.RowsOf(no), receiver, settings).rows)
                        store.Write(row);
                    return;
                }
                const auto json =
                    qlk::download::ParseJson(status.empty() ? TaobaoTrade(order) : TaobaoTrade(order, status));
                auto mapped = qlk::download::MapTaobaoTrade(*json, store.RowsOf(no), {}, settings,
                                                            [&] { return store.RowsJoinedTo(no); });
                for (const OrderRow& row : mapped.released) store.Write(row);
                for (const OrderRow& row : mapped.rows) store.Write(row);
            });
        store.Commit();
        if (autoMerge) MergePass();
    }

    // The merge run as a download or "自动合并订单" starts it.
    void MergePass() {
        qlk::contents::MergeSettings settings;
        settings.orderFile = folder_.OrderDb();
        settings.ordersChanged = 1;
        settings.autoMerge = true;
        settings.waitingList = true;
        settings.taobaoShop = true;
        settings.timeFilter = SqlFragment("pay_time>='2023-12-11 00:00:00'");
        settings.orderBy = " order by pay_time,tid,orderno";
        settings.listRows = 2;
        qlk::contents::MergeRun run(settings, {});
        qlk::contents::MergeOutcome outcome;
        run.MergePass(outcome);
        if (run.ContentsPassWanted(outcome)) run.ContentsPass(outcome);
    }

    // 修改订单 on the order headed by `headId`, then 确定 with `recipient` in the recipient's boxes
    // and, with `renameGoods`, every line's goods renamed (kRenamed after its title) and a new
    // specification; or with the goods ticked in `cutOff` split off by 分单, the recipient as shown.
    void OpenAndSave(long long headId, bool changeRecipient, const std::set<std::string>& cutOff = {},
                     bool renameGoods = false) {
        const auto opened = qlk::entry::ReadEditedOrder(orders_, Variant(headId), "", 0);
        ASSERT_TRUE(opened);
        std::vector<qlk::entry::OrderLine> lines;
        for (const qlk::entry::LineValues& values : opened->lines) {
            std::map<std::string, std::string> line;
            for (const auto& [column, value] : values) line[column] = value.ToString();
            lines.push_back({line["品名"], line["规格"], line["编码"], line["单价"], line["数量"], line["id"],
                             cutOff.contains(line["品名"]) ? 1 : 0});
        }
        qlk::entry::ManualOrder shown;
        shown.orderNo = opened->Text("订单号");
        shown.time = opened->Text("creatime");
        shown.buyer = opened->Text("昵称");
        shown.recipient = opened->Text("姓名");
        shown.mobile = opened->Text("手机");
        shown.province = opened->Text("省");
        shown.city = opened->Text("城市");
        shown.district = opened->Text("区");
        shown.detail = opened->Text("详细地址");
        shown.total = opened->Text("付款总额");
        shown.freight = opened->Text("运费");
        const std::string tid = opened->Text("tid");
        const qlk::entry::OpenedOrder asOpened{tid, shown, lines};
        qlk::entry::ManualOrder order = shown;
        if (changeRecipient) {
            order.recipient = kSellersName;
            order.mobile = kSellersMobile;
            order.detail = kSellersStreet;
        }
        if (renameGoods)
            for (qlk::entry::OrderLine& line : lines) {
                line.name += kRenamed;
                line.spec = "500ml加厚";
            }
        std::vector<qlk::entry::OrderPart> parts;
        qlk::entry::RowRules rules;
        if (cutOff.empty()) {
            parts = {{tid, qlk::entry::LinesToSave(lines, lines.front(), true, true)}};
            rules = qlk::entry::SaveRules(changeRecipient, true, false);
        } else {
            parts = qlk::entry::SplitParts(lines, tid, tid + "-cut");
            rules = qlk::entry::SplitRules(false, changeRecipient);
        }
        rules.opened = asOpened;
        qlk::entry::MarkRefundedLines(orders_, parts);
        for (qlk::entry::OrderPart& part : parts) qlk::entry::ComposePartContents(part, {}, {});
        qlk::entry::WriteOrder(orders_, order, parts, rules);
    }

    // The seller centre's detail page of a Taobao order, read again.
    void ReadWebPage(const PlatformOrder& order) {
        qlk::download::DetailPage page;
        for (std::size_t n = 0; n < order.lines.size(); ++n) {
            const Line& line = order.lines[n];
            qlk::download::DetailRow row;
            row.oid = line.id;
            row.beforeContents = {{"tid", order.number},
                                  {"订单号", order.number},
                                  {"orderno", int(n) + 1},
                                  {"ordercount", 1},
                                  {"channel", "TB"},
                                  {"gid", 0},
                                  {"pay_time", "2023-12-11 09:05:00"},
                                  {"单价", "10"},
                                  {"数量", "1"},
                                  {"总数量", "1"},
                                  {"oid", line.id},
                                  {"statu", "等待发货"},
                                  {"品名", line.title}};
            row.afterContents = {{"付款总额", 10.0},      {"昵称", "买家"},
                                 {"buyer_nick", "买家"},  {"姓名", kPlatformName},
                                 {"name", kPlatformName}, {"电话", "13800000001"},
                                 {"手机", "13800000001"}, {"地址", "浙江省 杭州市 西湖区 文三路1号"},
                                 {"省", "浙江省"},        {"城市", "杭州市"},
                                 {"区", "西湖区"},        {"详细地址", "文三路1号"}};
            page.rows.push_back(std::move(row));
        }
        qlk::download::OrderStore store(folder_.OrderDb());
        store.Step([&] {
            const auto rows = qlk::download::MapDetailPage(
                page, order.number, store.RowsOf(order.number),
                [](OrderRow& row) { return qlk::contents::ComposeRowLine(row, {}, {}); },
                [](const std::vector<OrderRow>& rows) { return qlk::contents::ComposeOrderText(rows, {}, {}); });
            for (const OrderRow& row : rows) store.Write(row);
        });
        store.Commit();
    }

    // An order exchange file of the orders, as another station wrote it.
    void ImportExchangeFile(const std::vector<PlatformOrder>& orders) {
        std::vector<qlk::exchange::ExchangeLine> lines;
        for (const PlatformOrder& order : orders) {
            qlk::exchange::ExchangeLine line;
            line.number = static_cast<int>(lines.size()) + 1;
            line.fields = {order.number, kPlatformName, "13800000001", "浙江省杭州市西湖区文三路1号",
                           order.lines.front().title + " *1"};
            lines.push_back(line);
        }
        TADOQuery list(orders_);
        list.SetSQL(SqlFragment("select * from shou"));
        list.Open();
        ASSERT_EQ(qlk::exchange::StoreExchangeLines(list, orders_, 0, lines), "");
    }

    std::filesystem::path File() const { return folder_.OrderDb(); }
    long long HeadOf(const std::string& tid) {
        return std::stoll(Query(folder_.OrderDb(), "select id from shou where tid=? and gid<2", {tid})[0][0]);
    }
    // Every order of the file: its rows by tid.
    std::vector<Order> OrdersOfFile() {
        std::map<std::string, Order> orders;
        for (const auto& row : Query(folder_.OrderDb(), "select tid, id, 快递单号 from shou order by id")) {
            Order& order = orders[row[0]];
            order.ids.push_back(row[1]);
            if (!row[2].empty()) order.number = row[2];
        }
        std::vector<Order> found;
        for (auto& [tid, order] : orders) found.push_back(order);
        return found;
    }
    void Print(const std::string& tid, const std::string& number) {
        Query(folder_.OrderDb(), "update shou set 快递单号=?,快递='圆通' where tid=? and gid<2", {number, tid});
        Query(folder_.OrderDb(), "update shou set 快单打印=1,outb=1 where tid=?", {tid});
    }

protected:
    // What is to hold of `order` after a road, its label addressed as `name`.
    void ExpectOneOrder(const Order& order, const std::string& name) {
        std::set<std::string> tids;
        for (const std::string& id : order.ids)
            tids.insert(Query(folder_.OrderDb(), "select tid from shou where id=?", {id})[0][0]);
        ASSERT_EQ(tids.size(), 1u) << "the order's rows went apart";
        const std::string tid = *tids.begin();
        const Rows rows =
            Query(folder_.OrderDb(),
                  "select gid<2, ordercount, 姓名, 电话, 地址, 内件信息, 快递单号, 品名, coalesce(退款,''), refound, "
                  "规格 from shou where tid=? order by gid, orderno",
                  {tid});
        const std::vector<std::string>& head = rows.front();
        ASSERT_EQ(head[0], "1") << "the order has a head row";
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (rows.size() > 1) {
                EXPECT_EQ(rows[i][1], std::to_string(rows.size())) << "every row counts the order";
            }
            if (i > 0) {
                EXPECT_EQ(rows[i][0], "0") << "one head";
                EXPECT_EQ(rows[i][6], "") << "a waybill number on a row under the head";
            }
        }
        EXPECT_EQ(head[2], name) << "the label's recipient";
        using qlk::contents::RecipientPart;
        for (const auto& [column, part] :
             {std::pair{2, RecipientPart::Name}, {3, RecipientPart::Phone}, {4, RecipientPart::Address}})
            EXPECT_FALSE(qlk::contents::MaskedText(head[column], part)) << head[column];
        if (name == kSellersName) {
            EXPECT_NE(head[3].find(kSellersMobile), std::string::npos) << head[3];
            EXPECT_NE(head[4].find(kSellersStreet), std::string::npos) << head[4];
        }
        long long refunded = 0;
        for (const auto& row : rows) {
            const bool held = qlk::core::RefundHoldsLine(row[8]);
            refunded += held ? 1 : 0;
            if (!held) {
                EXPECT_NE(head[5].find(row[7]), std::string::npos) << "the label lists " << row[7] << ": " << head[5];
            } else if (rows.size() > 1) {
                EXPECT_EQ(head[5].find(row[7]), std::string::npos) << "the label leaves out " << row[7];
            }
            EXPECT_NE(row[7].find(kRenamed), std::string::npos) << "the seller's goods stay: " << row[7];
            EXPECT_EQ(row[10], "500ml加厚") << row[7];
        }
        if (rows.size() > 1) {
            const std::string refound = refunded == 0                                     ? "0"
                                        : refunded == static_cast<long long>(rows.size()) ? "2"
                                                                                          : "1";
            for (const auto& row : rows) EXPECT_EQ(row[9], refound) << "the order's refund mark, on " << row[7];
        }
        EXPECT_EQ(head[6], order.number) << "the waybill number on the head";
    }

    qlktest::ProgramFolder folder_;
    TADOConnection orders_;
};

// ---- the shapes

struct Shape {
    const char* name;
    std::vector<PlatformOrder> orders;
    // Builds the shape from its orders downloaded with 订单自动合并 off.
    std::function<void(MergedOrder&)> make;
};

PlatformOrder Taobao(const std::string& number, std::vector<Line> lines) { return {number, std::move(lines), false}; }
PlatformOrder Pdd(const std::string& number, std::vector<Line> lines) { return {number, std::move(lines), true}; }

// Roads, each a function of the test on the shape's orders.
enum class RoadCase { Edit, DownloadOff, DownloadOn, RefundAtDownload, Release, WebRead, Import, MergePass };

struct Case {
    const Shape* shape;
    RoadCase road;
};
std::string RoadName(RoadCase road);
void PrintTo(const Case& c, std::ostream* out) { *out << c.shape->name << " " << RoadName(c.road); }

const Shape kShapes[] = {
    {"Single", {Taobao("S1", {{"S1-1", "A单件"}})}, [](MergedOrder&) {}},
    {"MergedByTheSeller",
     {Taobao("A1", {{"A1-1", "A保温杯"}}), Taobao("B1", {{"B1-1", "B水杯"}})},
     [](MergedOrder& t) { t.MergePass(); }},
    {"PddOrdersMergedByTheSeller",
     {Pdd("X1", {{"31", "A保温壶"}}), Pdd("Y1", {{"32", "B杯套"}})},
     [](MergedOrder& t) { t.MergePass(); }},
    {"MergedByThePass", {Taobao("T1", {{"T1-1", "A杯盖"}, {"T1-2", "B杯刷"}})}, [](MergedOrder& t) { t.MergePass(); }},
    {"MergedAtDownload", {Pdd("P1", {{"11", "A玻璃杯"}, {"12", "B杯垫"}})}, [](MergedOrder&) {}},
    {"Split",
     {Pdd("Q1", {{"21", "A水壶"}, {"22", "B壶盖"}, {"23", "C滤网"}})},
     [](MergedOrder& t) { t.OpenAndSave(t.HeadOf("Q1"), false, {"C滤网"}); }},
    {"Printed",
     {Taobao("A2", {{"A2-1", "A围巾"}}), Taobao("B2", {{"B2-1", "B手套"}})},
     [](MergedOrder& t) {
         t.MergePass();
         t.Print("A2", "YT980212617112");
     }},
    {"RefundedHead",
     {Taobao("T2", {{"T2-1", "A帽子"}, {"T2-2", "B袜子", "WAIT_SELLER_AGREE"}})},
     [](MergedOrder& t) {
         t.MergePass();
         t.Print("T2", "YT980212617113");
     }},
    {"PddRefundedHead",
     {Pdd("R1", {{"41", "A暖手宝"}, {"42", "B热水袋"}})},
     [](MergedOrder& t) {
         // The platform refunds the second line; the merge then heads the order with it.
         qlktest::Execute(t.File(), "update shou set 退款='已退款' where oid='42'");
         t.MergePass();
         t.Print("R1", "YT980212617114");
     }},
    {"RefusedRefund",
     {Taobao("A3", {{"A3-1", "A毛巾"}}), Taobao("B3", {{"B3-1", "B浴巾", "SELLER_REFUSE_BUYER"}})},
     [](MergedOrder& t) { t.MergePass(); }},
};

std::string RoadName(RoadCase road) {
    switch (road) {
    case RoadCase::Edit: return "Edit";
    case RoadCase::DownloadOff: return "DownloadWithoutAutoMerge";
    case RoadCase::DownloadOn: return "DownloadWithAutoMerge";
    case RoadCase::RefundAtDownload: return "RefundAtDownloadWithoutAutoMerge";
    case RoadCase::Release: return "ClosedTradeRelease";
    case RoadCase::WebRead: return "WebRead";
    case RoadCase::Import: return "ExchangeImport";
    case RoadCase::MergePass: return "MergePass";
    }
    return {};
}

class EveryShapeEveryRoad : public MergedOrder, public ::testing::WithParamInterface<Case> {};

TEST_P(EveryShapeEveryRoad, StaysOneOrderWithTheSellersRecipientAndItsWholeLabel) {
    const Shape& shape = *GetParam().shape;
    const RoadCase road = GetParam().road;
    Download(shape.orders, false);
    shape.make(*this);
    std::vector<Order> orders = OrdersOfFile();
    // The seller changes every order's recipient and goods, as 修改订单 → 确定 writes them.
    for (const Order& order : orders)
        OpenAndSave(HeadOf(Query(folder_.OrderDb(), "select tid from shou where id=?", {order.ids[0]})[0][0]), true, {},
                    true);
    const std::string edited = Query(folder_.OrderDb(), "select group_concat(收件人已改) from shou")[0][0];
    ASSERT_EQ(edited.find('0'), std::string::npos) << "every row of an edited order counts as readdressed";

    switch (road) {
    case RoadCase::Edit: break;
    case RoadCase::DownloadOff: Download(shape.orders, false); break;
    case RoadCase::DownloadOn: Download(shape.orders, true); break;
    case RoadCase::RefundAtDownload: {
        // The buyer asks a refund of the last line of the last order.
        std::vector<PlatformOrder> refunded = shape.orders;
        refunded.back().lines.back().refund = "WAIT_SELLER_AGREE";
        Download(refunded, false);
        break;
    }
    case RoadCase::Release: {
        // The trade heading the first order closes; the orders merged into it go on alone.
        const std::string closing = Query(folder_.OrderDb(), "select 订单号 from shou where id=?",
                                          {Query(folder_.OrderDb(),
                                                 "select id from shou where tid=(select tid from "
                                                 "shou where id=?) and gid<2",
                                                 {orders.front().ids[0]})[0][0]})[0][0];
        const auto trade = std::find_if(shape.orders.begin(), shape.orders.end(),
                                        [&](const PlatformOrder& o) { return o.number == closing; });
        if (trade == shape.orders.end() || trade->pdd) GTEST_SKIP() << "no Taobao trade heads the order";
        Download({*trade}, false, "TRADE_CLOSED");
        std::vector<Order> apart;
        for (const Order& order : orders)
            for (const std::string& id : order.ids) {
                const std::string number = Query(folder_.OrderDb(), "select 订单号 from shou where id=?", {id})[0][0];
                auto same = std::find_if(apart.begin(), apart.end(), [&](const Order& o) {
                    return Query(folder_.OrderDb(), "select 订单号 from shou where id=?", {o.ids[0]})[0][0] == number;
                });
                if (same == apart.end())
                    apart.push_back({{id}, number == closing ? order.number : std::string()});
                else
                    same->ids.push_back(id);
            }
        orders = apart;
        break;
    }
    case RoadCase::WebRead:
        for (const PlatformOrder& order : shape.orders) {
            if (order.pdd) GTEST_SKIP() << "the seller centre holds Taobao orders";
            ReadWebPage(order);
        }
        break;
    case RoadCase::Import: ImportExchangeFile(shape.orders); break;
    case RoadCase::MergePass: MergePass(); break;
    }
    for (const Order& order : orders) ExpectOneOrder(order, kSellersName);
}

std::vector<Case> AllCases() {
    std::vector<Case> cases;
    for (const Shape& shape : kShapes)
        for (RoadCase road : {RoadCase::Edit, RoadCase::DownloadOff, RoadCase::DownloadOn, RoadCase::RefundAtDownload,
                              RoadCase::Release, RoadCase::WebRead, RoadCase::Import, RoadCase::MergePass})
            cases.push_back({&shape, road});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Table, EveryShapeEveryRoad, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.shape->name) + "_" + RoadName(info.param.road);
                         });

// Downloaded again with the platform's recipient as it was, every shape still shows its recipient
// on its heads alone: each row under a head stays "已合并".
TEST_F(MergedOrder, RowsUnderAHeadShowTheMergesNameAfterADownloadAgain) {
    for (const Shape& shape : kShapes)
        for (const bool autoMerge : {false, true}) {
            SCOPED_TRACE(std::string(shape.name) + (autoMerge ? " with" : " without") + " 订单自动合并");
            qlktest::Execute(File(), "delete from shou");
            Download(shape.orders, false);
            shape.make(*this);
            Download(shape.orders, autoMerge);
            for (const auto& row : Query(File(), "select 品名, gid<2, 姓名 from shou order by id"))
                EXPECT_EQ(row[2], row[1] == "1" ? kPlatformName : "已合并") << row[0];
        }
}

// ---- where an order's label and marks live

// A line's label is on its order's head, found by the order wherever the file holds it; a row
// that heads its order or stands alone holds its own, as do the lines of one platform order that
// no merge joined yet, and a line whose head is gone.
TEST(LabelAndMarks, ALinesLabelIsOnItsOrdersHead) {
    qlktest::ProgramFolder folder;
    const std::vector<qlktest::Columns> rows = {
        qlktest::MergedLine("M", 3, 3, {{"订单号", "M-3"}}), qlktest::MergedLine("M", 1, 3, {{"订单号", "M-1"}}),
        qlktest::MergedLine("M", 2, 3, {{"订单号", "M-2"}}), qlktest::WaitingLine("T", {{"订单号", "T-1"}}),
        qlktest::WaitingLine("T", {{"订单号", "T-2"}}),      qlktest::MergedLine("O", 2, 2, {{"订单号", "O-2"}})};
    for (const qlktest::Columns& row : rows) qlktest::InsertOrderRow(folder.OrderDb(), row);
    TADOConnection orders;
    orders.SetConnectionString(folder.OrderDb().string());
    orders.Open();
    auto id = [&](const std::string& orderNo) {
        return std::stoll(Query(folder.OrderDb(), "select id from shou where 订单号=?", {orderNo})[0][0]);
    };
    const std::pair<const char*, const char*> cases[] = {{"M-3", "M-1"}, {"M-2", "M-1"}, {"M-1", "M-1"},
                                                         {"T-1", "T-1"}, {"T-2", "T-2"}, {"O-2", "O-2"}};
    for (const auto& [from, label] : cases) {
        EXPECT_EQ(qlk::contents::LabelRowOf(orders, id(from)), id(label)) << from;
        const auto read = qlk::contents::ReadLabelRow(orders, id(from), {"订单号"});
        ASSERT_TRUE(read) << from;
        EXPECT_EQ(read->Text("订单号"), label) << from;
    }
    EXPECT_FALSE(qlk::contents::LabelRowOf(orders, 999));
}

// An order waits for a label while none of its rows is printed or shipped and a line of it still
// waits for shipment, held back by no refund; a mark on any of its rows is the order's.
TEST(LabelAndMarks, AnOrderWaitsForALabelByTheMarksOfEveryRow) {
    const struct {
        const char* what;
        qlktest::Columns head, line;
        int waiting;  // rows of the order the condition takes
    } cases[] = {
        {"none printed", {}, {}, 2},
        {"the line printed", {}, {{"快单打印", "1"}}, 0},
        {"the head shipped", {{"已发货", "1"}}, {}, 0},
        {"one line refunded", {{"退款", "已退款"}}, {}, 2},
        {"every line refunded", {{"退款", "已退款"}}, {{"退款", " 已申请 "}}, 0},
        {"a refund refused", {{"退款", "已拒绝"}}, {{"退款", "已退款"}}, 2},
        {"closed", {{"statu", "已关闭"}}, {{"statu", "已关闭"}}, 0},
        {"one order closed", {{"statu", "已关闭"}}, {}, 2},
    };
    for (const auto& c : cases) {
        qlktest::ProgramFolder folder;
        qlktest::InsertOrderRow(folder.OrderDb(), qlktest::MergedLine("M", 1, 2, c.head));
        qlktest::InsertOrderRow(folder.OrderDb(), qlktest::MergedLine("M", 2, 2, c.line));
        qlktest::InsertOrderRow(folder.OrderDb(), qlktest::WaitingLine("N", {{"快单打印", "1"}}));
        EXPECT_EQ(Query(folder.OrderDb(), "select count(*) from shou where " + qlk::contents::OrderWaitsForLabel()),
                  (Rows{{std::to_string(c.waiting)}}))
            << c.what;
    }
}

// ---- an order as its label carries it

// The head comes first wherever the file holds it (the merge may head an order with a later row),
// then the lines in line order; each platform order inside is named once, with its rows.
TEST(OrderOnItsLabel, RowsAreReadHeadFirstAndEachPlatformOrderOnce) {
    qlktest::ProgramFolder folder;
    qlktest::InsertOrderRow(folder.OrderDb(), qlktest::MergedLine("M", 3, 3, {{"订单号", "Y1"}}));
    qlktest::InsertOrderRow(folder.OrderDb(), qlktest::MergedLine("M", 1, 3, {{"订单号", "M"}}));
    qlktest::InsertOrderRow(folder.OrderDb(), qlktest::MergedLine("M", 2, 3, {{"订单号", "Y1"}}));
    qlktest::InsertOrderRow(folder.OrderDb(), qlktest::WaitingLine("N", {}));
    TADOConnection orders;
    orders.SetConnectionString(folder.OrderDb().string());
    orders.Open();
    std::vector<std::string> read;
    for (const OrderRow& row : qlk::contents::ReadOrderRows(orders, "M", {"订单号", "orderno"}))
        read.push_back(row.Text("订单号") + "/" + row.Text("orderno"));
    EXPECT_EQ(read, (std::vector<std::string>{"M/1", "Y1/2", "Y1/3"}));
}

// Which orders inside a label 发货 reports: each platform order once with every row that carries
// it; one whose refunds hold back every line it sold is withheld, one with a line that goes ships
// whole; an order of no platform is passed over, and the seller's own line added to a platform
// order follows it.
TEST(OrderOnItsLabel, EachOrderInsideIsSentWithheldOrPassedOverByItsLines) {
    using qlk::contents::OrderShipping;
    constexpr OrderShipping Send = OrderShipping::Send, Withhold = OrderShipping::Withhold,
                            PassOver = OrderShipping::PassOver;
    struct Expected {
        std::string orderNo;
        std::vector<std::size_t> rows;
        OrderShipping shipping;
        std::vector<std::size_t> reported, held;
        bool operator==(const Expected&) const = default;
    };
    const std::string pdd = "PIN_DUO_DUO", local = "OTHERS";
    const struct {
        const char* what;
        std::vector<qlk::contents::ShipLine> rows;
        std::vector<Expected> orders;
    } cases[] = {
        {"one order of three lines",
         {{"P1", pdd, ""}, {"P1", pdd, ""}, {"P1", pdd, ""}},
         {{"P1", {0, 1, 2}, Send, {0, 1, 2}, {}}}},
        {"orders merged, one of two rows",
         {{"X1", pdd, ""}, {"Y1", pdd, ""}, {"Y1", pdd, ""}, {"Z1", pdd, ""}},
         {{"X1", {0}, Send, {0}, {}}, {"Y1", {1, 2}, Send, {1, 2}, {}}, {"Z1", {3}, Send, {3}, {}}}},
        {"a row without a number goes with the head's order",
         {{"X1", pdd, ""}, {"", pdd, ""}, {"Y1", pdd, ""}, {" X1 ", pdd, ""}},
         {{"X1", {0, 1, 3}, Send, {0, 1, 3}, {}}, {"Y1", {2}, Send, {2}, {}}}},
        {"a refunding order merged into another",
         {{"X1", pdd, ""}, {"Y1", pdd, "已申请"}},
         {{"X1", {0}, Send, {0}, {}}, {"Y1", {1}, Withhold, {}, {}}}},
        {"a refunding head",
         {{"Y1", pdd, " 已同意 "}, {"X1", pdd, ""}},
         {{"Y1", {0}, Withhold, {}, {}}, {"X1", {1}, Send, {1}, {}}}},
        {"a refund went through or was refused",
         {{"X1", pdd, "已退款"}, {"Y1", pdd, "已拒绝"}},
         {{"X1", {0}, Withhold, {}, {}}, {"Y1", {1}, Send, {1}, {}}}},
        {"an order with one line held back",
         {{"P1", pdd, "已申请"}, {"P1", pdd, ""}},
         {{"P1", {0, 1}, Send, {1}, {0}}}},
        {"a local order merged in",
         {{"X1", pdd, ""}, {"M1", local, ""}, {"M1", local, ""}},
         {{"X1", {0}, Send, {0}, {}}, {"M1", {1, 2}, PassOver, {}, {}}}},
        {"a local head",
         {{"M1", local, ""}, {"X1", pdd, ""}},
         {{"M1", {0}, PassOver, {}, {}}, {"X1", {1}, Send, {1}, {}}}},
        {"the seller's line added to a platform order",
         {{"X1", pdd, ""}, {"X1", local, ""}},
         {{"X1", {0, 1}, Send, {0}, {}}}},
        {"a refunding order with the seller's line",
         {{"Y1", pdd, "已申请"}, {"Y1", local, ""}, {"X1", pdd, ""}},
         {{"Y1", {0, 1}, Withhold, {}, {}}, {"X1", {2}, Send, {2}, {}}}},
    };
    for (const auto& c : cases) {
        std::vector<Expected> found;
        for (const auto& order : qlk::contents::PlatformOrdersOf(c.rows))
            found.push_back({order.orderNo, order.rows, order.shipping, order.reported, order.held});
        EXPECT_TRUE(found == c.orders) << c.what;
    }
}

}  // namespace
