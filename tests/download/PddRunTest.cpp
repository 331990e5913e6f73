// The Pinduoduo run without a window: slices, pages, method, watermark, retries and the router's
// error replies, against a recorded router and a real order file.
#include <gtest/gtest.h>

#include <deque>

#include "FakeHost.h"
#include "download/domain/PddDownload.h"
#include "support/ProgramFolder.h"
#include "support/SqliteProbe.h"

namespace {

using qlk::download::ERequestFailed;
using qlk::download::RouterParam;
using qlk::download::ServiceReply;

// Eight hours in seconds. Tests and host clock hold China wall-clock time, and subtracting this
// gives the Unix time that goes into a request.
constexpr std::int64_t kZone = 28800;

// One request as the router saw it. The parameters land in a map, so their sending order is lost
// and a repeated key would keep its last value.
struct Call {
    std::string method;
    std::map<std::string, std::string> params;
    std::string token;
};

// An order list reply of `total` orders holding `orders`.
std::string ListReply(int total, const std::string& orders = "") {
    // The total is free of what `orders` holds, so a test can announce 120 orders and send none.
    // The comma behind the total is needed: without it the reply counts as a failed request.
    return R"({"order_list_get_response":{"total_count":)" + std::to_string(total) + R"(,"order_list":[)" + orders +
           "]}}";
}

// Each test gets a fresh fixture with its own folder and database. A test adjusts settings_, the
// shop's row and replies_, calls Run, then reads the requests from calls_ and the effects from
// host_ and the database. Tests that run several times clear these recorders themselves, since Run
// only appends to them.
class PddRun : public ::testing::Test {
protected:
    // The shop starts with an empty lasttime and down=0, which makes the next run a first, full
    // download. Its sess value differs from the "list-token" given in Run, so a test can tell
    // which token a request used.
    PddRun() {
        qlktest::Execute(folder_.OrderDb(),
                         "insert into tuser (用户名,密码,type,lb,sort,sess,firsttime,lasttime,down) values "
                         "('拼多多店','1','PIN_DUO_DUO','拼多多',1,'shop-token','','',0)");
        settings_.shopUser = settings_.selector = "拼多多店";
        settings_.shopType = "PIN_DUO_DUO";
        settings_.status = {0, "等待发货"};
        settings_.rangeStart = "2023-12-10 00:00:00";
        settings_.rangeEnd = "2023-12-10 23:59:59";
        settings_.orderFile = folder_.OrderDb();
    }
    // The assignments go into the SQL as they are, so callers write the quotes around text values
    // themselves.
    void SetShop(const std::string& assignments) {
        qlktest::Execute(folder_.OrderDb(), "update tuser set " + assignments + " where 用户名='拼多多店'");
    }

    // Replies in the order asked; when none is left, an empty list.
    void Run() {
        // The run is built anew each time, so nothing but the fixture's members carries over from
        // one call to the next.
        qlk::download::PddDownload run(
            settings_, "list-token", host_,
            [this](const std::string& method, const std::vector<RouterParam>& params, const std::string& token) {
                Call call{method, {}, token};
                for (const RouterParam& p : params) call.params[p.key] = p.value;
                calls_.push_back(call);
                // A total of 0 ends the paging of a slice, so a test needs to queue only the
                // replies it cares about.
                if (replies_.empty()) return ServiceReply{ListReply(0), true};
                std::string reply = replies_.front();
                replies_.pop_front();
                // The word "fail" stands for a broken connection. The call is already recorded and
                // the reply taken off the queue, so failed attempts count in calls_.
                if (reply == "fail") throw ERequestFailed("dropped");
                return ServiceReply{reply, true};
            });
        run.Run();
    }
    // start_confirm_at and end_confirm_at of each list request.
    std::vector<std::pair<std::int64_t, std::int64_t>> Slices() {
        // Requests without start_confirm_at, such as decryptions, are left out. A slice read over
        // several pages appears once for each page, so the slice tests let every list come back
        // empty.
        std::vector<std::pair<std::int64_t, std::int64_t>> slices;
        for (const Call& call : calls_)
            if (call.params.count("start_confirm_at"))
                slices.emplace_back(std::stoll(call.params.at("start_confirm_at")),
                                    std::stoll(call.params.at("end_confirm_at")));
        return slices;
    }
    // The text is read as if it were UTC and then moved back by the zone: 2023-12-10 00:00:00
    // gives 1702166400 - 28800 = 1702137600.
    static std::int64_t Seconds(const std::string& text) { return DateTimeToUnix(TextToDateTime(text)) - kZone; }

