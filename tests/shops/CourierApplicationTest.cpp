// 在线申请 of the authorisation window: the branch saved into the courier's thermal templates,
// the sender checks, the postcode, the application at the express-data service, the sender
// handed to the main window and the local account code.
#include <json/json.h>

#include "AuthorisationFixture.h"
#include "platform/net/Deploy.h"
#include "platform/os/System.h"
#include "platform/text/Gbk.h"
#include "platform/text/Md5.h"

namespace {

using qlktest::AuthorisationTest;

// Regions chosen to collide: 杭州市 and 杭州湾新区 share their first two characters, so the district has
// to tell them apart. 西湖区 is the first row for 杭州 and therefore the answer when the district is
// empty or unknown. The leading delete keeps other regions out of the result.
const char* const kPostcodeRegions =
    "delete from code;"
    "insert into code(省份,城市,地区,邮编) values"
    " ('浙江省','杭州市','西湖区','310013'),('浙江省','杭州市','上城区','310002'),"
    " ('浙江省','杭州湾新区','滨海区','315336'),('浙江省','宁波市','海曙区','315000');";

const char* const kService = "/api/Eorderservice";

// The defaults pass the checks with a mobile and no phone, so a test states just the field it
// changes.
struct Sender {
    std::string province = "浙江省", city = "杭州市", district = "上城区", address = "文三路1号", name = "张三",
                mobile = "13800138000", phone = "", branch = "西湖网点";
};

// Drives the real window through its controls and reads the outcome from the order file, the
// scripted server and the main window. Sleeping is replaced for the life of the fixture, so a
// pause costs no time and can be counted.
class CourierApplication : public AuthorisationTest {
protected:
    CourierApplication()
        : previousSleeper_(qlk::os::SetSleeper([this](unsigned milliseconds) { pauses_.push_back(milliseconds); })) {}
    // The recording sleeper holds a pointer to this fixture, so the former one must be back before
    // the fixture is gone.
    ~CourierApplication() override { qlk::os::SetSleeper(std::move(previousSleeper_)); }
    void SetUp() override { Start(kPostcodeRegions); }

    // Fills the panel and chooses the courier (item of the courier choice) as a user does.
    void Fill(const Sender& s, const char* courier) {
        TForm6& w = *Form6;
        w.ComboBox1->SetText(s.province);
        w.ComboBox2->SetText(s.city);
        w.ComboBox3->SetText(s.district);
        w.Edit10->SetText("");
        w.Edit3->SetText(s.address);
        w.Edit4->SetText(s.name);
        w.Edit5->SetText(s.mobile);
        w.Edit6->SetText(s.phone);
        // Setting a text does not move the focus, so the enter handler is called by hand, before
        // the text is set, in the order a user would cause it.
        w.Edit9Enter(w.Edit9);
        w.Edit9->SetText(s.branch);
        SetCourier(courier);
    }
    // Finds the courier by its caption, so the tests do not depend on the order of the items. A
    // caption that is not in the list leaves the selection as it was.
    static void SetCourier(const char* courier) {
        TRadioGroup& couriers = *Form6->RadioGroup3;
        for (int i = 0; i < couriers.Items()->Count(); ++i)
            if (couriers.Items()->Strings(i) == courier) couriers.SetItemIndex(i);
    }
    // Presses 在线申请, expecting `messages` messages, and gives their texts.
    std::vector<std::string> Apply(int messages = 1) {
        // The message list grows over the whole test; remembering its length lets this press
        // return just its own messages.
        const size_t before = Dialogs().MessageTexts().size();
        // The answers are queued before the click, because the click runs the handler through its
        // messages before it returns.
        for (int i = 0; i < messages; ++i) Dialogs().AnswerMessage();
        Form6->SpeedButton1->Click();
        const auto all = Dialogs().MessageTexts();
        return {all.begin() + static_cast<long>(before), all.end()};
    }
    // Gathers the distinct branch texts of the courier's thermal templates. One plain name
    // therefore means that no template holds another text: had one stayed empty, the result would
    // contain a comma as well. Null values are skipped by group_concat and do not show.
    std::string Branch(const char* courier) const {
        return qlktest::Query(folder_.OrderDb(),
                              "select group_concat(distinct typtext3) from report where \"group\"='热敏' and gname=?1",
                              {courier})[0][0];
    }
    // The request data of the last application the service received, read as JSON.
    Json::Value SentData() {
        const auto sent = Server().RequestsTo(kService);
        if (sent.empty()) return Json::Value();
        const std::string& body = sent.back().body;
        // The data is the first parameter, so it starts after the first equals sign. Its end is
        // searched from the back, because the data may itself contain ampersands, as the address
        // with A&B does.
        const size_t start = body.find('=') + 1;
        const std::string data = body.substr(start, body.rfind("&EBusinessID=") - start);
        Json::CharReaderBuilder builder;
        // The service's form quotes keys and values with single quotes, which the JSON reader
        // refuses unless told otherwise.
        builder["allowSingleQuotes"] = true;
        Json::Value value;
        std::string errors;
        const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        reader->parse(data.data(), data.data() + data.size(), &value, &errors);
        return value;
    }

