// Reading the seller centre's list and detail pages: what a page yields, and what it lacks.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "download/domain/SellerPages.h"
#include "platform/text/Gbk.h"

namespace {

using namespace qlk::download;

// The sources hold UTF-8 while the page readers work on GBK bytes, so test text passes through
// here before it is parsed.
std::string Gbk(const std::string& utf8) { return qlk::gbk::FromUtf8(utf8); }

// A list page: the recognisable head, then from character 30000 the orders' escaped data.
std::string ListPage(const std::string& data) {
    std::string page = Gbk("<html><head><title>已卖出的宝贝</title>");
    // Padding comes after the conversion, so it counts GBK bytes. 29999 of them put the first byte
    // of the data at character 30000, counted from 1.
    page.resize(29999, ' ');
    return page + Gbk(data);
}

// One order of a list page: flag text, number, merchant codes of its lines ("-" for a line
// without one).
std::string ListOrder(const std::string& flag, const std::string& id, const std::vector<std::string>& codes) {
    // In the page the data is JSON inside a script string, so each quote carries a backslash. The
    // flag goes in raw, which lets a case put escaped quotes where a digit is expected.
    std::string text = "{\\\"flag\\\":" + flag + "},\\\"id\\\":\\\"" + id + "\\\",\\\"sub\\\":[";
    // A line without a code still gets its itemInfo, because it has to take up a place in the list
    // of codes.
    for (const std::string& code : codes)
        text += code == "-" ? "{\\\"itemInfo\\\":{}}," : "{\\\"itemInfo\\\":{\\\"value\\\":\\\"" + code + "\\\"}},";
    return text + "]";
}

TEST(SoldListTest, ReadsOrdersFlagsAndCodesWithinTheTables) {
    struct Case {
        const char* name;
        std::string data;
        bool totalFound;
        std::string total;
        std::vector<std::string> ids;
        std::vector<int> flags;
        std::vector<std::string> codes;
    };
    // This case overfills both tables, which hold 15 orders and 150 codes. The first fifteen
    // orders alone bring 11 + 14 * 10 = 151 codes, so the last of them is dropped, and the
    // sixteenth order is left out altogether.
    std::string sixteen = "\\\"totalNumber\\\":16,";
    std::vector<std::string> fifteenIds;
    for (int i = 1; i <= 16; ++i) {
        sixteen += ListOrder("1", "T" + std::to_string(i),
                             std::vector<std::string>(i == 1    ? 11
                                                      : i == 16 ? 1
                                                                : 10,
                                                      "C"));
        if (i <= 15) fifteenIds.push_back("T" + std::to_string(i));
    }
    // A flag that is no digit reads as 0. A line without a code yields an empty entry, so the
    // codes behind it keep their positions. A missing total does not stop the orders from being
    // read.
    const Case cases[] = {
        {"flag digit, a quote, two lines",
         "\\\"totalNumber\\\":2," + ListOrder("3", "1001", {"A-1", "B-2"}) + ListOrder("\\\"\\\"", "1002", {"C-3"}),
         true,
         "2",
         {"1001", "1002"},
         {3, 0},
         {"A-1", "B-2", "C-3"}},
        {"a line without code",
         "\\\"totalNumber\\\":1," + ListOrder("0", "1001", {"-"}),
         true,
         "1",
         {"1001"},
         {0},
         {""}},
        {"total without orders", "\\\"totalNumber\\\":4,", true, "4", {}, {}, {}},
        {"no total", ListOrder("2", "1001", {"A"}), false, "", {"1001"}, {2}, {"A"}},
        {"16 orders, 151 codes", sixteen, true, "16", fifteenIds, std::vector<int>(15, 1),
         std::vector<std::string>(150, "C")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SoldList list = ReadSoldList(ListPage(c.data));
        EXPECT_EQ(list.totalFound, c.totalFound);
        EXPECT_EQ(list.total, c.total);
        EXPECT_EQ(list.orderIds, c.ids);
        EXPECT_EQ(list.orderFlags, c.flags);
        EXPECT_EQ(list.goodsCodes, c.codes);
    }
}

TEST(SoldListTest, DataBeforeCharacter30000IsNotRead) {
    // The order is well formed and the title is right; only its place near the start of the page
    // keeps it from being read.
    const std::string early = Gbk("<title>已卖出</title>" + ListOrder("1", "999", {"X"}));
    EXPECT_TRUE(ReadSoldList(early).orderIds.empty());
}

TEST(SoldListTest, OrdersToReadStopsAtTheNumbersFound) {
    // Builds a list with just the fields the count depends on. An empty total stands for a page on
    // which none was found.
    auto read = [](const std::string& total, int found) {
        SoldList list;
        list.totalFound = !total.empty();
        list.total = total;
        list.orderIds.assign(found, "1");
        return OrdersToRead(list);
    };
    // The result is the smaller of the stated total and the numbers found: 2 of 3, but 15 when 40
    // are stated. A total that is missing or no number leaves the count found, so the caller never
    // runs past orderIds.
    EXPECT_EQ(read("3", 3), 3);
    EXPECT_EQ(read("2", 3), 2);
    EXPECT_EQ(read("40", 15), 15);
    EXPECT_EQ(read("abc", 4), 4);
    EXPECT_EQ(read("", 4), 4);
}

TEST(SoldListTest, RecognisesListLoginAndOtherPages) {
    // A list is known by its title, a login page by the given site word in its links. A page with
    // neither is Unrecognised.
    EXPECT_EQ(RecognisePage(Gbk("<title>已卖出的宝贝</title>"), "qlkcdn"), ListPageKind::List);
    EXPECT_EQ(RecognisePage(Gbk("<link href=//g.qlkcdn.localhost/>"), "qlkcdn"), ListPageKind::Login);
    EXPECT_EQ(RecognisePage(Gbk("<title>出错了</title>"), "qlkcdn"), ListPageKind::Unrecognised);
}

// A detail page made of parts a test may change or leave out.
struct DetailFixture {
    // The texts hold the order twice over: line1 and line2 are the visible lines with name, status
    // and properties, data1 and data2 the script's records with price, quantity, id and picture. A
    // test that adds or removes a line normally changes both.
    std::map<std::string, std::string> part = {
        {"memo", "<span data-reactid=\".0.$1.0.$1.$1\">送小礼物</span>"},
        {"message", "<dl><dt>买家留言：</dt><dd class=\"msg\">快点发</dd></dl>"},
        {"nick", "<dl><dt>昵称：</dt><dd><a class=\"nick\">buyer1</a></dd></dl>"},
        {"freight", "<dd><em>(快递:8.00</em>)</dd>"},
        {"created", "<dt>创建时间：</dt><dd>2026-12-01 09:00:00</dd>"},
        {"paid", "<dt>付款时间：</dt><dd>2026-12-01 09:05:00</dd>"},
        {"line1",
         "<a title=\"宝贝详情\" data-item_id=\"61\" href=\"x\">儿童杯</a><span data-reactid=\".2.$0.$0\">未发货</span>"
         "<div class=\"sku-mod__name\"><span class=\"k\">颜色</span><span class=\"s\">：</span><span "
         "class=\"v\">红色</span></div><div class=\"sku-mod__name\"><span class=\"k\">尺码</span><span "
         "class=\"s\">：</span><span class=\"v\">L</span></div>"},
        {"line2",
         "<a title=\"宝贝详情\" data-item_id=\"62\" href=\"y\">饭碗</a><span data-reactid=\".2.$0.$0\">退款中</span>"
         "<div class=\"sku-mod__name\"><span class=\"k\">颜色</span><span class=\"s\">：</span><span "
         "class=\"v\">蓝色</span></div>"},
        {"data1",
         "{\\\"priceInfo\\\":\\\"12.50\\\",\\\"quantity\\\":\\\"2\\\",\\\"x\\\":[],\\\"id\\\":5001,"
         "\\\"pic\\\":\\\"\\/\\/img\\/a.jpg_sum.jpg\\\"}"},
        {"data2",
         ",{\\\"priceInfo\\\":\\\"30\\\",\\\"quantity\\\":\\\"1\\\",\\\"x\\\":[],\\\"id\\\":5002,"
         "\\\"pic\\\":\\\"//img/b.jpg_sum.jpg\\\"}"},
        {"total", "<dt>实收款</dt><dd><strong class=\"pay\">63.00</strong></dd>"},
        {"address",
         "<dt>收货地址：</dt><dd class=\"addr\"><span class=\"a\">张三，86-13800000001，0-571-8888，浙江省 杭州市 "
         "西湖区 文三路 100号 ，310000</span></dd>"},
        {"payInfo", "<div id=\"payInfo\"></div>"},
    };
    // Parts are joined in page order. To leave one out, set it to an empty text; erasing its key
    // would make at() throw.
    std::string Html() const {
        std::string html = "<html><body>";
        for (const char* name : {"memo", "message", "nick", "freight", "created", "paid", "line1", "line2"})
            html += part.at(name);
        // data2 brings its own leading comma, so emptying it leaves an array of one record.
        html += "<script>var d='[" + part.at("data1") + part.at("data2") + "]';</script>";
        for (const char* name : {"total", "address", "payInfo"}) html += part.at(name);
        return Gbk(html + "</body></html>");
    }
    // The default order number differs from both line ids, 5001 and 5002, as in an order of
    // several lines. The 3 is the flag that the first row shows as 旗帜.
    DetailPage Parse(const std::string& order = "5000", std::vector<std::string> codes = {"A-1", "B-2"}) const {
        // DetailInputs takes the codes by pointer, so they are kept in a member that outlives the
        // call. It is mutable because Parse is const.
        codes_ = std::move(codes);
        DetailInputs in{order, 3, &codes_, 0};
        return ParseDetailPage(Html(), in);
    }
    mutable std::vector<std::string> codes_;
};

// The value a row writes to `column` (before or after the contents), "<none>" when not written.
std::string Written(const DetailRow& row, const std::string& column) {
    std::string value = "<none>";
    // The later groups win: a column written twice shows its last value, and afterContents goes
    // over beforeContents.
    for (const auto* values : {&row.beforeContents, &row.afterContents})
        for (const auto& [name, v] : *values)
            if (name == column) value = v.ToString();
    return value;
}

TEST(SellerSiteTest, OnlyPagesOfTheConfiguredSiteCountAndIdsGoEncoded) {
    using qlk::download::IsDetailPageOf;
    using qlk::download::OnSite;
    const std::string base = "http://trade.localhost:18080/";
    // Scheme, host and port must all match the base, while upper and lower case make no
    // difference. The base's text elsewhere in an address, as in a query or as the start of a
    // longer host name, does not count.
    const struct {
        const char* url;
        bool onSite;
    } sites[] = {
        {"http://trade.localhost:18080/trade/itemlist/list_sold_items.htm?x=1", true},
        {"HTTP://TRADE.localhost:18080/a", true},
        {"http://trade.localhost:18081/a", false},
        {"https://trade.localhost:18080/a", false},
        {"http://trade.localhost.evil.example:18080/a", false},
        {"http://evil.example/?http://trade.localhost:18080/", false},
        {"http://user@evil.example:18080/trade.localhost", false},
        {"not an address", false},
    };
    for (const auto& c : sites) EXPECT_EQ(OnSite(c.url, base), c.onSite) << c.url;

    // This id holds characters with a meaning of their own in an address. Unencoded, the & would
    // begin a new parameter and the # would cut the query short.
    const std::string odd = "70&01#x=1 二";
    EXPECT_EQ(qlk::download::AddressPart("3100000001"), "3100000001");
    const std::string encoded = qlk::download::AddressPart(odd);
    EXPECT_EQ(encoded.find_first_of("&#= "), std::string::npos) << encoded;
    const std::string detail = base + "trade/detail/trade_order_detail.htm?biz_order_id=";
    // The check takes the plain id and must find it again behind the encoding.
    EXPECT_TRUE(IsDetailPageOf(detail + encoded, base, odd));
    EXPECT_TRUE(IsDetailPageOf(detail + "7001", base, "7001"));
    // The whole id has to match, so 7001 is not found in 70011, and an address naming a second
    // order is refused.
    EXPECT_FALSE(IsDetailPageOf(detail + "70011", base, "7001"));
    EXPECT_FALSE(IsDetailPageOf(detail + "7001&biz_order_id=7002", base, "7001"));
    EXPECT_FALSE(
        IsDetailPageOf("http://evil.example/trade/detail/trade_order_detail.htm?biz_order_id=7001", base, "7001"));
}

TEST(DetailPageTest, AnOrderOfTwoLinesGivesTwoRows) {
    const DetailPage page = DetailFixture().Parse();
    ASSERT_EQ(page.refusal, "");
    ASSERT_EQ(page.rows.size(), 2u);
    const DetailRow& first = page.rows[0];
    const DetailRow& second = page.rows[1];
    // Freight and payment total are written as numbers, 8.00 as 8 and 63.00 as 63, while the unit
    // price keeps its text 12.50. The picture loses its escapes and its _sum.jpg ending and gains
    // http:. The phone drops the 86- prefix, and 电话 joins landline and mobile with a space. The
    // address is split at its spaces into province, city, district, town and the rest.
    const std::map<std::string, std::string> expectFirst = {
        {"订单号", "5000"},
        {"旗帜", "3"},
        {"卖家备注", "送小礼物"},
        {"买家留言", "快点发"},
        {"运费", "8"},
        {"creatime", "2026-12-01 09:00:00"},
        {"pay_time", "2026-12-01 09:05:00"},
        {"orderno", "1"},
        {"单价", "12.50"},
        {"数量", "2"},
        {"oid", "5001"},
        {"odlb", "2"},
        {"statu", "等待发货"},
        {"properties", "红色L"},
        {"pic", "http://img/a.jpg"},
        {"品名", "儿童杯"},
        {"付款总额", "63"},
        {"昵称", "buyer1"},
        {"姓名", "张三"},
        {"电话", "0-571-8888 13800000001"},
        {"手机", "13800000001"},
        {"固话", "0-571-8888"},
        {"地址", "浙江省 杭州市 西湖区 文三路 100号 "},
        {"省", "浙江省"},
        {"城市", "杭州市"},
        {"区", "西湖区"},
        {"town", "文三路"},
        {"详细地址", "100号"},
        {"商家编码", "A-1"},
        {"printime", "<none>"},
    };
    for (const auto& [column, value] : expectFirst) EXPECT_EQ(Written(first, column), value) << column;
    // Flag and freight belong to the order and are written with the first row only, so adding up
    // the rows does not count the freight twice. This line is in refund, which gives it 已申请 and a
    // printime equal to the creation time; the first line, still waiting, has no printime.
    const std::map<std::string, std::string> expectSecond = {
        {"旗帜", "<none>"},
        {"运费", "<none>"},
        {"orderno", "2"},
        {"oid", "5002"},
        {"单价", "30"},
        {"退款", "已申请"},
        {"printime", "2026-12-01 09:00:00"},
        {"品名", "饭碗"},
        {"规格", "蓝色"},
        {"pic", "http://img/b.jpg"},
        {"商家编码", "B-2"},
    };
    for (const auto& [column, value] : expectSecond) EXPECT_EQ(Written(second, column), value) << column;
    EXPECT_EQ(second.oid, "5002");
}

TEST(DetailPageTest, EachLineTakesItsOwnGoodsName) {
    DetailFixture page;
    // The third line is added to the markup and to the data alike, so that both describe three
    // lines.
    page.part["line2"] +=
        "<a title=\"宝贝详情\" data-item_id=\"63\" href=\"z\">不锈钢勺</a><span data-reactid=\".2.$0.$0\">未发货</span>"
        "<div class=\"sku-mod__name\"><span class=\"k\">颜色</span><span class=\"s\">：</span><span "
        "class=\"v\">银色</span></div>";
    page.part["data2"] +=
        ",{\\\"priceInfo\\\":\\\"5\\\",\\\"quantity\\\":\\\"3\\\",\\\"x\\\":[],\\\"id\\\":5003,"
        "\\\"pic\\\":\\\"//img/c.jpg_sum.jpg\\\"}";
    const DetailPage parsed = page.Parse("5000", {"A-1", "B-2", "C-3"});
    ASSERT_EQ(parsed.refusal, "");
    ASSERT_EQ(parsed.rows.size(), 3u);
    const char* const names[] = {"儿童杯", "饭碗", "不锈钢勺"};
    // Name and id come from different parts of the page and are matched by position. Comparing
    // both in each row shows a shift of one by a single line.
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(Written(parsed.rows[i], "品名"), names[i]) << i;
        EXPECT_EQ(Written(parsed.rows[i], "oid"), std::to_string(5001 + i)) << i;
    }

    // A further line without a goods name of its own is no page to write.
    page.part["line2"] = "<span data-reactid=\".2.$0.$0\">未发货</span>";
    // The page must be refused here; otherwise the second row could end up with the first line's
    // name.
    EXPECT_NE(page.Parse().refusal, "");
}

TEST(DetailPageTest, StatusTextsAndAddressForms) {
    struct Case {
        const char* status;
        std::map<std::string, std::string> expect;
    };
    // 已确认收货 and 未确认收货 share most of their characters but give 已成功 and 已发货, so the leading
    // character matters. Only the waiting line is checked to have no printime. 交易关闭 leaves statu
    // unwritten but still sets printime.
    const Case cases[] = {
        {"未发货", {{"statu", "等待发货"}, {"outb", "<none>"}, {"printime", "<none>"}}},
        {"已确认收货", {{"statu", "已成功"}, {"outb", "2"}, {"printime", "2026-12-01 09:00:00"}}},
        {"未确认收货", {{"statu", "已发货"}, {"printime", "2026-12-01 09:00:00"}}},
        {"未付款", {{"statu", "待付款"}}},
        {"已取消", {{"statu", "已关闭"}}},
        {"交易关闭", {{"statu", "<none>"}, {"printime", "2026-12-01 09:00:00"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        DetailFixture page;
        page.part["line1"] =
            "<a title=\"宝贝详情\" data-item_id=\"61\" href=\"x\">杯</a><span data-reactid=\".2.$0.$0\">" +
            std::string(c.status) + "</span>";
        // The second line goes from the markup and from the data together, leaving an order of one
        // line.
        page.part["line2"] = "";
        page.part["data2"] = "";
        // The order number now equals the id in data1, which is the case the last check of this
        // loop needs.
        const DetailPage parsed = page.Parse("5001");
        ASSERT_EQ(parsed.rows.size(), 1u);
        for (const auto& [column, value] : c.expect) EXPECT_EQ(Written(parsed.rows[0], column), value) << column;
        // The line's number is the order's own: odlb is left as it is.
        EXPECT_EQ(Written(parsed.rows[0], "odlb"), "<none>");
    }

    DetailFixture town;
    // The third word ends in 镇, so it is taken as the town and the district stays empty, where the
    // fixture's own address has 西湖区 in that place. There is no landline either, so 电话 holds the
    // mobile alone.
    town.part["address"] =
        "<dt>收货地址：</dt><dd class=\"addr\"><span class=\"a\">李四，13900000002，江苏省 苏州市 周庄镇 中市街 "
        "8号 ，215300</span></dd>";
    // This text is no time, so pay_time falls back to the creation time, 09:00:00.
    town.part["paid"] = "<dt>付款时间：</dt><dd>待付款</dd>";
    const DetailRow row = town.Parse().rows.at(0);
    EXPECT_EQ(Written(row, "手机"), "13900000002");
    EXPECT_EQ(Written(row, "固话"), "");
    EXPECT_EQ(Written(row, "电话"), "13900000002");
    EXPECT_EQ(Written(row, "区"), "");
    EXPECT_EQ(Written(row, "town"), "周庄镇");
    EXPECT_EQ(Written(row, "详细地址"), "中市街");
    EXPECT_EQ(Written(row, "pay_time"), "2026-12-01 09:00:00");
}

TEST(DetailPageTest, AnEmptyStatusTakesTheRefundText) {
    DetailFixture page;
    // The status element is present but empty. That differs from a line without the element, which
    // refuses the page.
    page.part["line2"] = "<a title=\"宝贝详情\" data-item_id=\"62\">碗</a><span data-reactid=\".2.$0.$0\"></span>";
    // The refund text sits inside the second record, with plain quotes unlike the fields around
    // it. 退款成功 becomes 已退款, and statu is still filled, with 等待发货.
    page.part["data2"] =
        ",{\\\"priceInfo\\\":\\\"30\\\",\\\"quantity\\\":\\\"1\\\",\\\"x\\\":[],\\\"id\\\":5002,"
        "{\"text\":\"退款成功\"},\\\"pic\\\":\\\"//b.jpg_sum.jpg\\\"}";
    const DetailPage parsed = page.Parse();
    ASSERT_EQ(parsed.rows.size(), 2u);
    EXPECT_EQ(Written(parsed.rows[1], "退款"), "已退款");
    EXPECT_EQ(Written(parsed.rows[1], "statu"), "等待发货");
}

TEST(DetailPageTest, AMissingMarkerOrAnUnreadableNumberRefusesThePage) {
    using Parts = std::vector<std::pair<std::string, std::string>>;
    // A line with a goods name but without a status element.
    const std::string plainLine = "<a title=\"宝贝详情\" data-item_id=\"61\">杯</a>";
    // Each entry spoils one thing and leaves the rest of the page intact. Some remove a marker the
    // reader looks for, others keep the marker but put text or nothing where a number belongs, as
    // in 快递:abc or an empty quantity.
    const std::vector<Parts> faults = {
        {{"nick", "<dd>buyer1</dd>"}},
        {{"freight", "<dd>包邮</dd>"}},
        {{"freight", "<dd><em>(快递:abc</em>)</dd>"}},
        {{"created", "<dd>2026-12-01</dd>"}},
        {{"line1", "<span data-reactid=\".2.$0.$0\">未发货</span>"}, {"line2", ""}},
        {{"line1", plainLine}, {"line2", plainLine}},
        {{"total", "<dd>63.00</dd>"}},
        {{"payInfo", ""}},
        {{"data1", "{\\\"priceInfo\\\":\\\"x\\\",\\\"quantity\\\":\\\"2\\\",\\\"x\\\":[],\\\"id\\\":5001,}"}},
        {{"data2", ",{\\\"priceInfo\\\":\\\"30\\\",\\\"quantity\\\":\\\"\\\",\\\"x\\\":[],\\\"id\\\":5002,}"}},
        {{"address", "<dt>地址</dt><dd>张三</dd>"}},
    };
    for (const Parts& parts : faults) {
        DetailFixture page;
        std::string trace;
        for (const auto& [part, text] : parts) {
            page.part[part] = text;
            trace += part + " = " + text + "; ";
        }
        SCOPED_TRACE(trace);
        const DetailPage parsed = page.Parse();
        EXPECT_NE(parsed.refusal, "");
        // A refusal is for the page as a whole. With data2 spoiled the first line could still be
        // read, yet no row comes back, so a caller never gets half an order.
        EXPECT_TRUE(parsed.rows.empty());
    }
    // Memo, message, payment time, properties, picture and payment total may be absent.
    DetailFixture optional;
    for (const char* part : {"memo", "message"}) optional.part[part] = "";
    optional.part["paid"] = "";
    // The label 实收款 stays and only the element around the amount is gone, so the page is accepted
    // without a total. In the faults above the label itself is missing, and that refuses the page.
    optional.part["total"] = "<dt>实收款</dt><dd>63.00</dd>";
    optional.part["data2"] = ",{\\\"priceInfo\\\":\\\"30\\\",\\\"quantity\\\":\\\"1\\\",\\\"x\\\":[],\\\"id\\\":5002,}";
    const DetailPage parsed = optional.Parse();
    EXPECT_EQ(parsed.refusal, "");
    ASSERT_EQ(parsed.rows.size(), 2u);
    EXPECT_EQ(Written(parsed.rows[0], "卖家备注"), "<none>");
    // What is absent is mostly left unwritten, so the column keeps what it had. The picture
    // differs: it is written as an empty text.
    EXPECT_EQ(Written(parsed.rows[0], "付款总额"), "<none>");
    EXPECT_EQ(Written(parsed.rows[1], "pic"), "");
}

TEST(DetailPageTest, CodesPastTheTableAreEmpty) {
    std::vector<std::string> codes = {"A-1"};
    // goodsIndex starts at the order's first code. The parser moves it on in this object, so it
    // has to be read after the call.
    DetailInputs in{"5000", 0, &codes, 0};
    const DetailPage page = ParseDetailPage(DetailFixture().Html(), in);
    ASSERT_EQ(page.rows.size(), 2u);
    EXPECT_EQ(Written(page.rows[0], "商家编码"), "A-1");
    EXPECT_EQ(Written(page.rows[1], "商家编码"), "");
    // The index moves on for each line, also for the one past the end of the table, so the next
    // order on the list would begin at its own codes.
    EXPECT_EQ(in.goodsIndex, 2);
}

}  // namespace