    qlktest::ProgramFolder folder_;
    qlk::download::DownloadSettings settings_;
    downloadtest::FakeHost host_;
    std::deque<std::string> replies_;
    std::vector<Call> calls_;
};

TEST_F(PddRun, FullListComesInSlicesOfADay) {
    const std::int64_t s = Seconds("2023-12-10 00:00:00");
    // Both ends of a slice belong to it, so the next one starts a second later. A range of exactly
    // 86400 seconds is one slice; one second more adds a slice that starts and ends at s + 86401.
    struct Case {
        const char* end;
        std::vector<std::pair<std::int64_t, std::int64_t>> slices;
    } cases[] = {{"2023-12-11 00:00:00", {{s, s + 86400}}},
                 {"2023-12-11 00:00:01", {{s, s + 86400}, {s + 86401, s + 86401}}}};
    for (const Case& c : cases) {
        calls_.clear();
        settings_.rangeEnd = c.end;
        Run();
        EXPECT_EQ(Slices(), c.slices) << c.end;
        EXPECT_EQ(calls_.at(0).method, "pdd.order.list.get");
        EXPECT_EQ(calls_.at(0).token, "list-token");
    }
}

TEST_F(PddRun, IncrementComesInSlicesOfHalfAnHourFromTheWatermark) {
    // The host's clock stands at 16:00:00 on 2023-12-11, so a watermark of 15:30:00 lies exactly
    // 1800 seconds back and fits one slice. At 15:29:59 the gap is 1801: the first slice ends at
    // now - 1 and the second holds the single second now.
    const std::int64_t now = host_.now - kZone;
    struct Case {
        const char* lasttime;
        std::vector<std::pair<std::int64_t, std::int64_t>> slices;
    } cases[] = {{"2023-12-11 15:30:00", {{now - 1800, now}}},
                 {"2023-12-11 15:29:59", {{now - 1801, now - 1}, {now, now}}}};
    // The range ends after the clock's time, yet the last slice stops at now.
    settings_.rangeEnd = "2023-12-11 23:59:59";
    for (const Case& c : cases) {
        calls_.clear();
        // down=1 marks the full download as done, which together with a watermark leads to the
        // increment method.
        SetShop(std::string("lasttime='") + c.lasttime + "',down=1");
        // With both flags at 0 no full list is asked for. They are set in each round because host_
        // lives on between the cases.
        host_.full = host_.fullStart = 0;
        Run();
        EXPECT_EQ(Slices(), c.slices) << c.lasttime;
        EXPECT_EQ(calls_.at(0).method, "pdd.order.number.list.increment.get");
        EXPECT_EQ(calls_.at(0).params.at("is_lucky_flag"), "0");
        EXPECT_EQ(host_.shopWrites["拼多多店.lasttime"], "2023-12-11 15:57:00");
    }
}

TEST_F(PddRun, TotalDecidesThePages) {
    // The counts fit total / 50 + 1 in whole numbers: 0 gives 1, 50 gives 2, 100 gives 3 and 120
    // gives 3. A total that is a multiple of 50 therefore costs one more request than its orders
    // fill.
    const struct {
        std::string reply;
        int requests;
    } cases[] = {{ListReply(0), 1}, {ListReply(50), 2}, {ListReply(100), 3}, {ListReply(120), 3}};
    for (const auto& c : cases) {
        calls_.clear();
        // Assigning the queue drops replies left from the case before. The range is shorter than a
        // day, so every request here is a page of the same slice.
        replies_ = {c.reply, c.reply, c.reply};
        Run();
        EXPECT_EQ(static_cast<int>(calls_.size()), c.requests) << c.reply;
        EXPECT_EQ(calls_.back().params.at("page"), std::to_string(c.requests));
    }
}

TEST_F(PddRun, FirstRunTakesTheRangeAndLeavesAWatermarkThreeMinutesBack) {
    // The shop's row is still as the constructor left it: no watermark and down=0.
    Run();
    EXPECT_EQ(calls_.at(0).method, "pdd.order.list.get");
    EXPECT_EQ(calls_.at(0).params.at("order_status"), "1");
    EXPECT_EQ(calls_.at(0).params.at("refund_status"), "5");
    // The watermark comes from the clock, 16:00:00 less three minutes, and not from the end of the
    // range, which lies on the day before.
    EXPECT_EQ(host_.shopWrites["拼多多店.lasttime"], "2023-12-11 15:57:00");
    EXPECT_EQ(host_.shopWrites["拼多多店.down"], "1");
    EXPECT_EQ(host_.shopWrites["拼多多店.firsttime"], "2023-12-10 00:00:00");
    EXPECT_TRUE(host_.refreshCaption);
    EXPECT_EQ(host_.full, 0);
    EXPECT_EQ(host_.fullStart, 0);
    // One merge with an empty text is a normal end: no skipped order has to be named.
    EXPECT_EQ(host_.merges, std::vector<std::string>{""});

    // At this midnight the watermark goes back ten minutes instead of three, so it falls on the
    // day before.
    host_.now = 1699660800;  // 2023-11-11 00:00:00
    SetShop("lasttime=''");
    Run();
    EXPECT_EQ(host_.shopWrites["拼多多店.lasttime"], "2023-11-10 23:50:00");
}

TEST_F(PddRun, StatusesOutsideTheWaitingListLeaveTheWatermark) {
    // The list index picks the status sent: 1 gives "2" and 2 gives "3", as 0 gives "1" in the
    // first run. Index -1 is decided by its text: 全部 is accepted, an unknown text is refused.
    const struct {
        int index;
        const char* text;
        const char* status;  // sent; null: refused with `message`
        const char* message;
    } cases[] = {{1, "已发货", "2", nullptr},
                 {2, "已成功", "3", nullptr},
                 {-1, "全部", "", nullptr},
                 {4, "待付款", nullptr, "拼多多订单暂不支持！"},
                 {-1, "随便", nullptr, "状态设置错误！"}};
    for (const auto& c : cases) {
        calls_.clear();
        host_.finals.clear();
        host_.shopWrites.clear();
        settings_.status = {c.index, c.text};
        Run();
        if (c.status) {
            ASSERT_EQ(calls_.size(), 1u) << c.text;
            EXPECT_EQ(calls_[0].method, "pdd.order.list.get");
            EXPECT_EQ(calls_[0].params.at("order_status"), c.status);
        } else {
            // A refused status is caught before the first request, and its message is the only one
            // shown.
            EXPECT_TRUE(calls_.empty());
            EXPECT_EQ(host_.finals, std::vector<std::string>{c.message});
        }
        EXPECT_EQ(host_.shopWrites.count("拼多多店.lasttime"), 0u) << c.text;
    }
}

// With the shop's full download done, a watermark past the range's end means nothing new;
// only the plain interface still takes a full list that was asked for.
TEST_F(PddRun, WatermarkPastTheRangeEndEndsARefreshQuietly) {
    const struct {
        int mode, full, fullStart;
        bool quiet;
    } cases[] = {{1, 0, 0, true}, {1, 0, 1, true}, {0, 0, 0, true}, {0, 0, 1, false}, {1, 1, 0, false}};
    // The watermark set below is one second past the range's end, 23:59:59. The last case is not
    // quiet although no full list was asked for, because full=1 in mode 1 calls for one by itself.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", full " << c.full << ", asked " << c.fullStart);
        calls_.clear();
        // The reset must come before the flags are set, as it would wipe them.
        host_ = {};
        SetShop("lasttime='2023-12-11 00:00:00',down=1");
        settings_.downloadMode = c.mode;
        host_.full = c.full;
        host_.fullStart = c.fullStart;
        Run();
        // A quiet end still queries all and hides once, but it merges nothing and sends nothing.
        EXPECT_EQ(host_.queriesAll, c.quiet ? 1 : 0);
        EXPECT_EQ(host_.hides, c.quiet ? 1 : 0);
        EXPECT_EQ(host_.merges.size(), c.quiet ? 0u : 1u);
        if (c.quiet) {
            EXPECT_TRUE(calls_.empty());
        } else {
            ASSERT_EQ(calls_.size(), 1u);
            EXPECT_EQ(calls_[0].method, "pdd.order.list.get");
        }
    }
}