    // The pauses the window asked for, recorded instead of slept through.
    std::vector<unsigned> pauses_;

private:
    // Declared after pauses_ on purpose: members are built in order of declaration, so the list
    // exists before the sleeper that writes to it is installed.
    qlk::os::Sleeper previousSleeper_;
};

// Each row breaks one thing in a valid sender and expects exactly one message. The rows also fix
// the order of the steps: the branch is checked and saved first, then come the sender, the region
// and the application's own demand for a mobile.
TEST_F(CourierApplication, ChecksStopAtTheFirstFault) {
    const struct {
        const char* name;
        const char* courier;
        std::function<void(Sender&)> change;
        const char* message;
        // False just for the two branch faults. The other faults are found after the branch was
        // written to the templates, and it stays there.
        bool branchSaved;
    } cases[] = {
        {"branch empty", "圆通", [](Sender& s) { s.branch = ""; }, "快递网点必须录入！", false},
        {"branch placeholder", "圆通", [](Sender& s) { s.branch = "网点编号"; }, "快递网点必须录入！", false},
        {"province", "圆通", [](Sender& s) { s.province = ""; }, "省份必须录入！", true},
        {"city", "圆通", [](Sender& s) { s.city = ""; }, "城市必须录入！", true},
        {"address", "圆通", [](Sender& s) { s.address = ""; }, "具体地址必须录入！", true},
        {"sender", "圆通", [](Sender& s) { s.name = ""; }, "寄件人必须录入！", true},
        {"no phone", "圆通", [](Sender& s) { s.mobile = ""; }, "手机和固话必须至少录入一个！", true},
        {"mobile 10 digits", "安能", [](Sender& s) { s.mobile = "1380013800"; }, "请输入正确的手机号码！", true},
        {"mobile 12 digits", "安能", [](Sender& s) { s.mobile = "138001380000"; }, "请输入正确的手机号码！", true},
        {"mobile not from 1", "安能", [](Sender& s) { s.mobile = "23800138000"; }, "请输入正确的手机号码！", true},
        {"full-width mobile", "安能", [](Sender& s) { s.mobile = "１３８００１３８"; }, "请输入正确的手机号码！", true},
        {"phone without area code", "安能", [](Sender& s) { s.phone = "88888888"; }, "固定电话请加区号！", true},
        {"no such city", "安能", [](Sender& s) { s.city = "温州市"; }, "地址录入有误！", true},
        {"wildcard city", "安能", [](Sender& s) { s.city = "杭%"; }, "地址录入有误！", true},
        {"application without mobile", "圆通",
         [](Sender& s) {
             // With a phone in its place the sender checks pass, since one number is enough for
             // them; the refusal comes from the application, which needs the mobile.
             s.mobile = "";
             s.phone = "0571-88888888";
         },
         "手机号用于接收开通短信和重要信息必须录入！", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the branch saved by the previous row, which would otherwise pass for this row's.
        qlktest::Execute(folder_.OrderDb(), "update report set typtext3=''");
        // A marker that handing the sender on would overwrite with the address.
        Form1->Edit3->SetText("unchanged");
        Sender s;
        c.change(s);
        Fill(s, c.courier);
        EXPECT_EQ(Apply(), std::vector<std::string>{c.message});
        EXPECT_EQ(Branch(c.courier), c.branchSaved ? "西湖网点" : "");
        EXPECT_EQ(Form1->Edit3->Text(), "unchanged") << "nothing handed on";
    }
    EXPECT_TRUE(Server().RequestsTo(kService).empty());
    // 韵达 is chosen in none of the rows, so its templates must still hold the empty text set by the
    // loop.
    EXPECT_EQ(Branch("韵达"), "") << "only the chosen courier's templates";

    // An index of -1 selects nothing; both groups must be without a choice for the courier message
    // to appear.
    Form6->RadioGroup3->SetItemIndex(-1);
    Form6->RadioGroup4->SetItemIndex(-1);
    EXPECT_EQ(Apply(), std::vector<std::string>{"请选择要使用的快递！"});
}

TEST_F(CourierApplication, SavingTheBranchKeepsTheTemplateListOnItsRow) {
    TForm2& templates = *Form2;
    ASSERT_GE(templates.MemTableEh1->RecordCount(), 3);
    // The window's table and the stored query each have their own current row, so both are placed
    // and both are checked. Row 3 is used because a reload that falls back to the first row would
    // go unnoticed on row 1.
    templates.MemTableEh1->SetRecNo(3);
    templates.ADOQuery1->SetRecNo(3);
    Fill(Sender{}, "安能");
    // No answer is queued, as no message is expected: the sender is valid and 安能 is not a courier
    // the service serves.
    EXPECT_TRUE(Apply(0).empty());
    ASSERT_EQ(Branch("安能"), "西湖网点");
    EXPECT_EQ(templates.MemTableEh1->RecNo(), 3);
    EXPECT_EQ(templates.ADOQuery1->RecNo(), 3) << "the stored copy follows the window's row";
}

TEST_F(CourierApplication, AppliesForTheServedCouriersAndHandsTheSenderOn) {
    // The replies write the success flag with and without a space after the colon, and both must
    // count as success. A refusal is shown as received but without its spaces, so 网点 不存在 appears
    // as 网点不存在.
    const struct {
        const char* courier;
        const char* shipper;
        const char* reply;
        std::vector<std::string> messages;
    } cases[] = {
        {"圆通",
         "YTO",
         R"({"EBusinessID":"1234567","Success": true,"ResultCode":"100"})",
         {"已成功提交，请等待审核结果！"}},
        {"极兔(百世)",
         "HTKY",
         R"({"Success":false,"Reason":"网点 不存在"})",
         {R"({"Success":false,"Reason":"网点不存在"})"}},
        {"优速", "UC", R"({"Success":true})", {"已成功提交，请等待审核结果！"}},
        {"韵达", "YD", R"({"Success":true})", {"已成功提交，请等待审核结果！"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.courier);
        Server().Rescript(kService, c.reply);
        Sender s;
        // Holds the characters that could break the request: single quotes would end the value, an
        // ampersand separates parameters. The single quotes are dropped from the application and
        // the others arrive unchanged.
        s.address = "文三路 \"1\" 号 'A&B'#";
        s.phone = "0571-88888888";
        Fill(s, c.courier);
        EXPECT_EQ(Apply(), c.messages);
        const auto sent = Server().RequestsTo(kService);
        ASSERT_FALSE(sent.empty());
        EXPECT_NE(sent.back().body.find("&RequestType=1107&"), std::string::npos);
        const Json::Value data = SentData();
        std::vector<std::string> keys = {"ShipperCode", "Company",     "Name",    "Mobile",      "ProvinceName",
                                         "CityName",    "ExpAreaName", "Address", "StationCode", "StationName"};
        // Index 8 is StationCode, which 韵达 does not get, so nine keys are expected for it and ten
        // for the others.
        if (std::string(c.shipper) == "YD") keys.erase(keys.begin() + 8);
        // Keys in the service's order: each key's text follows the previous one.
        size_t at = 0;
        // Each search starts where the previous key was found, so a key in the wrong place is not
        // found. The parsed JSON could not show this, as it does not keep the order.
        for (const std::string& key : keys) {
            at = sent.back().body.find("'" + key + "'", at);
            EXPECT_NE(at, std::string::npos) << key;
        }
        // Together with the search above this rules out a key the service was not meant to get.
        EXPECT_EQ(data.getMemberNames().size(), keys.size());
        EXPECT_EQ(data["ShipperCode"].asString(), c.shipper);
        EXPECT_EQ(data["Company"].asString(), "快递鸟");
        EXPECT_NE(sent.back().body.find(",'Address':'文三路 \"1\" 号 A&B#',"), std::string::npos)
            << "a quote cannot end the address early";
        EXPECT_NE(sent.back().body.find(",'Mobile': '13800138000',"), std::string::npos) << "the service's own form";
        EXPECT_EQ(data["StationName"].asString(), "西湖网点");
        // The main window gets the address as typed, with its single quotes; they are removed for
        // the application alone.
        EXPECT_EQ(Form1->Edit3->Text(), s.address);
        EXPECT_EQ(Form1->Edit26->Text(), "浙江省");
        EXPECT_EQ(Form1->Edit27->Text(), "杭州市");
        EXPECT_EQ(Form1->Edit28->Text(), "上城区");
        EXPECT_EQ(Form1->Edit5->Text(), "310002");
        EXPECT_EQ(Form1->Edit1->Text(), "张三");
        EXPECT_EQ(Form1->Edit10->Text(), "13800138000");
        EXPECT_EQ(Form1->Edit4->Text(), "0571-88888888");
        // The code is the upper-case MD5 of courier, address, name, mobile and phone joined
        // without separators, taken over their GBK bytes. Hashing the UTF-8 text would give
        // another code for the same sender.
        EXPECT_EQ(Form6->Edit2->Text(), Md5HexUpper(qlk::gbk::FromUtf8(std::string(c.courier) + s.address +
                                                                       "张三13800138000" + "0571-88888888")));
    }
    EXPECT_TRUE(pauses_.empty()) << "the service's answer is the wait";
}

TEST_F(CourierApplication, PostcodeComparesTheFirstTwoCharactersOfCityAndDistrict) {
    // In the third row both cities begin with 杭州, and 滨海新区 matches 滨海区 by its first two
    // characters, giving 315336. An empty district takes the first 杭州 row, 310013.
    const struct {
        const char* city;
        const char* district;
        const char* postcode;
    } cases[] = {
        {"杭州市", "上城区", "310002"},
        {"杭州", "", "310013"},  // any district of the city
        {"杭州湾新区", "滨海新区", "315336"},
        {"杭州市", "余杭区", "310013"},  // no such district: the city's first region
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.city) + c.district);
        Sender s;
        s.city = c.city;
        s.district = c.district;
        Fill(s, "安能");
        EXPECT_TRUE(Apply(0).empty());
        EXPECT_EQ(Form1->Edit5->Text(), c.postcode);
    }
    // One pause of 500 milliseconds per press, so four for the four rows.
    EXPECT_EQ(pauses_, std::vector<unsigned>(std::size(cases), 500u)) << "a courier the service does not serve pauses";
}

TEST_F(CourierApplication, NoReviewCourierSkipsBranchAndApplicationAndGivesItsOwnCode) {
    TForm6& w = *Form6;
    Sender s;
    // An empty branch would stop a courier of the other group with a message; here it must not
    // matter.
    s.branch = "";
    Fill(s, "圆通");
    w.RadioGroup4->SetItemIndex(0);  // 顺丰
    // Choosing in one group clears the other, so at most one courier is in force.
    EXPECT_EQ(w.RadioGroup3->ItemIndex(), -1);
    EXPECT_FALSE(w.Edit9->Visible());
    EXPECT_FALSE(w.Label54->Visible());
    EXPECT_FALSE(w.Panel11->Visible());
    EXPECT_TRUE(w.Panel10->Visible());
    EXPECT_TRUE(Apply(0).empty());
    EXPECT_TRUE(Server().RequestsTo(kService).empty());
    // Fixed digests guard the code against a change in the hashing itself, which the comparison
    // through Md5HexUpper in the test above would follow unnoticed.
    EXPECT_EQ(w.Edit2->Text(), "275F334E2896380A9883208737952C81") << "顺丰 文三路1号 张三 13800138000";
    EXPECT_EQ(w.LocalAccountCode, w.Edit2->Text());

    s.phone = "0571-88888888";
    Fill(s, "圆通");
    // Filling the panel selected 圆通 again; clearing this group leaves it as the one choice.
    w.RadioGroup4->SetItemIndex(-1);
    Server().Rescript(kService, R"({"Success":true})");
    Apply();
    EXPECT_EQ(w.Edit2->Text(), "71E80883D986E2542A452D89423E9D7B") << "圆通 文三路1号 张三 13800138000 0571-88888888";
}

TEST_F(CourierApplication, NetworkFailureIsReportedOnceAndTheSenderStillHandedOn) {
    DeploySettings deploy = Deploy();
    // Nothing is expected to listen on port 1 of this machine, so the connection is refused at
    // once and the test needs no outside network.
    deploy.SetValue("gateways", "expressdata", "127.0.0.1:1");
    SetDeploy(deploy);
    Fill(Sender(), "韵达");
    EXPECT_EQ(Apply(), std::vector<std::string>{"网络连接错误！"});
    EXPECT_EQ(Form1->Edit1->Text(), "张三");
    // An MD5 in hex has 32 digits: the local code is still worked out after the failed
    // application.
    EXPECT_EQ(Form6->Edit2->Text().size(), 32u);
}

}  // namespace