TEST_F(PddRun, TwoFailedRequestsAreRepeatedAndAThirdEndsTheRun) {
    // A total without a comma behind it within 100 characters fails like a broken connection.
    replies_ = {"fail", R"({"x":{"total_count":0}})", ListReply(0)};
    Run();
    // The two bad replies and the good one make three requests, and the run then ends as usual
    // with one merge.
    EXPECT_EQ(calls_.size(), 3u);
    EXPECT_EQ(host_.merges.size(), 1u);

    // A reply cut right behind the key cannot give its total either.
    calls_.clear();
    host_.merges.clear();
    replies_ = {R"({"order_list_get_response":{"total_count")", ListReply(0)};
    Run();
    EXPECT_EQ(calls_.size(), 2u);
    EXPECT_EQ(host_.merges.size(), 1u);

    calls_.clear();
    replies_ = {"fail", "fail", "fail"};
    host_.shopWrites.clear();
    SetShop("lasttime=''");
    Run();
    EXPECT_EQ(calls_.size(), 3u);
    // The third failure ends in a message, not in an exception, and nothing is written to the
    // shop, so the next run starts from the same point.
    EXPECT_EQ(host_.finals.back(), "数据获取.失败！请检查网络是否已连接？");
    EXPECT_TRUE(host_.shopWrites.empty());
}

// An order whose number or goods cannot be read is passed over and named in the closing message;
// the others are read and the watermark moves on.
TEST_F(PddRun, AnUnreadableOrderIsSkippedAndNamedAndTheRestAreRead) {
    // Number and goods are put in unquoted, so a case can place an object where a string or an
    // array belongs.
    auto order = [](const std::string& number, const std::string& goods = R"([{"goods_name":"杯","goods_count":1}])") {
        return R"({"order_sn":)" + number + R"(,"town":"西湖区","item_list":)" + goods + "}";
    };
    replies_ = {
        ListReply(4, order(R"("P1")") + "," + order("{}") + "," + order(R"("P3")", "{}") + "," + order(R"("P4")"))};
    Run();
    // The second order has no readable number and the third has goods that are no array. Both
    // count in the message's 2, but only P3 has a number that can be named.
    EXPECT_EQ(qlktest::Query(folder_.OrderDb(), "select 订单号 from shou order by 订单号"),
              (qlktest::Rows{{"P1"}, {"P4"}}));
    EXPECT_EQ(host_.merges,
              std::vector<std::string>{"有2个订单的数据无法读取，未能下载（订单号：P3），其余订单已下载。"});
    EXPECT_FALSE(host_.shopWrites["拼多多店.lasttime"].empty());
}

TEST_F(PddRun, RouterRefusalsAreNamedInTheProgramsWords) {
    // In the first case the sub_msg speaks of too many calls, yet the expired authorisation
    // decides the message. Replies that match neither known refusal, even one that is not JSON,
    // are shown unchanged.
    const struct {
        const char* reply;
        const char* message;
    } cases[] = {
        {R"({"error_response":{"error_code":10019,"error_msg":"access_token已过期","sub_msg":"调用过于频繁"}})",
         "授权码已过期或在另一台电脑授权后造成本台授权码失效，请重新获取授权！"},
        {R"({"error_response":{"error_code":70031,"error_msg":"调用过于频繁"}})",
         "短时间内调用次数过多，请缩小日期范围，一分钟后后重试！"},
        {R"({"error_response":{"error_code":10001,"error_msg":"参数错误","sub_msg":"page_size过大"}})",
         R"({"error_response":{"error_code":10001,"error_msg":"参数错误","sub_msg":"page_size过大"}})"},
        {"<html>bad gateway</html>", "<html>bad gateway</html>"}};
    for (const auto& c : cases) {
        host_.finals.clear();
        host_.shopWrites.clear();
        // One reply is enough because a refusal is not repeated: a second request would get an
        // empty list and end without the message.
        replies_ = {c.reply};
        Run();
        EXPECT_EQ(host_.finals, std::vector<std::string>{c.message});
        EXPECT_TRUE(host_.shopWrites.empty());
    }
}

TEST_F(PddRun, FailedDecryptionEndsTheRunWithoutItsOrder) {
    const std::string order =
        R"({"order_sn":"P1","receiver_address":"~A~","receiver_name":"~N~","receiver_phone":"~P~","town":"西湖区",)"
        R"("item_list":[{"goods_name":"杯","goods_count":1}]})";
    // The list arrives and the address is decrypted, but the next decryption breaks off. The order
    // is then only partly readable.
    replies_ = {ListReply(1, order), R"({"r":{"decrypted_data":"文三路1号"}})", "fail"};
    // The exception leaves Run here, whereas failed list requests end in a message.
    EXPECT_THROW(Run(), ERequestFailed);
    EXPECT_EQ(calls_.at(1).method, "pdd.open.decrypt.mask.batch");
    // Decryption uses the shop's own sess from the database, not the token of the list requests.
    EXPECT_EQ(calls_.at(1).token, "shop-token");
    EXPECT_EQ(calls_.at(1).params.at("data_list"), R"([{"data_tag":"P1","encrypted_data":"~A~"}])");
    // Nothing of the order is stored, not even the address already decrypted, and the watermark
    // stays.
    EXPECT_EQ(qlktest::Query(folder_.OrderDb(), "select count(*) from shou")[0][0], "0");
    EXPECT_TRUE(host_.shopWrites.empty());
    EXPECT_TRUE(host_.merges.empty());
}

}  // namespace
